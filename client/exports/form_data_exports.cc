// The form data exports. A null form data makes each a no-op giving 0 or
// false; a key or value pointer may be null only with length 0.
#include "client/base/form_data.h"
#include "client/exports/copy_out_text.h"
#include "client/exports/record_handles.h"
#include "client/zvk_platform.h"
#include "common/export_guard.h"

using namespace ZVK::Platform;

namespace {

// The explicit length keeps NUL bytes inside keys and values. Null is turned into an empty string
// first, because std::string may not be built from a null pointer with a length above 0.
std::string Bytes(const char* data, size_t length) {
  return data == nullptr ? std::string() : std::string(data, length);
}

}  // namespace

// The game owns the result and must end it with zvk_FormData_Dispose. Null means that creation
// threw.
extern "C" ZVK_EXPORT zvkFormData* ZVK_CALL zvk_FormData_CreateNew(void) {
  return ZVK::CallNoThrow(static_cast<zvkFormData*>(nullptr), [] { return Wrap(new FormData()); });
}

// Key and value are copied before the call returns, so the game may reuse its buffers at once. An
// exception is swallowed, and the game gets no sign of it.
extern "C" ZVK_EXPORT void ZVK_CALL zvk_FormData_Set(zvkFormData* formData, const char* key,
                                                     size_t keyLength, const char* value,
                                                     size_t valueLength) {
  if (formData == nullptr) return;
  ZVK::CallNoThrow(
      [&] { Unwrap(formData)->Set(Bytes(key, keyLength), Bytes(value, valueLength)); });
}

extern "C" ZVK_EXPORT size_t ZVK_CALL zvk_FormData_Get(const zvkFormData* formData, const char* key,
                                                       size_t keyLength, char* buffer,
                                                       size_t size) {
  if (formData == nullptr) return 0;
  // A value with a NUL inside is copied only up to it, although the full length is returned: the
  // bytes a, NUL, b give 3 but write just "a". A result of 0 can also stand for a caught
  // exception.
  return ZVK::CallNoThrow(size_t{0}, [&] {
    return CopyOutText(Unwrap(formData)->GetValueOrEmpty(Bytes(key, keyLength)), buffer, size);
  });
}

extern "C" ZVK_EXPORT void ZVK_CALL zvk_FormData_Delete(zvkFormData* formData, const char* key,
                                                        size_t keyLength) {
  if (formData == nullptr) return;
  ZVK::CallNoThrow([&] { Unwrap(formData)->Delete(Bytes(key, keyLength)); });
}

extern "C" ZVK_EXPORT bool ZVK_CALL zvk_FormData_Has(const zvkFormData* formData, const char* key,
                                                     size_t keyLength) {
  if (formData == nullptr) return false;
  return ZVK::CallNoThrow(false, [&] { return Unwrap(formData)->Has(Bytes(key, keyLength)); });
}

// The handle is dead after this call and must not be passed to another form data export.
extern "C" ZVK_EXPORT void ZVK_CALL zvk_FormData_Dispose(zvkFormData* formData) {
  ZVK::CallNoThrow([formData] { delete Unwrap(formData); });
}

// Platform identifiers to and from decimal text.
#include <cstring>
#include <string>

#include "client/base/decimal_text.h"
#include "client/zvk_platform.h"

extern "C" ZVK_EXPORT bool ZVK_CALL zvid_ToString(char* buffer, size_t size, zvid id) {
  if (buffer == nullptr) return false;
  char digits[21];
  size_t length = 0;
  // Digits come out last first, 120 as '0', '2', '1', and are reversed below; the do-while gives 0
  // its one digit.
  do {
    digits[length++] = static_cast<char>('0' + id % 10);
    id /= 10;
  } while (id != 0);
  // The terminator counts: 120 needs size 4. A buffer that is too small stays untouched.
  if (length + 1 > size) return false;
  for (size_t i = 0; i < length; ++i) buffer[i] = digits[length - 1 - i];
  buffer[length] = '\0';
  return true;
}

extern "C" ZVK_EXPORT bool ZVK_CALL zvid_FromString(zvid* id, const char* text) {
  if (id == nullptr) return false;
  // A null text reads as text without digits.
  const zvid value =
      text == nullptr ? 0 : static_cast<zvid>(ZVK::Platform::ReadSigned64Decimal(text));
  *id = value;
  // The text "0" also returns false, though *id is set.
  return value != 0;
}

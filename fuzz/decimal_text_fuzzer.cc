// The readers of decimal text: the app id and zvid readers
// (ReadSigned64Decimal, zvid_FromString), ReadUnsigned32Decimal and the
// element readers built on them, held to plain readings of their rules
// (clamping, sign, white space); and zvid_ToString with buffers of every size.
//
// Input: the text to read (it ends at its first NUL); its first eight bytes
// also give the identifier that zvid_ToString writes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/base/decimal_text.h"
#include "client/base/response_element_reader.h"
#include "client/zvk_platform.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_decimal.h"

using namespace ZVK::Platform;
using namespace ZVK::Fuzzing;

namespace {

void CheckReaders(const std::string& text) {
  const char* c = text.c_str();
  const std::int64_t signed64 = ReferenceSigned64(c);
  ZVK_FUZZ_CHECK(ReadSigned64Decimal(c) == signed64);
  ZVK_FUZZ_CHECK(ReadUnsigned32Decimal(c) == ReferenceUnsigned32(c));

  // zvid_FromString stores the 64 bits of the signed reading, 0 included.
  zvid id = 12345;
  const bool nonZero = zvid_FromString(&id, c);
  ZVK_FUZZ_CHECK(id == static_cast<zvid>(signed64));
  ZVK_FUZZ_CHECK(nonZero == (signed64 != 0));

  // The element readers read the text between the tags, which ends at the
  // first closing tag.
  const std::string answer = "<N>" + std::string(c) + "</N>";
  const std::string inner = std::string(c).substr(0, std::string(c).find("</N>"));
  ZVK_FUZZ_CHECK(ReadInt64(answer.c_str(), "N") == ReferenceSigned64(inner.c_str()));
  ZVK_FUZZ_CHECK(ReadUInt32(answer.c_str(), "N") == ReferenceUnsigned32(inner.c_str()));
}

void CheckToString(zvid id) {
  const std::string expected = ReferenceDecimal(id);
  ZVK_FUZZ_CHECK(!zvid_ToString(nullptr, 64, id));
  for (size_t size = 0; size <= 24; ++size) {
    char buffer[32];
    std::memset(buffer, 0x5A, sizeof buffer);
    const bool written = zvid_ToString(buffer, size, id);
    ZVK_FUZZ_CHECK(written == (expected.size() + 1 <= size));
    if (written) {
      ZVK_FUZZ_CHECK(std::string(buffer) == expected);
      for (size_t i = expected.size() + 1; i < sizeof buffer; ++i)
        ZVK_FUZZ_CHECK(buffer[i] == 0x5A);
    } else {
      for (char byte : buffer) ZVK_FUZZ_CHECK(byte == 0x5A);
    }
  }
  // What was written reads back, for the identifiers that fit the signed range.
  char text[21];
  ZVK_FUZZ_CHECK(zvid_ToString(text, sizeof text, id));
  zvid back = 0;
  zvid_FromString(&back, text);
  ZVK_FUZZ_CHECK(back == (id > 9223372036854775807u ? 9223372036854775807u : id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckReaders(text);
  zvid id = 0;
  std::memcpy(&id, data, size < sizeof id ? size : sizeof id);
  CheckToString(id);
  // A null text reads as text without digits.
  ZVK_FUZZ_CHECK(!zvid_FromString(&id, nullptr) && id == 0);
  return 0;
}

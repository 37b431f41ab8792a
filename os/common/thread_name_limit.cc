// The length limit of thread names, the same on every platform.
#include "os/thread_name.h"

namespace ZVK::Os {

std::string ShortThreadName(const std::string& name) {
  if (name.size() <= kMaxThreadNameBytes) return name;
  std::size_t end = kMaxThreadNameBytes;
  // Back up over continuation bytes (10xxxxxx) so that the cut falls before
  // the lead byte of a sequence.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace ZVK::Os

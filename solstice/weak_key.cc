// The weak key of a byte string, from scratch.
#include "solstice/weak_key.h"

#include "solstice/scan_kernels.h"

namespace ZVK::Platform {

std::uint64_t WeakKeyOf(const std::uint8_t* data, std::size_t size) {
  std::uint32_t sumA = 0;
  std::uint32_t sumB = 0;
  Append(kPortableKernels, data, size, &sumA, &sumB);
  return ComposeWeakKey(sumA, sumB);
}

}  // namespace ZVK::Platform

// The portable kernels, in plain C++, and the choice of a kernel set. Built
// with full optimisation (see CMakeLists.txt).
#include "solstice/scan_kernels.h"

namespace ZVK::Platform {
namespace {

void AppendPortable(const std::uint8_t* bytes, std::size_t count, std::uint32_t* sumA,
                    std::uint32_t* sumB) {
  // With i the index of a byte among the `count` appended, its weight is
  // count - i, so B grows by count * A + sum((count - i) * y) and A by
  // sum(y). Everything is modulo 2^32.
  const std::uint32_t total = static_cast<std::uint32_t>(count);
  std::uint32_t plain = 0;    // sum(y)
  std::uint32_t indexed = 0;  // sum(i * y)
  for (std::size_t i = 0; i < count; ++i) {
    plain += bytes[i];
    indexed += static_cast<std::uint32_t>(i) * bytes[i];
  }
  *sumB += total * *sumA + (total * plain - indexed);
  *sumA += plain;
}

std::size_t RollAndProbePortable(const RollJob& job, const KeyFilter::View& filter) {
  // First the sums and the filter words of the whole batch, then the
  // probes (ProbeBatch), whose loads then overlap.
  std::uint32_t wordIndexes[KeyFilter::kMaxBatch];
  std::uint32_t maskIndexes[KeyFilter::kMaxBatch];
  std::uint32_t a = job.sumA;
  std::uint32_t b = job.sumB;
  for (std::size_t t = 0; t < job.count; ++t) {
    const std::uint32_t x = job.leaving[t];
    a += job.entering[t] - x;
    b += a - job.n * x;
    job.sumsA[t] = a;
    job.sumsB[t] = b;
    const std::uint64_t mixed = KeyFilter::Mix(a & 0xFFFFFF, b & 0xFFFFFF);
    wordIndexes[t] = static_cast<std::uint32_t>(mixed >> 32) & filter.indexMask;
    maskIndexes[t] = static_cast<std::uint32_t>(mixed >> 20) & (KeyFilter::kBitMaskCount - 1);
  }
  return ProbeBatch(filter, wordIndexes, maskIndexes, job.count, job.possible);
}

}  // namespace

const ScanKernels kPortableKernels = {&AppendPortable, &RollAndProbePortable};

const ScanKernels& KernelsFor(ScanPath path) {
  switch (path) {
    case ScanPath::kAvx2:
      return kAvx2Kernels;
    case ScanPath::kSse2:
      return kSse2Kernels;
    case ScanPath::kPortable:
      break;
  }
  return kPortableKernels;
}

}  // namespace ZVK::Platform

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
  RollOneByOne(job, filter, 0, job.sumA, job.sumB, wordIndexes, maskIndexes);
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

// The portable kernels, in plain C++, and the choice of a kernel set. Built
// with full optimisation (see CMakeLists.txt).
#include "solstice/scan_kernels.h"

namespace ZVK::Platform {
namespace {

void WeightedSumsPortable(const std::uint8_t* bytes, std::size_t count, std::uint32_t* plain,
                          std::uint32_t* indexed) {
  std::uint32_t sum = 0;
  std::uint32_t weighted = 0;
  for (std::size_t i = 0; i < count; ++i) {
    sum += bytes[i];
    weighted += static_cast<std::uint32_t>(i) * bytes[i];
  }
  *plain = sum;
  *indexed = weighted;
}

std::size_t RollAndProbePortable(RollJob& job, const KeyFilter::View& filter) {
  // First the filter words and bits of the whole batch, then the probes
  // (ProbeBatch), whose loads then overlap.
  std::uint32_t wordIndexes[KeyFilter::kMaxBatch];
  std::uint32_t bits[KeyFilter::kMaxBatch];
  std::uint32_t a = job.sumA;
  std::uint32_t b = job.sumB;
  RollOneByOne(job, filter, 0, a, b, wordIndexes, bits);
  job.endA = a;
  job.endB = b;
  return ProbeBatch(filter, wordIndexes, bits, job.count, job.possible);
}

}  // namespace

const ScanKernels kPortableKernels = {&WeightedSumsPortable, &RollAndProbePortable};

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

// A host program in C++ that loads SolsticeNative and CaptureProbe.
#include <cstdint>
#include <cstdio>

#include "capture_probe/capture_probe.h"
#include "solstice/solstice_native.h"

int main() {
  if (TestPassthrough(static_cast<uintptr_t>(0x5A5A)) != 0x5A5A) {
    std::printf("FAILED: TestPassthrough\n");
    return 1;
  }
  // An invalid file: nothing is read and nothing is found.
  ChunkMatch match{};
  if (ChunksInFile(reinterpret_cast<void*>(~uintptr_t{0}), 16, &match, nullptr, 0) != 0) {
    std::printf("FAILED: ChunksInFile on an invalid file\n");
    return 1;
  }
  // Whether duplication works depends on the machine; the call must return.
  const bool duplicates = canDuplicateOutput();
  std::printf("consumer host: SSE4.2 %s, duplication %s\n", IsSSE42OrLater() ? "yes" : "no",
              duplicates ? "works" : "does not work");
  return 0;
}

// A host program in C++ that loads SolsticeNative and CaptureProbe.
#include <cstdint>
#include <cstdio>

#include "probe.h"
#include "solstice/solstice_native.h"

static_assert(ZVK_PLATFORM_VERSION_MAJOR == EXPECTED_MAJOR &&
                  ZVK_PLATFORM_VERSION_MINOR == EXPECTED_MINOR &&
                  ZVK_PLATFORM_VERSION_PATCH == EXPECTED_PATCH,
              "solstice_native.h gives another version than the package");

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
  const bool duplicates = DuplicationWorks();
  std::printf("consumer host: SSE4.2 %s, duplication %s\n", IsSSE42OrLater() ? "yes" : "no",
              duplicates ? "works" : "does not work");
  return 0;
}

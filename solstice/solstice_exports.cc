// The exports of SolsticeNative: each converts its arguments, makes one call
// and returns the result, behind CallNoThrow.
#include <cstddef>
#include <cstdint>

#include "common/export_guard.h"
#include "os/caller_file.h"
#include "solstice/chunk_scan.h"
#include "solstice/cpuid.h"
#include "solstice/process_chunk_table.h"
#include "solstice/processor_check.h"
#include "solstice/scan_environment.h"
#include "solstice/scan_path.h"
#include "solstice/solstice_native.h"

// The records' layout is fixed at the boundary, on 32-bit builds too.
static_assert(sizeof(ChunkRecord) == 24);
static_assert(offsetof(ChunkRecord, weakKey) == 0);
static_assert(offsetof(ChunkRecord, digest) == 8);
static_assert(offsetof(ChunkRecord, length) == 16);
static_assert(sizeof(ChunkMatch) == 16);
static_assert(offsetof(ChunkMatch, digest) == 0);
static_assert(offsetof(ChunkMatch, offset) == 8);
static_assert(sizeof(void*) == sizeof(ZVK::Os::NativeFile));

using namespace ZVK::Platform;

extern "C" {

SOLSTICE_EXPORT void SOLSTICE_CALL InitializeWithChunks(int32_t count, const ChunkRecord* records) {
  // The export has no result: running out of memory just ends the adding.
  // A null array adds nothing; the table waits for running scans to end.
  ZVK::CallNoThrow([&] { ProcessChunkTable().AddRecords(records, count); });
}

SOLSTICE_EXPORT int32_t SOLSTICE_CALL ChunksInFile(void* file, uint64_t chunkLength,
                                                   ChunkMatch* matches, ProgressCallback progress,
                                                   uint8_t alignedOnly) {
  return ZVK::CallNoThrow(int32_t{0}, [&] {
    const auto native = reinterpret_cast<ZVK::Os::NativeFile>(file);
    if (native == ZVK::Os::kInvalidNativeFile) return int32_t{0};
    OsScanEnvironment environment(native);
    return ScanFileForChunks(ProcessChunkTable(), environment, chunkLength, matches, progress,
                             alignedOnly != 0, ProcessScanPath());
  });
}

SOLSTICE_EXPORT bool SOLSTICE_CALL IsSSE42OrLater(void) {
  return ZVK::CallNoThrow(false, [] { return ReportsSse42(&QueryCpuid); });
}

SOLSTICE_EXPORT uintptr_t SOLSTICE_CALL TestPassthrough(uintptr_t value) { return value; }

}  // extern "C"

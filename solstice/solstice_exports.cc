// The exports of SolsticeNative: each converts its arguments, makes one call
// and returns the result, behind CallNoThrow.
#include <cstddef>
#include <cstdint>
#include <new>

#include "common/export_guard.h"
#include "os/caller_file.h"
#include "solstice/chunk_scan.h"
#include "solstice/cpuid.h"
#include "solstice/every_chunk_scan.h"
#include "solstice/process_chunk_table.h"
#include "solstice/processor_check.h"
#include "solstice/scan_environment.h"
#include "solstice/scan_path.h"
#include "solstice/solstice_native.h"

// The records' layout is fixed at the boundary, on 32-bit builds too.
static_assert(sizeof(ChunkRecord) == 24);
static_assert(offsetof(ChunkRecord, weakKey) == 0);
static_assert(offsetof(ChunkRecord, digest) == 8);
// The explicit digestPadding matters here: with a 4-byte pointer it makes 8 + 4 + 4 = 16, even
// where the ABI aligns 64-bit members to 4 bytes and would otherwise put length at 12.
static_assert(offsetof(ChunkRecord, length) == 16);
static_assert(sizeof(ChunkMatch) == 16);
static_assert(offsetof(ChunkMatch, digest) == 0);
static_assert(offsetof(ChunkMatch, offset) == 8);
static_assert(sizeof(ChunkHit) == 16);
static_assert(sizeof(void*) == sizeof(ZVK::Os::NativeFile));

// A table handle: a table of its own. The type exists only to give C
// callers a handle type that is not void*.
struct SolsticeChunkTable {
  ZVK::Platform::ChunkTable table;
};

using namespace ZVK::Platform;

namespace {

// Null selects the process-wide table, so the exports that go through here need no null branch of
// their own.
ChunkTable& TableOf(SolsticeChunkTable* handle) {
  return handle != nullptr ? handle->table : ProcessChunkTable();
}

// Shared body of ChunksInFile and ChunksInFileWithTable, which differ only in the table they pass.
int32_t ScanRolling(ChunkTable& table, void* file, uint64_t chunkLength, ChunkMatch* matches,
                    ProgressCallback progress, uint8_t alignedOnly) {
  const auto native = reinterpret_cast<ZVK::Os::NativeFile>(file);
  // Tested before the environment is built, so an invalid handle is never read and progress is
  // never called.
  if (native == ZVK::Os::kInvalidNativeFile) return 0;
  OsScanEnvironment environment(native);
  // Any nonzero alignedOnly selects aligned mode: 2 counts the same as 1.
  return ScanFileForChunks(table, environment, chunkLength, matches, progress, alignedOnly != 0,
                           ProcessScanPath());
}

// The C callbacks of EveryChunkInFile behind the core's sink.
class CallbackSink final : public ChunkHitSink {
 public:
  // Keeps the three pointers as given; context is never dereferenced here, only handed back to the
  // callbacks.
  CallbackSink(ChunkHitCallback found, ScanProgressCallback progress, void* context)
      : found_(found), progress_(progress), context_(context) {}
  // A null callback answers true, so the scan runs on and merely counts its hits. The C result is
  // a byte, of which only zero means stop.
  bool Found(const ChunkHit* hits, uint32_t count) override {
    return found_ == nullptr || found_(context_, hits, count) != 0;
  }
  bool Progress(uint64_t offset) override {
    return progress_ == nullptr || progress_(context_, offset) != 0;
  }

 private:
  ChunkHitCallback found_;
  ScanProgressCallback progress_;
  void* context_;
};

}  // namespace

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
    return ScanRolling(ProcessChunkTable(), file, chunkLength, matches, progress, alignedOnly);
  });
}

// The caller owns the handle until FreeChunkTable returns SOLSTICE_TABLE_FREED for it.
SOLSTICE_EXPORT SolsticeChunkTable* SOLSTICE_CALL CreateChunkTable(void) {
  // The nothrow form turns a failed allocation into null; CallNoThrow covers a constructor that
  // throws. The cast gives the fallback the same pointer type as the lambda's result.
  return ZVK::CallNoThrow(static_cast<SolsticeChunkTable*>(nullptr),
                          [] { return new (std::nothrow) SolsticeChunkTable; });
}

SOLSTICE_EXPORT uint8_t SOLSTICE_CALL AddChunksToTable(SolsticeChunkTable* table, int32_t count,
                                                       const ChunkRecord* records) {
  return ZVK::CallNoThrow(uint8_t{0}, [&] {
    return static_cast<uint8_t>(TableOf(table).AddRecords(records, count) ? 1 : 0);
  });
}

SOLSTICE_EXPORT uint64_t SOLSTICE_CALL CountChunksInTable(SolsticeChunkTable* table) {
  return ZVK::CallNoThrow(uint64_t{0}, [&] { return uint64_t{TableOf(table).count()}; });
}

SOLSTICE_EXPORT int32_t SOLSTICE_CALL FreeChunkTable(SolsticeChunkTable* table) {
  // The fallback is BUSY, so that an exception is never reported as a freed table.
  return ZVK::CallNoThrow(int32_t{SOLSTICE_TABLE_BUSY}, [&] {
    // Null must be settled here and not through TableOf, which would yield the process-wide table,
    // an object that was not made by new and must not be deleted.
    if (table == nullptr) return int32_t{SOLSTICE_TABLE_FREED};
    // Refused, never waited for, while a scan or an add holds the table.
    if (!table->table.gate().TryRetire()) return int32_t{SOLSTICE_TABLE_BUSY};
    // Reached only after TryRetire has succeeded; deleting earlier would take the entries away
    // from a running scan.
    delete table;
    return int32_t{SOLSTICE_TABLE_FREED};
  });
}

SOLSTICE_EXPORT int32_t SOLSTICE_CALL ChunksInFileWithTable(SolsticeChunkTable* table, void* file,
                                                            uint64_t chunkLength,
                                                            ChunkMatch* matches,
                                                            ProgressCallback progress,
                                                            uint8_t alignedOnly) {
  return ZVK::CallNoThrow(int32_t{0}, [&] {
    return ScanRolling(TableOf(table), file, chunkLength, matches, progress, alignedOnly);
  });
}

SOLSTICE_EXPORT int64_t SOLSTICE_CALL EveryChunkInFile(SolsticeChunkTable* table, void* file,
                                                       uint64_t chunkLength, ChunkHitCallback found,
                                                       ScanProgressCallback progress,
                                                       void* context) {
  // The fallback -1 keeps a failure apart from a finished scan with 0 hits.
  return ZVK::CallNoThrow(int64_t{-1}, [&] {
    const auto native = reinterpret_cast<ZVK::Os::NativeFile>(file);
    // The lambda's return type is deduced, so both returns must agree: a plain 0 would be an int
    // and would not compile beside the 64-bit count.
    if (native == ZVK::Os::kInvalidNativeFile) return int64_t{0};
    OsScanEnvironment environment(native);
    // The sink lives on this stack frame, so the callbacks and context need to stay valid only
    // until the export returns.
    CallbackSink sink(found, progress, context);
    return ScanFileForEveryChunk(TableOf(table), environment, chunkLength, sink, ProcessScanPath());
  });
}

SOLSTICE_EXPORT bool SOLSTICE_CALL IsSSE42OrLater(void) {
  return ZVK::CallNoThrow(false, [] { return ReportsSse42(&QueryCpuid); });
}

// Needs no guard, since returning an integer cannot throw. The value is as wide as a pointer, 4 or
// 8 bytes, so a binding that declares the wrong width can show up as a changed value.
SOLSTICE_EXPORT uintptr_t SOLSTICE_CALL TestPassthrough(uintptr_t value) { return value; }

}  // extern "C"

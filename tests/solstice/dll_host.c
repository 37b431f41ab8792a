/*
 * A small C host of SolsticeNative.dll, run under Wine: it loads the DLL by
 * name, finds the four exports under their undecorated names, scans a real
 * file through a HANDLE and frees the digest texts with CoTaskMemFree. It
 * also proves that the public header compiles as C with the same layouts.
 * Exit status 0 when every check passed.
 */
#include <objbase.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "solstice/solstice_native.h"

_Static_assert(sizeof(ChunkRecord) == 24, "ChunkRecord is 24 bytes");
_Static_assert(sizeof(ChunkMatch) == 16, "ChunkMatch is 16 bytes");
_Static_assert(sizeof(ChunkHit) == 16, "ChunkHit is 16 bytes");

typedef void(__cdecl* InitializeFn)(int32_t, const ChunkRecord*);
typedef int32_t(__cdecl* ScanFn)(void*, uint64_t, ChunkMatch*, ProgressCallback, uint8_t);
typedef bool(__cdecl* CheckFn)(void);
typedef uintptr_t(__cdecl* PassFn)(uintptr_t);
typedef SolsticeChunkTable*(__cdecl* CreateFn)(void);
typedef uint8_t(__cdecl* AddFn)(SolsticeChunkTable*, int32_t, const ChunkRecord*);
typedef uint64_t(__cdecl* CountFn)(SolsticeChunkTable*);
typedef int32_t(__cdecl* FreeFn)(SolsticeChunkTable*);
typedef int64_t(__cdecl* EveryFn)(SolsticeChunkTable*, void*, uint64_t, ChunkHitCallback,
                                  ScanProgressCallback, void*);

/* GetProcAddress through the generic function type, which converts to any
   other without a warning. */
typedef void (*AnyFunction)(void);
static AnyFunction Export(HMODULE dll, const char* name) {
  return (AnyFunction)GetProcAddress(dll, name);
}

static int failures = 0;
static int checks = 0;
#define CHECK(condition)                                                            \
  do {                                                                              \
    ++checks;                                                                       \
    if (!(condition)) {                                                             \
      ++failures;                                                                   \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
    }                                                                               \
  } while (0)

static int progressCalls = 0;
static uint64_t progressOffsets[8];
static uint8_t __cdecl Progress(uint64_t offset) {
  if (progressCalls < 8) progressOffsets[progressCalls] = offset;
  ++progressCalls;
  return 1;
}

static uint64_t hitOffsets[4];
static uint32_t hitCount = 0;
static uint8_t __cdecl Found(void* context, const ChunkHit* hits, uint32_t count) {
  uint32_t i;
  for (i = 0; i < count; ++i) {
    if (hitCount < 4 && hits[i].entry == 0) hitOffsets[hitCount] = hits[i].offset;
    ++hitCount;
  }
  return context == &hitCount;
}

/* SHA-256 of "abc" (FIPS 180-2, appendix B.1) and its weak key. */
static const char kAbcDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
static const uint64_t kAbcKey = 0x24A000126ull;

static HANDLE OpenContent(const wchar_t* path, const char* content) {
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
  DWORD written = 0;
  if (file == INVALID_HANDLE_VALUE) return file;
  WriteFile(file, content, (DWORD)strlen(content), &written, NULL);
  SetFilePointer(file, 0, NULL, FILE_BEGIN);
  return file;
}

int main(void) {
  HMODULE dll = LoadLibraryW(L"SolsticeNative.dll");
  CHECK(dll != NULL);
  if (dll == NULL) return 1;
  InitializeFn initialize = (InitializeFn)Export(dll, "InitializeWithChunks");
  ScanFn scan = (ScanFn)Export(dll, "ChunksInFile");
  CheckFn check = (CheckFn)Export(dll, "IsSSE42OrLater");
  PassFn pass = (PassFn)Export(dll, "TestPassthrough");
  CHECK(initialize && scan && check && pass);
  if (!(initialize && scan && check && pass)) return 1;

  CHECK(pass(0) == 0);
  CHECK(pass((uintptr_t)&failures) == (uintptr_t)&failures);
  __builtin_cpu_init();
  CHECK(check() == (__builtin_cpu_supports("sse4.2") != 0));

  ChunkRecord record;
  memset(&record, 0, sizeof record);
  record.weakKey = kAbcKey;
  record.digest = kAbcDigest;
  record.length = 3;
  initialize(1, &record);

  wchar_t directory[MAX_PATH];
  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, directory);
  GetTempFileNameW(directory, L"sol", 0, path);

  /* Rolling: "abc" at 1 and 4; one progress call, for the second block. */
  HANDLE file = OpenContent(path, "zabcabcq");
  CHECK(file != INVALID_HANDLE_VALUE);
  ChunkMatch matches[3 + 1];
  memset(matches, 0, sizeof matches);
  int32_t count = scan(file, 3, matches, Progress, 0);
  CHECK(count == 2);
  CHECK(matches[0].offset == 1 && matches[1].offset == 4);
  CHECK(matches[0].digest && strcmp(matches[0].digest, kAbcDigest) == 0);
  CHECK(matches[1].digest && strcmp(matches[1].digest, kAbcDigest) == 0);
  CHECK(progressCalls == 1 && progressOffsets[0] == 0);
  CHECK(matches[2].digest == NULL && matches[2].offset == 0);

  /* Aligned: nothing at 0, 3 or 6; progress for the blocks at 3 and 6. The
     digests of the first scan are freed by the second before it writes. */
  SetFilePointer(file, 0, NULL, FILE_BEGIN);
  progressCalls = 0;
  count = scan(file, 3, matches, Progress, 1);
  CHECK(count == 0);
  CHECK(progressCalls == 2 && progressOffsets[0] == 3 && progressOffsets[1] == 6);
  CoTaskMemFree(matches[0].digest);
  CoTaskMemFree(matches[1].digest);
  CloseHandle(file);

  progressCalls = 0;
  CHECK(scan(INVALID_HANDLE_VALUE, 3, matches, Progress, 0) == 0);
  CHECK(progressCalls == 0);

  /* A table of its own and the every-chunk scan, by their names too. */
  CreateFn create = (CreateFn)Export(dll, "CreateChunkTable");
  AddFn add = (AddFn)Export(dll, "AddChunksToTable");
  CountFn countChunks = (CountFn)Export(dll, "CountChunksInTable");
  FreeFn freeTable = (FreeFn)Export(dll, "FreeChunkTable");
  EveryFn every = (EveryFn)Export(dll, "EveryChunkInFile");
  CHECK(create && add && countChunks && freeTable && every && Export(dll, "ChunksInFileWithTable"));
  if (create && add && countChunks && freeTable && every) {
    SolsticeChunkTable* table = create();
    CHECK(table != NULL);
    CHECK(add(table, 1, &record) == 1);
    CHECK(countChunks(table) == 1);
    file = OpenContent(path, "abcabc");
    CHECK(every(table, file, 3, Found, NULL, &hitCount) == 2);
    CHECK(hitCount == 2 && hitOffsets[0] == 0 && hitOffsets[1] == 3);
    CloseHandle(file);
    CHECK(freeTable(table) == SOLSTICE_TABLE_FREED);
  }

  printf("%d passed, %d failed\n", checks - failures, failures);
  return failures == 0 ? 0 : 1;
}

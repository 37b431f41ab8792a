/*
 * SolsticeNative: finds known chunks in files with a rolling checksum.
 *
 * Conventions: plain C functions with undecorated names and the
 * caller-cleans-up calling convention (__cdecl on Windows); no function lets
 * an exception escape. This header compiles as C and as C++.
 */
#ifndef SOLSTICE_NATIVE_H
#define SOLSTICE_NATIVE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* ZVK_PLATFORM_VERSION_MAJOR, _MINOR and _PATCH: the kit's version. */
#include "version/zvk_platform_version.h"

/* SOLSTICE_NATIVE_BUILDING_LIBRARY is set (privately) by the library's own build;
 * a caller may set SOLSTICE_NATIVE_USING_LIBRARY or nothing: both import. */
#if defined(SOLSTICE_NATIVE_BUILDING_LIBRARY) && defined(SOLSTICE_NATIVE_USING_LIBRARY)
#  error "SOLSTICE_NATIVE_BUILDING_LIBRARY and SOLSTICE_NATIVE_USING_LIBRARY are both set"
#endif
#if defined(_WIN32)
#  if defined(SOLSTICE_NATIVE_BUILDING_LIBRARY)
#    define SOLSTICE_EXPORT __declspec(dllexport)
#  else
#    define SOLSTICE_EXPORT __declspec(dllimport)
#  endif
#  define SOLSTICE_CALL __cdecl
#else
#  define SOLSTICE_EXPORT __attribute__((visibility("default")))
#  define SOLSTICE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Weak key of a byte string x1 ... xk (x1 first): A is the sum of the bytes,
 * B the sum of (k - i + 1) * xi, so the first byte weighs k and the last 1;
 * both wrap and only their low 24 bits count. The key is
 * ((B mod 2^24) << 24) | (A mod 2^24), a 48-bit value; the empty string has
 * key 0 and "abc" has key 0x24A000126.
 *
 * Digest text: the SHA-256 digest of the chunk's bytes as 64 lowercase
 * hexadecimal digits with no separators. Texts are compared exactly, so a
 * text in uppercase never matches.
 */

/*
 * One known chunk, 24 bytes, records lying back to back. On a 32-bit build
 * the digest pointer fills bytes 8 to 11 and bytes 12 to 15 are padding that
 * is never read.
 */
typedef struct ChunkRecord {
  uint64_t weakKey;
  const char* digest; /* zero-terminated digest text */
#if UINTPTR_MAX == 0xFFFFFFFFu
  uint32_t digestPadding;
#endif
  uint64_t length; /* the chunk's length in bytes */
} ChunkRecord;

/*
 * One chunk found in a file, 16 bytes, elements lying back to back. On a
 * 32-bit build the digest pointer fills bytes 0 to 3 and bytes 4 to 7 are
 * padding that is never written.
 */
typedef struct ChunkMatch {
  char* digest; /* 64 digits and a zero byte, or null; see ChunksInFile */
#if UINTPTR_MAX == 0xFFFFFFFFu
  uint32_t digestPadding;
#endif
  uint64_t offset; /* file offset of the chunk's first byte */
} ChunkMatch;

/*
 * Called after each block that a scan reads, on the scanning thread, with
 * the file offset of the current window's first byte (in aligned mode the
 * offset of the block just read). Nonzero lets the scan go on; zero stops
 * it.
 */
typedef uint8_t(SOLSTICE_CALL* ProgressCallback)(uint64_t offset);

/*
 * Adds `count` records to the process-wide chunk table, the library's
 * default table (the one a null table handle names, see below). Nothing is
 * added when `count` is zero or negative, or when `records` is null. Entries
 * are only ever added, for as long as the library stays loaded: loading the
 * same records twice gives each entry twice. Entries with the same weak key
 * are looked up in the order in which they were added.
 *
 * The table copies each digest text (up to its zero byte) and the length;
 * the caller may free its records and texts as soon as the call returns.
 * A record whose digest pointer is null is skipped. When memory runs out,
 * the adding stops: the records before the failing one stay in the table,
 * the rest are not added.
 *
 * Any thread. A call waits until the scans that run have ended and until
 * an earlier call has ended; scans that start meanwhile wait for it. So
 * every scan sees the table as it was when the scan began, whole.
 *
 * REQUIRES: not called from a scan's progress callback (it would wait for
 * that scan forever).
 */
SOLSTICE_EXPORT void SOLSTICE_CALL InitializeWithChunks(int32_t count, const ChunkRecord* records);

/*
 * Scans `file` once, front to back, for the chunks of the table and writes
 * one element of `matches` per chunk found, in file order, without overlaps.
 * Returns the number of elements written, from index 0 on.
 *
 * `file`: on Windows a HANDLE open for synchronous reading; on Linux a file
 * descriptor cast to a pointer. The scan reads from the handle's current
 * position on, and offsets count from that position: offset 0 is the byte
 * at which the handle stood when the call began (the start of the file for
 * a handle just opened). The position is left at the end of the file (a
 * scan that `progress` stops leaves it behind the last block read, and
 * n = 0 reads nothing and leaves it where it was). All
 * bits set (INVALID_HANDLE_VALUE, or (void*)-1 on Linux): returns 0 at
 * once, reads nothing and never calls `progress`.
 *
 * `chunkLength` n: the window length, the length of the table's full-size
 * chunks; below 2^32. Shorter table chunks are found only at the end of the
 * file. n = 0 looks up the empty window once and reads nothing.
 *
 * `matches`: room for floor(S / n) + 1 elements (one when n is 0), S being
 * the file's whole size when the scan starts (wherever the handle stands). The scan never writes
 * more than that many, even when the file grows meanwhile. Each element's digest must be null or a
 * block of the task allocator; a block found in an element that the scan writes is freed first. The
 * digest of each element written is a new block that the caller owns and frees with CoTaskMemFree
 * on Windows and with free on Linux; it is null when that block could not be allocated (the offset
 * is still written and counted). Elements from the returned count on are not touched.
 *
 * `progress`: may be null, which lets the scan go on to the end. A zero
 * answer stops the scan at once; the elements written so far are complete.
 *
 * `alignedOnly`: zero for the rolling mode, which finds chunks at any
 * offset; nonzero looks up only the windows at offsets 0, n, 2n, ...
 *
 * Failures: when the file's size cannot be read or the scan's buffers (two of
 * n bytes and a small batch) cannot be allocated, returns 0 with nothing
 * written. A failing read counts as the end of the file.
 *
 * The file is read in blocks of n bytes, one read call each.
 *
 * Any thread; scans on several threads may run at once, and an
 * InitializeWithChunks called meanwhile waits for them (see there).
 *
 * Code paths: the scan's per-byte loops come in three forms, portable, SSE2
 * and AVX2; every path gives the same results, they differ in speed only.
 * By default each scan takes the fastest one that CPUID and the OS support.
 * The environment variable ZVK_SOLSTICE_SCAN_PATH caps that choice, so that
 * a match reported wrong on one processor can be checked on another path
 * without a rebuild:
 *   portable  the plain C++ loops, on every processor;
 *   sse2      the SSE2 loops (the portable ones on a processor without SSE2);
 *   avx2      the AVX2 loops where the processor and OS have them, else the
 *             fastest path below (the same as leaving the variable unset).
 * Letter case does not matter. Any other value, the empty one included, is
 * ignored: the scans take the fastest path, as without the variable. A path
 * that the processor lacks is never taken, so no value can make a scan fault.
 * The library reads the variable once, at the first ChunksInFile of the
 * process; set it in the environment that the host process starts with.
 */
SOLSTICE_EXPORT int32_t SOLSTICE_CALL ChunksInFile(void* file, uint64_t chunkLength,
                                                   ChunkMatch* matches, ProgressCallback progress,
                                                   uint8_t alignedOnly);

/*
 * Tables with handles.
 *
 * Beside the default table, a caller may make tables of its own: each is
 * filled, counted, scanned and freed through its handle, with the same
 * records, copy rules and lookup order as the default table. Wherever a
 * table handle is taken, null names the default table (InitializeWithChunks
 * and ChunksInFile work on it), which lives as long as the library.
 *
 * Freeing is refused, never waited for: FreeChunkTable on a table that a
 * scan reads or an add fills at that moment does nothing and returns
 * SOLSTICE_TABLE_BUSY, so a call from a scan's own progress callback cannot
 * wait for itself, and no scan ever loses its table. The caller frees the
 * table once its scans have ended.
 *
 * Entries are numbered 0, 1, 2, ... in the order in which they were added
 * to their table (a record skipped for its null digest gets no number); the
 * every-chunk scan reports entries by these numbers.
 *
 * Threads: as for the default table. Adds wait for the table's running
 * scans and scans for a running add; scans of one table run at once; tables
 * do not wait for each other.
 */
typedef struct SolsticeChunkTable SolsticeChunkTable;

#define SOLSTICE_TABLE_FREED 0 /* the table is gone (or the handle was null) */
#define SOLSTICE_TABLE_BUSY 1  /* a scan or an add of it runs: nothing was done */

/*
 * A new, empty table; free it with FreeChunkTable. Null when memory runs
 * out. Any thread.
 */
SOLSTICE_EXPORT SolsticeChunkTable* SOLSTICE_CALL CreateChunkTable(void);

/*
 * Adds `count` records to `table` (null: the default table), exactly as
 * InitializeWithChunks adds to the default table, and waits as it does.
 * Returns 1 when every record was added or skipped for its null digest
 * (also for a count of zero or less or a null `records`), 0 when memory ran
 * out (the records before the failing one are in the table).
 * REQUIRES: not called from a progress callback of a scan of `table`.
 */
SOLSTICE_EXPORT uint8_t SOLSTICE_CALL AddChunksToTable(SolsticeChunkTable* table, int32_t count,
                                                       const ChunkRecord* records);

/*
 * The number of entries in `table` (null: the default table). Never waits;
 * while an add runs the count may include some of its records. Any thread,
 * from a progress callback too.
 */
SOLSTICE_EXPORT uint64_t SOLSTICE_CALL CountChunksInTable(SolsticeChunkTable* table);

/*
 * Frees `table` and its entries: SOLSTICE_TABLE_FREED. When a scan of
 * `table` runs or an add to it runs or waits, nothing is done and the
 * result is SOLSTICE_TABLE_BUSY: the table stays usable, free it later.
 * Null: nothing to free (the default table is never freed), 0. Any thread.
 * REQUIRES: `table` came from CreateChunkTable and was not freed; no scan or
 * add of it starts during or after a call that frees it.
 */
SOLSTICE_EXPORT int32_t SOLSTICE_CALL FreeChunkTable(SolsticeChunkTable* table);

/*
 * ChunksInFile on `table` (null: the default table): the same arguments,
 * results, reads of n bytes and threads.
 */
SOLSTICE_EXPORT int32_t SOLSTICE_CALL ChunksInFileWithTable(SolsticeChunkTable* table, void* file,
                                                            uint64_t chunkLength,
                                                            ChunkMatch* matches,
                                                            ProgressCallback progress,
                                                            uint8_t alignedOnly);

/*
 * The every-chunk scan.
 *
 * Reports every place where any entry of a table occurs, overlapping or
 * not, in one pass: at every offset p of the file the window is the n bytes
 * from p on (at the end of the file the shorter rest, down to its last
 * byte), and every entry whose weak key, length and digest are the window's
 * is reported. A window that matches does not move the next one: it starts
 * one byte further on, as after a miss. So a table joined from the chunks of
 * many files finds all of them, where the rolling scan, which never
 * overlaps its matches, keeps in step with one file's chunks and can miss
 * another's. An entry of length 0 is never reported; an entry longer than n
 * never matches.
 *
 * One hit: the file offset of the window's first byte (counted from the
 * handle's position, as in ChunksInFile) and the entry's number in its
 * table (see "Tables with handles").
 *
 * Order: hits come in file order, with increasing offsets; hits at the same
 * offset come in increasing entry number, the order in which the entries
 * were added.
 */
typedef struct ChunkHit {
  uint64_t offset;
  uint64_t entry;
} ChunkHit;

/*
 * Receives `count` hits (at least one) in the order above, on the scanning
 * thread; the array is valid during the call only. Nonzero lets the scan go
 * on, zero stops it.
 */
typedef uint8_t(SOLSTICE_CALL* ChunkHitCallback)(void* context, const ChunkHit* hits,
                                                 uint32_t count);

/*
 * Called after each block that the scan reads, once the first window is
 * whole, on the scanning thread, with the offset of the current window's
 * first byte; every hit at a lower offset has been delivered before. Nonzero
 * lets the scan go on, zero stops it.
 */
typedef uint8_t(SOLSTICE_CALL* ScanProgressCallback)(void* context, uint64_t offset);

/*
 * Scans `file` once with windows of `chunkLength` (n) bytes against `table`
 * (null: the default table) and hands every hit to `found`. Returns the
 * number of hits handed over (a callback that stops the scan still counts
 * the batch it received), or -1 with nothing read when n is 2^32 or more or
 * the scan's buffers cannot be allocated. n = 0, an empty file and the
 * invalid handle (all bits set) give 0 without a callback.
 *
 * `file`: as in ChunksInFile; read from its position to its end, which
 * leaves the position there. The file is read in blocks of 1 MiB (n bytes
 * when n is larger), not of n bytes. A failing read counts as the end of
 * the file.
 * `found`, `progress`: may be null (a null `found` counts the hits only).
 * Both receive `context` as it was passed.
 *
 * Any thread; it takes part in the table's waiting as ChunksInFile does.
 * REQUIRES: the callbacks do not add to `table` (they may count it; a free
 * from them is refused, see FreeChunkTable).
 */
SOLSTICE_EXPORT int64_t SOLSTICE_CALL EveryChunkInFile(SolsticeChunkTable* table, void* file,
                                                       uint64_t chunkLength, ChunkHitCallback found,
                                                       ScanProgressCallback progress,
                                                       void* context);

/*
 * Nonzero when the processor reports SSE4.2 (CPUID leaf 1, ECX bit 20);
 * zero on a processor whose highest basic leaf is below 1. Asks the
 * processor on every call. Any thread.
 */
SOLSTICE_EXPORT bool SOLSTICE_CALL IsSSE42OrLater(void);

/* Returns `value` unchanged: a check of the caller's binding. Any thread. */
SOLSTICE_EXPORT uintptr_t SOLSTICE_CALL TestPassthrough(uintptr_t value);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SOLSTICE_NATIVE_H */

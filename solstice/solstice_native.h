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
 * Adds `count` records to the process-wide chunk table. Nothing is added
 * when `count` is zero or negative, or when `records` is null. Entries are only ever added, for as
 * long as the library stays loaded: loading the same records twice gives each entry twice. Entries
 * with the same weak key are looked up in the order in which they were added.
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
 * position (the start of the file) and counts offsets from 0. All bits set
 * (INVALID_HANDLE_VALUE, or (void*)-1 on Linux): returns 0 at once, reads
 * nothing and never calls `progress`.
 *
 * `chunkLength` n: the window length, the length of the table's full-size
 * chunks; below 2^32. Shorter table chunks are found only at the end of the
 * file. n = 0 looks up the empty window once and reads nothing.
 *
 * `matches`: room for floor(S / n) + 1 elements (one when n is 0), S being
 * the file's size when the scan starts. The scan never writes more than that
 * many, even when the file grows meanwhile. Each element's digest must be
 * null or a block of the task allocator; a block found in an element that
 * the scan writes is freed first. The digest of each element written is a
 * new block that the caller owns and frees with CoTaskMemFree on Windows and
 * with free on Linux; it is null when that block could not be allocated (the
 * offset is still written and counted). Elements from the returned count on
 * are not touched.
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

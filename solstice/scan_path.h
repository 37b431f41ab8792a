// The code paths of the scan's per-byte loops, and the choice among them.
//
// Every path gives exactly the same sums, filter verdicts and therefore the
// same matches, progress values and reads; they differ only in speed. The
// portable path is plain C++; the SSE2 and AVX2 paths are compiled with
// function-level target attributes, so the library's baseline stays that of
// its build (any x86-64, or any SSE2 processor for the 32-bit builds) and
// the faster code runs only where CPUID and the OS allow it.
//
// A field switch, the environment variable ZVK_SOLSTICE_SCAN_PATH, caps the
// path of every scan in the process (solstice_native.h tells hosts how), so
// that a wrong match reported from one processor can be checked against the
// portable path without a rebuild.
//
// Thread rule: pure functions of what the queries answer; ProcessScanPath
// may be called from any thread.
#pragma once

#include "solstice/cpuid.h"

namespace ZVK::Platform {

enum class ScanPath { kPortable, kSse2, kAvx2 };

inline constexpr ScanPath kAllScanPaths[] = {ScanPath::kPortable, ScanPath::kSse2, ScanPath::kAvx2};

// "portable", "sse2" or "avx2".
const char* ScanPathName(ScanPath path);

// The fastest path that the processor offers and the OS supports: AVX2 when
// leaf 7 reports it and XCR0 shows that the OS saves the YMM registers
// (leaf 1: AVX and OSXSAVE), else SSE2 when leaf 1 reports it, else the
// portable path. `readXcr0` is only called when leaf 1 reports OSXSAVE.
ScanPath ChooseScanPath(CpuidQuery query, Xcr0Query readXcr0);

// Whether the running processor can take `path` (ChooseScanPath of the real
// processor ranks at or above it).
bool ProcessorSupports(ScanPath path);

// The environment variable that caps the scan's path.
inline constexpr char kScanPathVariable[] = "ZVK_SOLSTICE_SCAN_PATH";

// The path of a scan when the variable holds `value` (null: unset) on a
// processor whose fastest path is `best`. A value that names a path
// ("portable", "sse2" or "avx2", in any letter case) gives that path, or
// `best` when the processor lacks it (the named path would fault there, and
// `best` is then the fastest path below it). Any other value, the empty one
// included, gives `best`, as if the variable were unset.
ScanPath CapScanPath(const char* value, ScanPath best);

// The path of every scan in this process: CapScanPath of the variable and
// of the real processor's fastest path, worked out at the first call and
// kept, so that a change of the environment afterwards has no effect.
ScanPath ProcessScanPath();

}  // namespace ZVK::Platform

// Byte counts as people type them on a command line: "65536", "64k", "4M".
//
// Thread-safe: a pure function.
#pragma once

#include <cstdint>
#include <string_view>

namespace ZVK::Tools {

// Reads a whole number of bytes from 1 to `most` (at most 2^40), written in
// decimal digits with an optional suffix k or K (KiB) or m or M (MiB).
// False, leaving *count alone, for anything else: an empty text, a sign,
// spaces, another suffix, 0, or more than `most`.
bool ParseByteCount(std::string_view text, std::uint64_t most, std::uint64_t* count);

}  // namespace ZVK::Tools

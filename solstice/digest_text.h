// Digest texts: SHA-256 digests written as 64 lowercase hexadecimal digits,
// the form in which chunks are named on both sides of the library's
// boundary.
//
// Thread rule: pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ZVK::Platform {

inline constexpr std::size_t kDigestSize = 32;
inline constexpr std::size_t kDigestTextLength = 64;

// 64 digits and a terminating zero byte.
using DigestText = std::array<char, kDigestTextLength + 1>;

// A window of this many zero bytes is named by kZeroChunkDigest without
// being hashed: such chunks are common in game files and costly to hash.
inline constexpr std::uint64_t kZeroChunkLength = 10'000'000;
inline constexpr char kZeroChunkDigest[] =
    "f5e02aa71e67f41d79023a128ca35bad86cf7b6656967bfe0884b3a3c4325eaf";
inline constexpr std::uint8_t kZeroChunkDigestBytes[kDigestSize] = {
    0xf5, 0xe0, 0x2a, 0xa7, 0x1e, 0x67, 0xf4, 0x1d, 0x79, 0x02, 0x3a, 0x12, 0x8c, 0xa3, 0x5b, 0xad,
    0x86, 0xcf, 0x7b, 0x66, 0x56, 0x96, 0x7b, 0xfe, 0x08, 0x84, 0xb3, 0xa3, 0xc4, 0x32, 0x5e, 0xaf};

// Writes the digest as text, high nibble first.
DigestText FormatDigestText(const std::uint8_t (&digest)[kDigestSize]);
// The same into `text`: 64 digits and a terminating zero byte.
// REQUIRES: `text` has room for kDigestTextLength + 1 characters.
void WriteDigestText(const std::uint8_t (&digest)[kDigestSize], char* text);

// SHA-256 of `size` bytes at `data` (OpenSSL's initialise, update and
// finalise routines) into `digest`; then the same of two pieces, first
// `first` then `second`.
void Sha256(const std::uint8_t* data, std::size_t size, std::uint8_t (&digest)[kDigestSize]);
void Sha256(const std::uint8_t* first, std::size_t firstSize, const std::uint8_t* second,
            std::size_t secondSize, std::uint8_t (&digest)[kDigestSize]);

// The digest text of `size` bytes at `data`.
std::string DigestTextOf(const std::uint8_t* data, std::size_t size);

}  // namespace ZVK::Platform

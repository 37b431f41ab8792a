// Files and chunks for the tests of the SolsticeNative layer: bytes that
// no other test's table holds, the chunk record of some bytes, and a
// temporary file that goes with its object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "zvk/solstice.hpp"

namespace ZVK::Testing {

using Bytes = std::string;

// `size` bytes from a little generator seeded with `seed`.
Bytes Pseudorandom(std::uint32_t seed, std::size_t size);

// The chunk that `bytes` are: weak key, digest text and length.
zvk::solstice::Chunk ChunkOf(const Bytes& bytes);

class TempFile {
 public:
  explicit TempFile(const Bytes& content);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace ZVK::Testing

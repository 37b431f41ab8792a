// SHA-256 over a stream of pieces (a whole file read block by block).
//
// Thread rule: one object, one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ZVK::Update {

using Digest = std::array<std::uint8_t, 32>;

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void Add(const void* data, std::size_t size);
  // The digest of everything added; the stream starts again afterwards.
  Digest Finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// The SHA-256 of one piece.
Digest Sha256Of(const void* data, std::size_t size);

// 64 lowercase hexadecimal digits.
std::string HexOf(const Digest& digest);

}  // namespace ZVK::Update

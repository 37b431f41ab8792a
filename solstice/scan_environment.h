// ScanEnvironment: everything outside the library that a file scan touches:
// the file, the allocator of the digest texts it hands out, and SHA-256.
//
// The library's export uses OsScanEnvironment (a caller's native file
// handle, the task allocator, OpenSSL). Tests put in-memory files, failing
// reads or allocators, and counting hashers in its place.
//
// Thread rule: one scan uses one environment on one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/caller_file.h"
#include "solstice/digest_text.h"

namespace ZVK::Platform {

class ScanEnvironment {
 public:
  virtual ~ScanEnvironment() = default;

  // The file's size; false when it cannot be had.
  virtual bool QuerySize(std::uint64_t* size) = 0;

  // Reads at most `size` bytes from the file's current position into
  // `buffer`. False on failure; true with *bytesRead = 0 at the end.
  virtual bool Read(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* bytesRead) = 0;

  // A block for a digest text that the scan's caller will own; null when
  // none can be had. FreeText frees such a block (null is ignored).
  virtual void* AllocateText(std::size_t size) = 0;
  virtual void FreeText(void* block) = 0;

  // SHA-256 of `first` followed by `second`.
  virtual void Hash(const std::uint8_t* first, std::size_t firstSize, const std::uint8_t* second,
                    std::size_t secondSize, std::uint8_t (&digest)[kDigestSize]) {
    Sha256(first, firstSize, second, secondSize, digest);
  }
};

// A caller's native file handle, the task allocator and OpenSSL.
class OsScanEnvironment final : public ScanEnvironment {
 public:
  explicit OsScanEnvironment(Os::NativeFile file) : file_(file) {}
  bool QuerySize(std::uint64_t* size) override;
  bool Read(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* bytesRead) override;
  void* AllocateText(std::size_t size) override;
  void FreeText(void* block) override;

 private:
  Os::NativeFile file_;
};

}  // namespace ZVK::Platform

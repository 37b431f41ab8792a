// Files read and written at any offset, made durable on request: what the
// update tool needs to build a new version of a folder beside the old one
// and to swap it in without losing either on a crash.
//
// Errors come back as texts that name the file and the operation, for a
// person. Built for POSIX systems only, as the update tool is (os/posix);
// Windows callers have none yet.
//
// Thread rule: one object, one thread at a time; different objects on the
// same file may be used on different threads (reads and writes at offsets
// do not share a position).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/caller_file.h"

namespace ZVK::Os {

class RandomAccessFile {
 public:
  enum class Mode {
    kRead,       // an existing regular file, read only
    kReadWrite,  // opened for reading and writing, made empty when missing
  };

  RandomAccessFile() = default;
  ~RandomAccessFile() { Close(); }
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  // False with *error set when the file cannot be opened (or is not a
  // regular file).
  bool Open(const std::string& utf8Path, Mode mode, std::string* error);
  bool isOpen() const { return file_ != kInvalidNativeFile; }
  void Close();

  // Reads up to `size` bytes at `offset`, fewer only at the end of the file
  // (*got tells how many).
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got,
              std::string* error);
  // Reads as ReadAt does, but past the system's file cache where it can
  // (straight from the disk, taking no cache memory), on the terms of
  // WriteAtUncached: for bytes written past the cache and read once.
  bool ReadAtUncached(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got,
                      std::string* error);
  // Writes all `size` bytes at `offset` (a full disk is an error).
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size, std::string* error);
  // Writes as WriteAt does, but past the system's file cache where it can:
  // straight to the disk, taking no cache memory and leaving nothing to
  // write back later, for bytes that are not read again soon. That needs
  // `offset` and `data` to be multiples of kUncachedAlignment and a file
  // system that allows it; then the largest such multiple of `size` bytes
  // goes past the cache and the rest through it. Anything else goes through
  // the cache. Reads afterwards see the bytes either way.
  bool WriteAtUncached(std::uint64_t offset, const void* data, std::size_t size,
                       std::string* error);
  static constexpr std::size_t kUncachedAlignment = 4096;
  bool Size(std::uint64_t* size, std::string* error);
  // Cuts or extends the file to `size` bytes (an extension reads as zeros).
  bool Resize(std::uint64_t size, std::string* error);
  // Waits until the file's data are on the disk.
  bool FlushToDisk(std::string* error);
  // Moves the handle's position (the one ChunksInFile and its kin read from).
  bool SeekTo(std::uint64_t offset, std::string* error);

  // The handle, for the scans of SolsticeNative.
  NativeFile native() const { return file_; }

 private:
  std::string Failure(const char* what, int code) const;
  // Sets or clears O_DIRECT on the handle; false when the file system
  // refuses it (then uncachedRefused_ is set).
  bool SetUncached(bool on);

  NativeFile file_ = kInvalidNativeFile;
  std::string path_;
  bool uncachedRefused_ = false;  // the file system writes through its cache only
};

// Waits until the folder's entries (names just renamed, made or removed)
// are on the disk.
bool FlushFolderToDisk(const std::string& utf8Path, std::string* error);

}  // namespace ZVK::Os

// POSIX backend of random-access files: pread, pwrite, fsync; O_DIRECT for
// the writes past the cache.
#include "os/random_access_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace ZVK::Os {

// Reads and writes a regular file at explicit offsets, repeating short or interrupted transfers,
// and words failures through this helper from path_ and an errno value. Open comes first, as the
// other methods work on the file_ and path_ it sets. The uncached calls turn O_DIRECT on for the
// aligned head, turn it off again and pass the rest to ReadAt or WriteAt. Once uncachedRefused_ is
// set, they go straight to those two.
std::string RandomAccessFile::Failure(const char* what, int code) const {
  return std::string("cannot ") + what + " '" + path_ +
         "': " + std::generic_category().message(code);
}

// Lets go of a file still held and sets file_ only after the checks, so a failed Open leaves the
// object closed. kReadWrite creates a missing file but keeps the contents of an existing one, as
// O_TRUNC is not passed.
bool RandomAccessFile::Open(const std::string& utf8Path, Mode mode, std::string* error) {
  Close();
  path_ = utf8Path;
  const int flags = mode == Mode::kRead ? O_RDONLY : O_RDWR | O_CREAT;
  int fd;
  do {
    fd = open(utf8Path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = Failure("open", errno);
    return false;
  }
  struct stat info {};
  // open also succeeds on a device or, read only, on a folder, so the type is checked. file_ does
  // not hold fd yet, so it is closed here.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    *error = "cannot open '" + utf8Path + "': not a regular file";
    return false;
  }
  file_ = fd;
  uncachedRefused_ = false;
  return true;
}

void RandomAccessFile::Close() {
  if (file_ != kInvalidNativeFile) close(static_cast<int>(file_));
  // Clearing the handle makes a second Close, or the destructor after it, do nothing.
  file_ = kInvalidNativeFile;
}

// *got is set only on success; after a failure the buffer may already hold bytes from earlier
// rounds.
bool RandomAccessFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size,
                              std::size_t* got, std::string* error) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(static_cast<int>(file_), static_cast<char*>(buffer) + done, size - done,
                            static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = Failure("read", errno);
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  *got = done;
  return true;
}

bool RandomAccessFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size,
                               std::string* error) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(static_cast<int>(file_), static_cast<const char*>(data) + done,
                             size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = Failure("write", errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the current flags first so that only O_DIRECT changes. A failure of either fcntl, also
// when clearing, sends later uncached calls through the cache.
bool RandomAccessFile::SetUncached(bool on) {
  const int fd = static_cast<int>(file_);
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0) return true;
  uncachedRefused_ = true;
  return false;
}

bool RandomAccessFile::WriteAtUncached(std::uint64_t offset, const void* data, std::size_t size,
                                       std::string* error) {
  constexpr std::size_t kAlign = kUncachedAlignment;
  // The largest multiple of kAlign within size: for 10000 bytes, 10000 / 4096 is 2, so head is
  // 8192 and 1808 bytes are left.
  const std::size_t head = size / kAlign * kAlign;
  // A file system without direct writes refuses the flag (or, on some, the
  // first write): from then on this file is written through the cache.
  if (uncachedRefused_ || head == 0 || offset % kAlign != 0 ||
      reinterpret_cast<std::uintptr_t>(data) % kAlign != 0 || !SetUncached(true)) {
    return WriteAt(offset, data, size, error);
  }
  std::size_t done = 0;
  int code = 0;
  while (done < head) {
    const ssize_t n = pwrite(static_cast<int>(file_), static_cast<const char*>(data) + done,
                             head - done, static_cast<off_t>(offset + done));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      // A short direct write leaves an aligned rest or none; anything else
      // goes through the cache below.
      if (done % kAlign != 0) break;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EINVAL) {
      // EINVAL here is taken as a refusal of direct writing, not as a failed write: the bytes from
      // done on go through WriteAt below.
      uncachedRefused_ = true;
      break;
    } else {
      // A result of 0 sets no errno, so EIO stands in for it and the loop ends instead of
      // spinning.
      code = n < 0 ? errno : EIO;
      break;
    }
  }
  // The flag must be off before WriteAt, whose unaligned rest could be refused under O_DIRECT. An
  // error from the loop takes precedence over one from here.
  if (!SetUncached(false) && code == 0) code = errno;
  if (code != 0) {
    *error = Failure("write", code);
    return false;
  }
  return WriteAt(offset + done, static_cast<const char*>(data) + done, size - done, error);
}

bool RandomAccessFile::ReadAtUncached(std::uint64_t offset, void* buffer, std::size_t size,
                                      std::size_t* got, std::string* error) {
  constexpr std::size_t kAlign = kUncachedAlignment;
  const std::size_t head = size / kAlign * kAlign;
  if (uncachedRefused_ || head == 0 || offset % kAlign != 0 ||
      reinterpret_cast<std::uintptr_t>(buffer) % kAlign != 0 || !SetUncached(true)) {
    return ReadAt(offset, buffer, size, got, error);
  }
  std::size_t done = 0;
  int code = 0;
  bool atEnd = false;
  while (done < head) {
    const ssize_t n = pread(static_cast<int>(file_), static_cast<char*>(buffer) + done, head - done,
                            static_cast<off_t>(offset + done));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      if (done % kAlign != 0) break;  // the end of the file, or the rest through the cache
    } else if (n == 0) {
      atEnd = true;
      break;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EINVAL) {
      uncachedRefused_ = true;
      break;
    } else {
      code = errno;
      break;
    }
  }
  if (!SetUncached(false) && code == 0) code = errno;
  if (code != 0) {
    *error = Failure("read", code);
    return false;
  }
  std::size_t rest = 0;
  // Reading 12288 bytes at offset 0 of a 10000-byte file, a direct read that returns 10000 ends
  // the loop, as that is no multiple of 4096; ReadAt then finds the end, and *got is 10000.
  if (!atEnd &&
      !ReadAt(offset + done, static_cast<char*>(buffer) + done, size - done, &rest, error)) {
    return false;
  }
  *got = done + rest;
  return true;
}

bool RandomAccessFile::Size(std::uint64_t* size, std::string* error) {
  struct stat info {};
  if (fstat(static_cast<int>(file_), &info) != 0) {
    *error = Failure("read the size of", errno);
    return false;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool RandomAccessFile::Resize(std::uint64_t size, std::string* error) {
  int result;
  do {
    result = ftruncate(static_cast<int>(file_), static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    *error = Failure("resize", errno);
    return false;
  }
  return true;
}

bool RandomAccessFile::FlushToDisk(std::string* error) {
  if (fsync(static_cast<int>(file_)) != 0) {
    *error = Failure("flush", errno);
    return false;
  }
  return true;
}

// pread and pwrite neither use nor move the handle's position, so the reads and writes above leave
// it where this call put it.
bool RandomAccessFile::SeekTo(std::uint64_t offset, std::string* error) {
  if (lseek(static_cast<int>(file_), static_cast<off_t>(offset), SEEK_SET) < 0) {
    *error = Failure("seek in", errno);
    return false;
  }
  return true;
}

bool FlushFolderToDisk(const std::string& utf8Path, std::string* error) {
  // A folder can be opened only for reading, which is enough for fsync; O_DIRECTORY makes open
  // fail on anything else.
  const int fd = open(utf8Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open the folder '" + utf8Path + "': " + std::generic_category().message(errno);
    return false;
  }
  const bool ok = fsync(fd) == 0;
  if (!ok) {
    *error =
        "cannot flush the folder '" + utf8Path + "': " + std::generic_category().message(errno);
  }
  // Closed only after the text is built, because close may change errno.
  close(fd);
  return ok;
}

}  // namespace ZVK::Os

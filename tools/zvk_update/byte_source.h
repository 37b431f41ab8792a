// Where the bytes that the old folder cannot supply come from: a folder
// that holds the new version, or a web server that serves its files under a
// base URL (http_source.h). Both serve byte ranges of the new files by
// their manifest paths.
//
// Thread rule: Fetch runs on the calling thread (and threads of its own)
// and calls `arrived` on the calling thread, one range at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZVK::Update {

struct ByteRange {
  std::string path;  // the manifest path of the new file
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t fileSize = 0;  // the new file's size
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Gets every range and hands its bytes to `arrived` (the range's index
  // and its bytes, exactly `length` of them), in any order. `arrived`
  // answers whether the bytes are right (each chunk's SHA-256); a range
  // whose bytes are wrong is fetched again, as a failed transfer is, up to
  // the source's tries. False with *error (naming the file or URL and what
  // went wrong) when a range could not be had; the ranges that arrived by
  // then were handed over.
  virtual bool Fetch(const std::vector<ByteRange>& ranges,
                     const std::function<bool(std::size_t, const std::uint8_t*)>& arrived,
                     std::string* error) = 0;

  // Bytes received so far, refetches included (for progress and reports).
  virtual std::uint64_t bytesReceived() const = 0;
};

struct SourceOptions {
  unsigned transfers = 4;  // ranges fetched at once
  unsigned tries = 5;      // per range
  // The wait before the second try; it doubles with each further try.
  unsigned firstBackoffMs = 200;
};

// A folder of the new version, or an http:// or https:// base URL (the
// second when built with libcurl). Null with *error for anything else.
std::unique_ptr<ByteSource> OpenByteSource(const std::string& source, const SourceOptions& options,
                                           std::string* error);

}  // namespace ZVK::Update

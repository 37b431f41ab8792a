// A ByteSource over HTTP(S): the new version's files lie under a base URL
// on any web server, and each range is one request with a Range header,
// through libcurl, several at once on one connection pool.
//
// The file at manifest path "a/b c.pak" is BASE/a/b%20c.pak. A range is
// good when the server answers 206 with the Content-Range asked for (or
// 200 for a range that is the whole file), without a Content-Encoding
// (the bytes must be the file's own), with exactly its bytes, and `arrived`
// accepts them. What fails is tried again after a back-off that doubles
// from SourceOptions::firstBackoffMs, up to SourceOptions::tries: dropped
// connections (the next try asks only for the rest), time-outs, 5xx and
// 408/429 answers, and wrong bytes. Some answers end the run at once, with
// the URL and the status in the error: 200 for part of a file (the server
// ignores ranges), any other 4xx (404: the file is not there), and
// compressed bodies.
//
// Thread rule: as ByteSource; libcurl runs on the thread that calls Fetch.
#pragma once

#include <atomic>
#include <string>

#include "tools/zvk_update/byte_source.h"

namespace ZVK::Update {

class HttpSource final : public ByteSource {
 public:
  HttpSource(std::string baseUrl, const SourceOptions& options);
  bool Fetch(const std::vector<ByteRange>& ranges,
             const std::function<bool(std::size_t, const std::uint8_t*)>& arrived,
             std::string* error) override;
  std::uint64_t bytesReceived() const override { return received_.load(); }

  // BASE/ and the path, each component percent-encoded.
  std::string UrlOf(const std::string& path) const;

 private:
  std::string base_;
  SourceOptions options_;
  std::atomic<std::uint64_t> received_{0};
};

}  // namespace ZVK::Update

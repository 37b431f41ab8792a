// A thin, synchronous byte stream over the client end of the platform's pipe.
//
// Failures are thrown as plain text values, not exception objects: fixed
// texts as `const char*`, composed ones as `std::string`. Only catch-all
// handlers see them (NamedPipeConnection::Connect and the worker loop).
//
// Thread rule: one thread at a time calls Read, Write and WaitForData (the
// connection's exchange lock serialises them); Shutdown and IsConnected may
// be called from any thread at any time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/named_pipe.h"

namespace ZVK::Platform {

class NamedPipeStream {
 public:
  // Flags of `access`.
  static constexpr std::uint32_t kAccessRead = 1;
  static constexpr std::uint32_t kAccessWrite = 2;
  // Read takes a buffer of at least this many bytes and reads at most this many.
  static constexpr std::uint32_t kReadSize = 1024;

  // Opens the pipe at `path`; throws Open's text when that fails.
  explicit NamedPipeStream(std::string path);
  // Adopts an already open pipe (tests stand in for the pipe this way).
  explicit NamedPipeStream(std::unique_ptr<Os::PipeClient> opened);
  NamedPipeStream(const NamedPipeStream&) = delete;
  NamedPipeStream& operator=(const NamedPipeStream&) = delete;

  // Opens the existing pipe at the full `path` for reading and writing, no
  // sharing, without waiting for a free instance. Throws
  // "NamedPipeStream.Open failed, win32 error code <code>, pipename '<path>'".
  void Open(const std::string& path);

  // One blocking read of at most kReadSize bytes into `buffer`; returns the
  // count (0 is possible), or -1 when the read failed. Afterwards drained()
  // tells whether the pipe held no further bytes.
  // REQUIRES: `buffer` holds kReadSize bytes.
  std::int32_t Read(char* buffer);

  // Writes `count` bytes from `buffer` in one write; throws on failure or a
  // short write, which is never completed.
  void Write(const char* buffer, std::int32_t count);

  // Waits up to `timeoutMs` (negative: no limit) until Read would return at
  // once: bytes wait, or the pipe ended or failed. False when the time ran
  // out or the stream was shut down.
  bool WaitForData(int timeoutMs);

  // Ends the connection from any thread: a Read, Write or WaitForData that
  // waits now or starts later fails at once. The handle is closed when the
  // stream is destroyed.
  void Shutdown();

  // True while the connection works as far as can be told without reading
  // (Os::PipeClient::IsConnected). Any thread, at any time.
  bool IsConnected();

  // How many bytes wait in the pipe right now (0 when that cannot be told).
  std::uint32_t waiting();

  // The system error code of the last failed Read, Write or WaitForData.
  std::uint32_t lastError() const { return lastError_; }

  // True after a successful Read that left nothing waiting in the pipe (or
  // whose check of that failed); false before the first Read.
  bool drained() const { return drained_; }
  std::uint32_t access() const { return access_; }

 private:
  std::unique_ptr<Os::PipeClient> handle_;  // none until Open succeeds
  std::uint32_t access_ = 0;
  bool drained_ = false;
  std::uint32_t lastError_ = 0;
};

}  // namespace ZVK::Platform

// The library's connection to the platform host: the pipe name, the lazily
// opened stream, and the exchange of one request document and its answer.
//
// Thread rule: every method may be called from any thread.
// - Exchange holds the exchange mutex from its connect check and write until
//   its answer is complete, so concurrent exchanges never take each other's
//   answers and first connections are serialised. The mutex is never held
//   while another lock of the library is taken.
// - Connect does not take the exchange mutex (initialisation must not wait
//   for an exchange whose answer may take minutes). A stream that Connect
//   replaces is kept open until the process ends, because an exchange may
//   still be using it.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/requests/result.h"
#include "client/transport/named_pipe_stream.h"
#include "common/thread_annotations.h"

namespace ZVK::Platform {

class NamedPipeConnection {
 public:
  // Stores `pipeName` (without the "\\.\pipe\" prefix); does not touch the
  // pipe. Throws the text "Pipename cannot be empty" for an empty name.
  explicit NamedPipeConnection(std::string pipeName);
  NamedPipeConnection(const NamedPipeConnection&) = delete;
  NamedPipeConnection& operator=(const NamedPipeConnection&) = delete;

  // Opens a new stream on the pipe's full path. On success it takes the place
  // of any earlier stream and the result is true; on any failure the stream
  // stays as it was and the result is false. Never throws; the failure's text
  // is dropped. A name holding '\' or '/' never connects.
  bool Connect();

  // True when a stream is present; otherwise tries Connect.
  bool EnsureConnected();

  // Puts `stream` in place as Connect would (tests stand in for the pipe).
  void Adopt(std::unique_ptr<NamedPipeStream> stream);

  // Writes `text` in one write and waits for the answer (pausing 100 ms after
  // each empty one; there is no time-out); returns it, after releasing the
  // connection. A failed exchange returns no value and the failure's text:
  // "Failed to establish communication with the server." when no connection
  // can be made, "Failed to send the request to the server." when the write
  // fails, "Failed to read the answer from the server." when a read fails
  // (the host closed the pipe). Never throws.
  Result<std::string> Exchange(const std::string& text);

  // Reads one answer from the current stream: pieces of up to 1024 bytes
  // until the pipe holds nothing more right after a read. Empty optional
  // when a read failed (what was gathered is dropped).
  // REQUIRES: stream() is not null.
  std::optional<std::string> ReadAnswer();

  const std::string& pipeName() const { return pipeName_; }

  // The current stream, or null before the first successful Connect.
  NamedPipeStream* stream() const { return stream_.load(std::memory_order_acquire); }

 private:
  const std::string pipeName_;
  Mutex exchangeMutex_;
  std::atomic<NamedPipeStream*> stream_{nullptr};
  Mutex streamsMutex_;
  // Every stream ever opened.
  std::vector<std::unique_ptr<NamedPipeStream>> streams_ ZVK_GUARDED_BY(streamsMutex_);
};

}  // namespace ZVK::Platform

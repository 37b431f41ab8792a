// The library's connection to the platform host: the pipe name, the lazily
// opened stream, and the exchange of one request document and its answer.
//
// The connection heals itself. A stream on which a write or a read failed
// (the host closed the pipe or went away), or whose answer did not begin in
// time, is dropped, and the next exchange opens the pipe again, as it does
// when no stream was ever opened. A stream that is dropped or replaced (a
// later successful Connect) is shut down at once, which ends an exchange
// blocked on it, and closed when no exchange uses it any more: no handle is
// left behind.
//
// Thread rule: every method may be called from any thread.
// - Exchange holds the exchange mutex from its connect check and write until
//   its answer is complete, so concurrent exchanges never take each other's
//   answers and first connections are serialised.
// - Connect does not take the exchange mutex (initialisation must not wait
//   for an exchange whose answer may take minutes).
// - The stream mutex guards the current stream's reference only and is
//   never held while the pipe is waited on. Order: the exchange mutex before
//   the stream mutex; no other lock of the library is taken with either.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/requests/result.h"
#include "client/transport/named_pipe_stream.h"
#include "common/thread_annotations.h"

namespace ZVK::Platform {

class NamedPipeConnection {
 public:
  // Stores `pipeName` (without the "\\.\pipe\" prefix); does not touch the
  // pipe. Throws the text "Pipename cannot be empty" for an empty name. A
  // connection whose name is not `openable` (it lost characters on its way
  // from the command line) never connects: every Connect fails with
  // kErrorInvalidName, as for a name holding '\' or '/'.
  explicit NamedPipeConnection(std::string pipeName, bool openable = true);
  NamedPipeConnection(const NamedPipeConnection&) = delete;
  NamedPipeConnection& operator=(const NamedPipeConnection&) = delete;

  // Opens a new stream on the pipe's full path. On success it takes the place
  // of any earlier stream (which is shut down and closed once unused) and the
  // result is true; on any failure the stream stays as it was, the result is
  // false and `error`, when given, receives the system error code. Never
  // throws. A name holding '\' or '/' never connects.
  bool Connect(std::uint32_t* error = nullptr);

  // True when a stream is present; otherwise tries Connect.
  bool EnsureConnected();

  // Puts `stream` in place as Connect would (tests stand in for the pipe).
  void Adopt(std::unique_ptr<NamedPipeStream> stream);

  // Writes `text` in one write and waits for the answer (pausing 100 ms after
  // each empty one) and returns it, after releasing the connection. Bytes
  // that wait in the pipe before the write cannot answer this request: they
  // are read and dropped first, and one log line says how many. With a
  // request time-out set (SetRequestTimeout), an answer that has not begun
  // within it fails. A write that fails on a stream opened earlier (the host
  // went away since) connects once more and writes again: the request never
  // reached a host. A failed exchange returns no value and the failure's
  // text: "Failed to establish communication with the server." (no
  // connection), "Failed to send the request to the server." (the write
  // failed), "Failed to read the answer from the server." (a read failed:
  // the host closed the pipe, or the stream was replaced), "The server did not
  // answer in time." Never throws.
  Result<std::string> Exchange(const std::string& text);

  // The most an answer may hold; every record the library reads is far
  // smaller.
  static constexpr size_t kMaxAnswerBytes = 16 * 1024 * 1024;

  // Reads one answer from `stream`: pieces of up to 1024 bytes until the pipe
  // holds nothing more right after a read, and, when the answer begins with
  // an element "<Name>", until its "</Name>" has arrived too. Fails ("Failed
  // to read the answer from the server.") when a read fails and ("The answer
  // from the server is too long.") past kMaxAnswerBytes; what was gathered is
  // dropped then.
  Result<std::string> ReadAnswer(NamedPipeStream& stream);

  const std::string& pipeName() const { return pipeName_; }
  bool openable() const { return openable_; }

  // The current stream, or null when none is open. For tests and
  // diagnostics: the stream may be replaced at any time by another thread.
  NamedPipeStream* stream() const;

 private:
  // Tracks where the outer element's closing tag may begin, so that an
  // answer arriving in many pieces is not searched from its start each time.
  class AnswerEnd {
   public:
    bool Complete(const std::string& answer);

   private:
    std::string closing_;  // "</Name>" once the opening tag is known
    size_t searchFrom_ = 0;
  };

  // The write half of an exchange: the stream it wrote `text` on, or null
  // and the failure's text in *failure.
  std::shared_ptr<NamedPipeStream> SendRequest(const std::string& text, const char** failure);
  // The read half: the answer on `stream`, within the request time-out.
  Result<std::string> AwaitAnswer(const std::shared_ptr<NamedPipeStream>& stream);
  // Reads and drops what waits in the pipe; false when a read failed.
  bool DiscardWaitingBytes(NamedPipeStream& stream);
  std::shared_ptr<NamedPipeStream> Current() const;
  // Makes `stream` current; the one it replaces is shut down.
  void Install(std::shared_ptr<NamedPipeStream> stream);
  // Opens a stream and installs it; null when that fails.
  std::shared_ptr<NamedPipeStream> Open(std::uint32_t* error);
  // Shuts `stream` down and, when it is still the current one, removes it,
  // so that the next exchange connects again.
  void Drop(const std::shared_ptr<NamedPipeStream>& stream);

  const std::string pipeName_;
  const bool openable_;
  Mutex exchangeMutex_;
  mutable Mutex streamMutex_;
  // Exchanges hold their own reference while they use a stream, so a stream
  // that is replaced or dropped is closed when the last of them lets go.
  std::shared_ptr<NamedPipeStream> current_ ZVK_GUARDED_BY(streamMutex_);
};

}  // namespace ZVK::Platform

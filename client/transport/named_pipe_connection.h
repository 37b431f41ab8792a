// The library's connection to the platform host: the pipe name, the lazily
// opened stream, and the exchange of one request document and its answer.
//
// The connection heals itself. A stream on which a write or a read failed
// (the host closed the pipe or went away), or whose answer was not complete
// in time, is dropped, and the next exchange opens the pipe again, as it does
// when no stream was ever opened. Every stream is closed as soon as nothing
// uses it any more: no handle is left behind.
//
// Connecting again (Connect: a re-initialisation) while a stream is open:
// - When a new stream opens, every exchange that starts from then on uses
//   it. An exchange already under way on the old stream finishes there: its
//   answer is read and handed on. The old stream is shut down when that
//   exchange ends, when its request's time limit passes (the exchange ends
//   itself then), or, when no limit is set, `retiredGrace` (30 seconds by
//   default) after it was replaced; a stream that carries no exchange is
//   shut down at once. Exchanges run one at a time, so the first exchange on
//   the new stream waits until the old stream's exchange has ended.
// - When no new stream opens but the open one still works (a host with a
//   single pipe instance, which this stream holds), the working stream is
//   kept and Connect succeeds.
//
// Thread rule: every method may be called from any thread.
// - Exchange holds the exchange mutex from its connect check and write until
//   its answer is complete, so concurrent exchanges never take each other's
//   answers and first connections are serialised.
// - Connect does not take the exchange mutex (initialisation must not wait
//   for an exchange whose answer may take minutes).
// - The stream mutex guards the current stream, the stream that the running
//   exchange uses and the replaced streams that wait for their grace to end;
//   it is never held while the pipe is waited on. Order: the exchange mutex
//   before the stream mutex; no other lock of the library is taken with
//   either.
// - A thread of the connection's own, started the first time a stream that
//   carries an exchange without a time limit is replaced, shuts such streams
//   down when their grace has passed. The destructor ends it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/requests/result.h"
#include "client/transport/answer_framing.h"
#include "client/transport/named_pipe_stream.h"
#include "common/thread_annotations.h"

namespace ZVK::Platform {

class NamedPipeConnection {
 public:
  using Clock = std::chrono::steady_clock;

  // How long a replaced stream may go on carrying an exchange that has no
  // time limit.
  static constexpr std::chrono::milliseconds kRetiredStreamGrace{30000};

  // Stores `pipeName` (UTF-8, without the "\\.\pipe\" prefix); does not touch
  // the pipe. Throws the text "Pipename cannot be empty" for an empty name. A
  // connection whose name is not `openable` (it could not be carried over
  // from the command line exactly) never connects: every Connect fails with
  // kErrorInvalidName, as for a name holding '\' or '/'.
  explicit NamedPipeConnection(std::string pipeName, bool openable = true,
                               std::chrono::milliseconds retiredGrace = kRetiredStreamGrace);
  ~NamedPipeConnection();
  NamedPipeConnection(const NamedPipeConnection&) = delete;
  NamedPipeConnection& operator=(const NamedPipeConnection&) = delete;

  // Opens a new stream on the pipe's full path, which then takes the place
  // of any earlier stream (see the file comment for what happens to that
  // one), and succeeds. When no new stream opens, succeeds only if the
  // current stream still works, and keeps it; otherwise the result is false
  // and `error`, when given, receives the system error code of the open.
  // Never throws. A name holding '\' or '/' never connects.
  bool Connect(std::uint32_t* error = nullptr);

  // True when a stream is present; otherwise tries Connect.
  bool EnsureConnected();

  // Puts `stream` in place as Connect would (tests stand in for the pipe).
  void Adopt(std::unique_ptr<NamedPipeStream> stream);

  // Writes `text` in one write and waits for the answer (pausing 100 ms after
  // each empty one) and returns it, after releasing the connection.
  //
  // Bytes that wait in the pipe before the write cannot answer this request:
  // they are read and dropped first, and one log line says how many. An
  // answer that says it belongs to another request (AnswerPairing) is
  // dropped with one log line, and the exchange reads on for its own.
  //
  // With a request time-out set (SetRequestTimeout), the whole answer, from
  // the write to its last byte, must have arrived within it: otherwise the
  // exchange fails and the stream is dropped, so that the rest of a late
  // answer cannot become the next request's.
  //
  // A write that fails on a stream opened earlier (the host went away since)
  // connects once more and writes again: the request never reached a host. A
  // failed exchange returns no value and the failure's text: "Failed to
  // establish communication with the server." (no connection), "Failed to
  // send the request to the server." (the write failed), "Failed to read the
  // answer from the server." (a read failed: the host closed the pipe, or the
  // stream was shut down), "The server did not answer in time.", "The answer
  // from the server is too long.". Never throws.
  Result<std::string> Exchange(const std::string& text);

  // The most an answer may hold; every record the library reads is far
  // smaller.
  static constexpr size_t kMaxAnswerBytes = 16 * 1024 * 1024;

  const std::string& pipeName() const { return pipeName_; }
  bool openable() const { return openable_; }

  // The current stream, or null when none is open. For tests and
  // diagnostics: the stream may be replaced at any time by another thread.
  NamedPipeStream* stream() const;

 private:
  using Deadline = std::optional<Clock::time_point>;

  // A replaced stream that carries an exchange without a time limit, and
  // when it is shut down.
  struct Retired {
    std::weak_ptr<NamedPipeStream> stream;
    Clock::time_point shutdownAt;
  };

  // The write half of an exchange: the stream it wrote `text` on (marked as
  // the exchange's), or null and the failure's text in *failure.
  std::shared_ptr<NamedPipeStream> SendRequest(const std::string& text, bool limited,
                                               const char** failure);
  // The read half: the answer on `stream` that `pairing` accepts, by
  // `deadline` when there is one.
  Result<std::string> AwaitAnswer(const std::shared_ptr<NamedPipeStream>& stream,
                                  const AnswerPairing& pairing, const Deadline& deadline);
  // Reads one answer from `stream`, beginning with the bytes `carried` over
  // from the previous one: pieces of up to 1024 bytes until the pipe holds
  // nothing more right after a read, and, when the answer begins with an
  // element "<Name>", until its "</Name>" has arrived too. Fails past
  // `deadline`, when a read fails and past kMaxAnswerBytes.
  Result<std::string> ReadAnswer(NamedPipeStream& stream, const Deadline& deadline,
                                 std::string carried);
  // Reads and drops what waits in the pipe; false when a read failed.
  bool DiscardWaitingBytes(NamedPipeStream& stream);

  std::shared_ptr<NamedPipeStream> Current() const;
  // The current stream, opened when there is none, marked as the one the
  // running exchange (with or without a time limit) uses. *opened tells
  // whether this call opened it.
  std::shared_ptr<NamedPipeStream> Take(bool limited, bool* opened);
  // Ends the mark of Take.
  void Release(const std::shared_ptr<NamedPipeStream>& stream);
  // A new stream on the pipe, not yet current; null (and the code in
  // *error) when it cannot be opened.
  std::shared_ptr<NamedPipeStream> OpenStream(std::uint32_t* error);
  // Makes `stream` current; the one it replaces is shut down, at once or
  // when its exchange allows.
  void Install(std::shared_ptr<NamedPipeStream> stream);
  // Shuts `stream` down and, when it is still the current one, removes it,
  // so that the next exchange connects again.
  void Drop(const std::shared_ptr<NamedPipeStream>& stream);
  // The body of the connection's own thread: shuts retired streams down
  // when their grace has passed.
  void ShutDownRetiredStreams();

  const std::string pipeName_;
  const bool openable_;
  const std::chrono::milliseconds retiredGrace_;
  Mutex exchangeMutex_;
  mutable Mutex streamMutex_;
  // Exchanges hold their own reference while they use a stream, so a stream
  // that is replaced or dropped is closed when the last of them lets go.
  std::shared_ptr<NamedPipeStream> current_ ZVK_GUARDED_BY(streamMutex_);
  // The stream that the running exchange uses (null between exchanges), and
  // whether that exchange has a time limit.
  const NamedPipeStream* exchanging_ ZVK_GUARDED_BY(streamMutex_) = nullptr;
  bool exchangeLimited_ ZVK_GUARDED_BY(streamMutex_) = false;
  std::vector<Retired> retired_ ZVK_GUARDED_BY(streamMutex_);
  bool stopping_ ZVK_GUARDED_BY(streamMutex_) = false;
  CondVar retiredChanged_;
  std::thread retiredStreamsThread_ ZVK_GUARDED_BY(streamMutex_);
};

}  // namespace ZVK::Platform

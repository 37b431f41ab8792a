#include "client/transport/named_pipe_connection.h"

#include <algorithm>
#include <string>
#include <thread>

#include "client/base/platform_log.h"
#include "client/transport/transport_options.h"
#include "os/named_pipe.h"
#include "os/system_error_codes.h"
#include "os/thread_name.h"

namespace ZVK::Platform {
namespace {

using Clock = NamedPipeConnection::Clock;

constexpr auto kEmptyAnswerPause = std::chrono::milliseconds(100);

constexpr char kNoConnection[] = "Failed to establish communication with the server.";
constexpr char kSendFailed[] = "Failed to send the request to the server.";
constexpr char kReadFailed[] = "Failed to read the answer from the server.";
constexpr char kTimedOut[] = "The server did not answer in time.";
constexpr char kTooLong[] = "The answer from the server is too long.";

// Sleeps until `until`. Some platforms' sleeps end a little early (timer
// granularity), so the deadline is checked against the clock.
void SleepUntil(Clock::time_point until) {
  while (Clock::now() < until) std::this_thread::sleep_until(until);
}

Result<std::string> Failed(const char* why) { return Result<std::string>{nullptr, why}; }

// Writes the whole document in one write; false when it failed.
bool Send(NamedPipeStream& stream, const std::string& text) {
  try {
    stream.Write(text.data(), static_cast<std::int32_t>(text.size()));
    return true;
  } catch (...) {
    return false;
  }
}

// Whole milliseconds left until `deadline`; 0 or less once it has passed.
long long MillisecondsLeft(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

}  // namespace

NamedPipeConnection::NamedPipeConnection(std::string pipeName, bool openable,
                                         std::chrono::milliseconds retiredGrace)
    : pipeName_(std::move(pipeName)), openable_(openable), retiredGrace_(retiredGrace) {
  if (pipeName_.empty()) throw "Pipename cannot be empty";
}

NamedPipeConnection::~NamedPipeConnection() {
  std::thread thread;
  {
    MutexLock lock(streamMutex_);
    stopping_ = true;
    thread = std::move(retiredStreamsThread_);
  }
  retiredChanged_.NotifyAll();
  if (thread.joinable()) thread.join();
}

std::shared_ptr<NamedPipeStream> NamedPipeConnection::Current() const {
  MutexLock lock(streamMutex_);
  return current_;
}

NamedPipeStream* NamedPipeConnection::stream() const { return Current().get(); }

std::shared_ptr<NamedPipeStream> NamedPipeConnection::OpenStream(std::uint32_t* error) {
  if (!openable_) {
    if (error != nullptr) *error = Os::kErrorInvalidName;
    return nullptr;
  }
  std::uint32_t code = 0;
  std::unique_ptr<Os::PipeClient> client =
      Os::PipeClient::Open(Os::PipePathForName(pipeName_), &code);
  if (!client) {
    if (error != nullptr) *error = code;
    return nullptr;
  }
  return std::make_shared<NamedPipeStream>(std::move(client));
}

void NamedPipeConnection::Install(std::shared_ptr<NamedPipeStream> stream) {
  std::shared_ptr<NamedPipeStream> replaced;
  bool carriesExchange = false;
  {
    MutexLock lock(streamMutex_);
    replaced = std::move(current_);
    current_ = std::move(stream);
    carriesExchange = replaced != nullptr && replaced.get() == exchanging_;
    // An exchange with a time limit ends itself by then; one without is
    // given a grace, kept by the connection's own thread.
    if (carriesExchange && !exchangeLimited_) {
      retired_.push_back(Retired{replaced, Clock::now() + retiredGrace_});
      if (!retiredStreamsThread_.joinable()) {
        retiredStreamsThread_ = std::thread([this] { ShutDownRetiredStreams(); });
      }
    }
  }
  retiredChanged_.NotifyAll();
  // A stream that nobody exchanges on ends now; it closes when the last
  // reference lets go of it (here, when none is left).
  if (replaced && !carriesExchange) replaced->Shutdown();
}

void NamedPipeConnection::ShutDownRetiredStreams() {
  Os::SetCurrentThreadName("zvk-pipe-grace");
  MutexLock lock(streamMutex_);
  while (!stopping_) {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    for (auto it = retired_.begin(); it != retired_.end();) {
      std::shared_ptr<NamedPipeStream> stream = it->stream.lock();
      if (stream == nullptr || it->shutdownAt <= now) {
        // Its exchange is over and the stream closed, or its grace is over:
        // the exchange blocked on it fails now.
        if (stream != nullptr) stream->Shutdown();
        it = retired_.erase(it);
        continue;
      }
      next = std::min(next, it->shutdownAt);
      ++it;
    }
    if (next == Clock::time_point::max()) {
      retiredChanged_.Wait(streamMutex_);
    } else {
      retiredChanged_.WaitFor(streamMutex_, next - now);
    }
  }
}

std::shared_ptr<NamedPipeStream> NamedPipeConnection::Take(bool limited, bool* opened) {
  *opened = false;
  {
    MutexLock lock(streamMutex_);
    if (current_ != nullptr) {
      exchanging_ = current_.get();
      exchangeLimited_ = limited;
      return current_;
    }
  }
  std::shared_ptr<NamedPipeStream> fresh = OpenStream(nullptr);
  MutexLock lock(streamMutex_);
  // A Connect of another thread may have put a stream in place meanwhile:
  // that one is used, and the one opened here closes unused.
  if (current_ == nullptr) {
    if (fresh == nullptr) return nullptr;
    current_ = std::move(fresh);
    *opened = true;
  }
  exchanging_ = current_.get();
  exchangeLimited_ = limited;
  return current_;
}

void NamedPipeConnection::Release(const std::shared_ptr<NamedPipeStream>& stream) {
  MutexLock lock(streamMutex_);
  if (exchanging_ == stream.get()) exchanging_ = nullptr;
}

bool NamedPipeConnection::Connect(std::uint32_t* error) {
  try {
    std::uint32_t code = 0;
    std::shared_ptr<NamedPipeStream> fresh = OpenStream(&code);
    if (fresh != nullptr) {
      Install(std::move(fresh));
      return true;
    }
    // A host with one pipe instance is busy with this very stream.
    const std::shared_ptr<NamedPipeStream> current = Current();
    if (current != nullptr && current->IsConnected()) return true;
    if (error != nullptr) *error = code;
    return false;
  } catch (...) {
    if (error != nullptr) *error = 0;
    return false;
  }
}

void NamedPipeConnection::Adopt(std::unique_ptr<NamedPipeStream> stream) {
  Install(std::shared_ptr<NamedPipeStream>(std::move(stream)));
}

bool NamedPipeConnection::EnsureConnected() {
  if (Current() != nullptr) return true;
  return Connect();
}

void NamedPipeConnection::Drop(const std::shared_ptr<NamedPipeStream>& stream) {
  {
    MutexLock lock(streamMutex_);
    if (current_ == stream) current_.reset();
  }
  stream->Shutdown();
}

Result<std::string> NamedPipeConnection::ReadAnswer(NamedPipeStream& stream,
                                                    const Deadline& deadline, std::string carried) {
  std::string answer = std::move(carried);
  AnswerEnd end;
  if (!answer.empty() && stream.waiting() == 0 && end.Complete(answer)) {
    return Result<std::string>{std::make_unique<std::string>(std::move(answer)), {}};
  }
  char buffer[NamedPipeStream::kReadSize];
  bool mayHaveToWait = true;  // nothing is known to wait in the pipe
  for (;;) {
    // The time limit covers every read, not only the first: an answer that
    // stalls, or trickles in without ever closing its element, ends by it.
    if (deadline) {
      const long long left = MillisecondsLeft(*deadline);
      if (left <= 0) return Failed(kTimedOut);
      if (mayHaveToWait &&
          !stream.WaitForData(static_cast<int>(std::min<long long>(left, 1 << 30)))) {
        return Failed(stream.lastError() == Os::kErrorWaitTimeout ? kTimedOut : kReadFailed);
      }
    }
    const std::int32_t n = stream.Read(buffer);
    if (n < 0) return Failed(kReadFailed);
    answer.append(buffer, static_cast<size_t>(n));
    if (answer.size() > kMaxAnswerBytes) return Failed(kTooLong);
    // A pipe that is empty for a moment ends the answer, unless the answer
    // began with an element that has not been closed yet: a large answer
    // arrives in pieces.
    if (stream.drained() && end.Complete(answer)) {
      return Result<std::string>{std::make_unique<std::string>(std::move(answer)), {}};
    }
    mayHaveToWait = stream.drained();
  }
}

Result<std::string> NamedPipeConnection::Exchange(const std::string& text) {
  MutexLock lock(exchangeMutex_);
  std::shared_ptr<NamedPipeStream> stream;
  try {
    const std::uint32_t limitMs = RequestTimeout();
    Deadline deadline;
    if (limitMs != 0) deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    const char* failure = nullptr;
    stream = SendRequest(text, deadline.has_value(), &failure);
    if (!stream) return Failed(failure);
    Result<std::string> result = AwaitAnswer(stream, AnswerPairing(text), deadline);
    Release(stream);
    return result;
  } catch (...) {
    if (stream) Release(stream);
    return Failed("The request failed.");
  }
}

std::shared_ptr<NamedPipeStream> NamedPipeConnection::SendRequest(const std::string& text,
                                                                  bool limited,
                                                                  const char** failure) {
  bool opened = false;
  std::shared_ptr<NamedPipeStream> stream = Take(limited, &opened);
  if (!stream) {
    *failure = kNoConnection;
    return nullptr;
  }
  if (DiscardWaitingBytes(*stream) && Send(*stream, text)) return stream;
  Release(stream);
  Drop(stream);
  // A stream opened by an earlier exchange may have lost its host since; the
  // request never reached anyone, so it goes out once on a fresh connection.
  if (opened) {
    *failure = kSendFailed;
    return nullptr;
  }
  stream = Take(limited, &opened);
  if (!stream) {
    *failure = kNoConnection;
    return nullptr;
  }
  if (DiscardWaitingBytes(*stream) && Send(*stream, text)) return stream;
  Release(stream);
  Drop(stream);
  *failure = kSendFailed;
  return nullptr;
}

Result<std::string> NamedPipeConnection::AwaitAnswer(const std::shared_ptr<NamedPipeStream>& stream,
                                                     const AnswerPairing& pairing,
                                                     const Deadline& deadline) {
  std::string carried;
  for (;;) {
    Result<std::string> read = ReadAnswer(*stream, deadline, std::move(carried));
    carried.clear();
    // A failed read means the host closed the pipe or the stream was shut
    // down: every further read would fail at once. An answer past the
    // ceiling or the time limit leaves the rest of it in the pipe, where it
    // would become the next request's answer.
    if (!read.value) {
      Drop(stream);
      return read;
    }
    if (read.value->empty()) {
      const Clock::time_point pauseEnd = Clock::now() + kEmptyAnswerPause;
      SleepUntil(deadline && *deadline < pauseEnd ? *deadline : pauseEnd);
      continue;
    }
    const std::string mismatch = pairing.Mismatch(*read.value);
    if (mismatch.empty()) return read;
    // Another call's answer (a second copy of an earlier one, say). What
    // follows its outer element in the same read is the start of the next.
    const size_t end = OuterElementEnd(*read.value);
    const size_t dropped = end == std::string::npos ? read.value->size() : end;
    if (end != std::string::npos) carried = read.value->substr(end);
    // Sizes go to the log as text: older Windows C runtimes have no %zu.
    PlatformLog(0, __FILE__,
                "Dropped an answer of %s bytes that belongs to another request: %s; reading on "
                "for this request's answer.",
                std::to_string(dropped).c_str(), mismatch.c_str());
  }
}

bool NamedPipeConnection::DiscardWaitingBytes(NamedPipeStream& stream) {
  size_t dropped = 0;
  char buffer[NamedPipeStream::kReadSize];
  while (stream.waiting() > 0) {
    const std::int32_t n = stream.Read(buffer);
    if (n < 0) return false;
    dropped += static_cast<size_t>(n);
  }
  if (dropped > 0) {
    // Bytes that arrived while no request waited cannot answer the request
    // about to be sent (a second answer to an earlier request, or bytes
    // before the first one).
    PlatformLog(0, __FILE__,
                "Dropped %s bytes that the server sent while no request was waiting for them.",
                std::to_string(dropped).c_str());
  }
  return true;
}

}  // namespace ZVK::Platform

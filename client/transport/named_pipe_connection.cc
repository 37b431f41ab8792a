#include "client/transport/named_pipe_connection.h"

#include <chrono>
#include <thread>

#include "client/base/platform_log.h"
#include "client/transport/transport_options.h"
#include "os/named_pipe.h"
#include "os/system_error_codes.h"

namespace ZVK::Platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kEmptyAnswerPause = std::chrono::milliseconds(100);

// Sleeps until `until`. Some platforms' sleeps end a little early (timer
// granularity), so the deadline is checked against the clock.
void SleepUntil(Clock::time_point until) {
  while (Clock::now() < until) std::this_thread::sleep_until(until);
}

Result<std::string> Failed(const char* why) { return Result<std::string>{nullptr, why}; }

bool IsElementNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

// The longest outer element name that is waited for; "<" and this many name
// characters without a ">" make no element.
constexpr size_t kMaxElementNameLength = 256;

// Writes the whole document in one write; false when it failed.
bool Send(NamedPipeStream& stream, const std::string& text) {
  try {
    stream.Write(text.data(), static_cast<std::int32_t>(text.size()));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// Whether an answer read so far is complete: it is, unless it begins with an
// element "<Name>" whose "</Name>" has not arrived. Looks at each byte a
// bounded number of times however many pieces the answer arrives in.
bool NamedPipeConnection::AnswerEnd::Complete(const std::string& answer) {
  if (!closing_.empty()) {
    const size_t found = answer.find(closing_, searchFrom_);
    if (found != std::string::npos) return true;
    searchFrom_ = answer.size() >= closing_.size() ? answer.size() - closing_.size() + 1 : 0;
    return false;
  }
  if (answer.empty() || answer[0] != '<') return true;
  size_t length = 0;
  while (1 + length < answer.size() && IsElementNameCharacter(answer[1 + length])) ++length;
  if (length > kMaxElementNameLength) return true;
  if (1 + length == answer.size()) return false;              // the opening tag is still arriving
  if (length == 0 || answer[1 + length] != '>') return true;  // no element
  closing_ = "</" + answer.substr(1, length) + ">";
  searchFrom_ = length + 2;
  return Complete(answer);
}

NamedPipeConnection::NamedPipeConnection(std::string pipeName, bool openable)
    : pipeName_(std::move(pipeName)), openable_(openable) {
  if (pipeName_.empty()) throw "Pipename cannot be empty";
}

std::shared_ptr<NamedPipeStream> NamedPipeConnection::Current() const {
  MutexLock lock(streamMutex_);
  return current_;
}

NamedPipeStream* NamedPipeConnection::stream() const { return Current().get(); }

void NamedPipeConnection::Install(std::shared_ptr<NamedPipeStream> stream) {
  std::shared_ptr<NamedPipeStream> replaced;
  {
    MutexLock lock(streamMutex_);
    replaced = std::move(current_);
    current_ = std::move(stream);
  }
  // An exchange blocked on the replaced stream ends now; the stream closes
  // when that exchange lets go of it (here, when none uses it).
  if (replaced) replaced->Shutdown();
}

std::shared_ptr<NamedPipeStream> NamedPipeConnection::Open(std::uint32_t* error) {
  if (!openable_) {
    if (error != nullptr) *error = Os::kErrorInvalidName;
    return nullptr;
  }
  const std::string path = Os::PipePathForName(pipeName_);
  std::uint32_t code = 0;
  std::unique_ptr<Os::PipeClient> client = Os::PipeClient::Open(path, &code);
  if (!client) {
    if (error != nullptr) *error = code;
    return nullptr;
  }
  auto stream = std::make_shared<NamedPipeStream>(std::move(client));
  Install(stream);
  return stream;
}

bool NamedPipeConnection::Connect(std::uint32_t* error) {
  try {
    return Open(error) != nullptr;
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

Result<std::string> NamedPipeConnection::ReadAnswer(NamedPipeStream& stream) {
  std::string answer;
  AnswerEnd end;
  char buffer[NamedPipeStream::kReadSize];
  for (;;) {
    const std::int32_t n = stream.Read(buffer);
    if (n < 0) return Failed("Failed to read the answer from the server.");
    answer.append(buffer, static_cast<size_t>(n));
    if (answer.size() > kMaxAnswerBytes) return Failed("The answer from the server is too long.");
    // A pipe that is empty for a moment ends the answer, unless the answer
    // began with an element that has not been closed yet: a large answer
    // arrives in pieces.
    if (stream.drained() && end.Complete(answer)) {
      return Result<std::string>{std::make_unique<std::string>(std::move(answer)), {}};
    }
  }
}

Result<std::string> NamedPipeConnection::Exchange(const std::string& text) {
  MutexLock lock(exchangeMutex_);
  try {
    const char* failure = nullptr;
    std::shared_ptr<NamedPipeStream> stream = SendRequest(text, &failure);
    if (!stream) return Failed(failure);
    return AwaitAnswer(stream);
  } catch (...) {
    return Failed("The request failed.");
  }
}

std::shared_ptr<NamedPipeStream> NamedPipeConnection::SendRequest(const std::string& text,
                                                                  const char** failure) {
  std::shared_ptr<NamedPipeStream> stream = Current();
  const bool opened = stream == nullptr;
  if (opened) stream = Open(nullptr);
  if (!stream) {
    *failure = "Failed to establish communication with the server.";
    return nullptr;
  }
  if (DiscardWaitingBytes(*stream) && Send(*stream, text)) return stream;
  Drop(stream);
  // A stream opened by an earlier exchange may have lost its host since; the
  // request never reached anyone, so it goes out once on a fresh connection.
  if (opened) {
    *failure = "Failed to send the request to the server.";
    return nullptr;
  }
  stream = Open(nullptr);
  if (!stream) {
    *failure = "Failed to establish communication with the server.";
    return nullptr;
  }
  if (Send(*stream, text)) return stream;
  Drop(stream);
  *failure = "Failed to send the request to the server.";
  return nullptr;
}

Result<std::string> NamedPipeConnection::AwaitAnswer(
    const std::shared_ptr<NamedPipeStream>& stream) {
  const std::uint32_t timeoutMs = RequestTimeout();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (timeoutMs != 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || !stream->WaitForData(static_cast<int>(left.count()))) {
        // Dropped, so that a late answer cannot become the next request's.
        const bool timedOut = left.count() <= 0 || stream->lastError() == Os::kErrorWaitTimeout;
        Drop(stream);
        return Failed(timedOut ? "The server did not answer in time."
                               : "Failed to read the answer from the server.");
      }
    }
    Result<std::string> read = ReadAnswer(*stream);
    // A failed read means the host closed the pipe or the stream was shut
    // down: every further read would fail at once. An answer past the
    // ceiling leaves the rest of it in the pipe, where it would become the
    // next request's answer.
    if (!read.value) {
      Drop(stream);
      return read;
    }
    if (!read.value->empty()) return read;
    const auto pauseEnd = Clock::now() + kEmptyAnswerPause;
    SleepUntil(timeoutMs != 0 && deadline < pauseEnd ? deadline : pauseEnd);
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
                "Dropped %zu bytes that the server sent while no request was waiting for them.",
                dropped);
  }
  return true;
}

}  // namespace ZVK::Platform

#include "client/transport/named_pipe_connection.h"

#include <chrono>
#include <thread>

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

NamedPipeConnection::NamedPipeConnection(std::string pipeName) : pipeName_(std::move(pipeName)) {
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

std::optional<std::string> NamedPipeConnection::ReadAnswer(NamedPipeStream& stream) {
  std::string answer;
  char buffer[NamedPipeStream::kReadSize];
  for (;;) {
    const std::int32_t n = stream.Read(buffer);
    if (n < 0) return std::nullopt;
    answer.append(buffer, static_cast<size_t>(n));
    if (stream.drained()) return answer;
  }
}

Result<std::string> NamedPipeConnection::Exchange(const std::string& text) {
  MutexLock lock(exchangeMutex_);
  try {
    std::shared_ptr<NamedPipeStream> stream = Current();
    const bool opened = stream == nullptr;
    if (opened) stream = Open(nullptr);
    if (!stream) return Failed("Failed to establish communication with the server.");
    if (!Send(*stream, text)) {
      Drop(stream);
      // A stream opened by an earlier exchange may have lost its host since;
      // the request never reached anyone, so it goes out once on a fresh
      // connection.
      if (opened) return Failed("Failed to send the request to the server.");
      stream = Open(nullptr);
      if (!stream) return Failed("Failed to establish communication with the server.");
      if (!Send(*stream, text)) {
        Drop(stream);
        return Failed("Failed to send the request to the server.");
      }
    }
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
          if (timedOut) return Failed("The server did not answer in time.");
          return Failed("Failed to read the answer from the server.");
        }
      }
      std::optional<std::string> read = ReadAnswer(*stream);
      // A failed read means the host closed the pipe or the stream was shut
      // down: every further read would fail at once.
      if (!read) {
        Drop(stream);
        return Failed("Failed to read the answer from the server.");
      }
      if (!read->empty()) {
        return Result<std::string>{std::make_unique<std::string>(std::move(*read)), {}};
      }
      const auto pauseEnd = Clock::now() + kEmptyAnswerPause;
      SleepUntil(timeoutMs != 0 && deadline < pauseEnd ? deadline : pauseEnd);
    }
  } catch (...) {
    return Failed("The request failed.");
  }
}

}  // namespace ZVK::Platform

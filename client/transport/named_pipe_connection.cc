#include "client/transport/named_pipe_connection.h"

#include <chrono>
#include <thread>

#include "os/named_pipe.h"

namespace ZVK::Platform {
namespace {

constexpr auto kEmptyAnswerPause = std::chrono::milliseconds(100);

// Sleeps until 100 ms after now. Some platforms' sleeps end a little early
// (timer granularity), so the deadline is checked against the clock.
void PauseAfterEmptyAnswer() {
  const auto until = std::chrono::steady_clock::now() + kEmptyAnswerPause;
  while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
}

}  // namespace

NamedPipeConnection::NamedPipeConnection(std::string pipeName) : pipeName_(std::move(pipeName)) {
  if (pipeName_.empty()) throw "Pipename cannot be empty";
}

bool NamedPipeConnection::Connect() {
  try {
    Adopt(std::make_unique<NamedPipeStream>(Os::PipePathForName(pipeName_)));
    return true;
  } catch (...) {
    return false;
  }
}

void NamedPipeConnection::Adopt(std::unique_ptr<NamedPipeStream> stream) {
  MutexLock lock(streamsMutex_);
  streams_.push_back(std::move(stream));
  stream_.store(streams_.back().get(), std::memory_order_release);
}

bool NamedPipeConnection::EnsureConnected() {
  if (pipeName_.empty()) return false;
  if (stream() != nullptr) return true;
  return Connect();
}

std::optional<std::string> NamedPipeConnection::ReadAnswer() {
  NamedPipeStream& pipe = *stream();
  std::string answer;
  char buffer[NamedPipeStream::kReadSize];
  for (;;) {
    const std::int32_t n = pipe.Read(buffer);
    if (n < 0) return std::nullopt;
    answer.append(buffer, static_cast<size_t>(n));
    if (pipe.drained()) return answer;
  }
}

Result<std::string> NamedPipeConnection::Exchange(const std::string& text) {
  const auto failed = [](const char* why) { return Result<std::string>{nullptr, why}; };
  MutexLock lock(exchangeMutex_);
  try {
    if (!EnsureConnected()) return failed("Failed to establish communication with the server.");
    try {
      stream()->Write(text.data(), static_cast<std::int32_t>(text.size()));
    } catch (...) {
      return failed("Failed to send the request to the server.");
    }
    for (;;) {
      std::optional<std::string> read = ReadAnswer();
      // A failed read means the host closed the pipe: every further read
      // would fail at once, so the exchange ends here like any other
      // transport failure.
      if (!read) return failed("Failed to read the answer from the server.");
      if (!read->empty()) {
        return Result<std::string>{std::make_unique<std::string>(std::move(*read)), {}};
      }
      PauseAfterEmptyAnswer();
    }
  } catch (...) {
    return failed("The request failed.");
  }
}

}  // namespace ZVK::Platform

/*
 * Wraps one pipe client handle with blocking reads, whole-buffer writes and a wait for data.
 * Misuse and failed writes throw plain text, while a failed read returns -1 and a failed wait
 * returns false. The system's error code is kept in lastError_ for the caller, and each successful
 * read also notes whether the pipe was left empty.
 */
#include "client/transport/named_pipe_stream.h"

namespace ZVK::Platform {

NamedPipeStream::NamedPipeStream(std::string path) { Open(path); }

NamedPipeStream::NamedPipeStream(std::unique_ptr<Os::PipeClient> opened)
    : handle_(std::move(opened)), access_(handle_ ? kAccessRead | kAccessWrite : 0) {}

void NamedPipeStream::Open(const std::string& path) {
  std::uint32_t error = 0;
  auto client = Os::PipeClient::Open(path, &error);
  if (!client) {
    // This throws a std::string, whereas the fixed messages are thrown as const char*, so a
    // handler for one type does not catch the other.
    throw "NamedPipeStream.Open failed, win32 error code " + std::to_string(error) +
        ", pipename '" + path + "'";
  }
  handle_ = std::move(client);
  access_ = kAccessRead | kAccessWrite;
}

std::int32_t NamedPipeStream::Read(char* buffer) {
  if (buffer == nullptr) throw "The buffer to read cannot be null";
  if ((access_ & kAccessRead) == 0) throw "The stream does not support reading";
  if (!handle_) throw "The stream has already been closed";

  std::uint32_t count = 0;
  std::uint32_t error = 0;
  if (!handle_->Read(buffer, kReadSize, &count, &error)) {
    lastError_ = error;
    return -1;
  }
  std::uint32_t waiting = 0;
  // A failed query counts as drained too, so the caller does not take more data for granted.
  drained_ = !(handle_->BytesAvailable(&waiting) && waiting > 0);
  return static_cast<std::int32_t>(count);
}

void NamedPipeStream::Write(const char* buffer, std::int32_t count) {
  if (buffer == nullptr) throw "The buffer to write into cannot be null";
  if (count < 0) throw "Count " + std::to_string(count) + " cannot be negative";
  if ((access_ & kAccessWrite) == 0) throw "The stream does not support writing";
  if (!handle_) throw "The stream has already been closed";

  std::uint32_t written = 0;
  std::uint32_t error = 0;
  if (!handle_->Write(buffer, static_cast<std::uint32_t>(count), &written, &error)) {
    lastError_ = error;
    throw std::to_string(error) + " writing to the stream failed";
  }
  // A partial write counts as a failure, but leaves lastError_ as it was because the system
  // reported none.
  if (written < static_cast<std::uint32_t>(count)) throw "Unable to write entire buffer to stream";
}

bool NamedPipeStream::WaitForData(int timeoutMs) {
  if (!handle_) return false;
  std::uint32_t error = 0;
  if (handle_->WaitForData(timeoutMs, &error)) return true;
  lastError_ = error;
  return false;
}

std::uint32_t NamedPipeStream::waiting() {
  std::uint32_t available = 0;
  // Zero means either an empty pipe or a failed query, so it does not prove that the host is still
  // there.
  if (!handle_ || !handle_->BytesAvailable(&available)) return 0;
  return available;
}

bool NamedPipeStream::IsConnected() { return handle_ != nullptr && handle_->IsConnected(); }

void NamedPipeStream::Shutdown() {
  // The handle stays in place, so later calls still reach it and do not throw as closed.
  if (handle_) handle_->Shutdown();
}

}  // namespace ZVK::Platform

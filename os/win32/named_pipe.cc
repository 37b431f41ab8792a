// Win32 backend of the named pipes: the real named-pipe API.
//
// The client end is a synchronous handle, as the game's library expects. The
// server end uses overlapped I/O so that its waits can time out and be
// interrupted from another thread.
#include "os/named_pipe.h"

#include <windows.h>

#include "os/system_error_codes.h"
#include "os/win32/wide_text.h"

namespace ZVK::Os {
namespace {

void Store(std::uint32_t* out, std::uint32_t value) {
  if (out != nullptr) *out = value;
}

HANDLE AsHandle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

constexpr DWORD kPipeBufferSize = 64 * 1024;

}  // namespace

// ---------------------------------------------------------------- PipeClient

std::unique_ptr<PipeClient> PipeClient::Open(const std::string& fullPath, std::uint32_t* error) {
  const std::string prefix = kPipePathPrefix;
  if (fullPath.compare(0, prefix.size(), prefix) != 0 ||
      !IsAcceptablePipeName(fullPath.substr(prefix.size()))) {
    Store(error, kErrorInvalidName);
    return nullptr;
  }
  const std::wstring widePath = Win32::ToWide(fullPath, CP_ACP);
  // Identification-level impersonation only: the pipe's server may learn who
  // the game's user is, but cannot act as that user.
  HANDLE handle = CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Store(error, GetLastError());
    return nullptr;
  }
  return std::unique_ptr<PipeClient>(new PipeClient(reinterpret_cast<std::intptr_t>(handle)));
}

PipeClient::~PipeClient() { CloseHandle(AsHandle(native_)); }

bool PipeClient::Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                      std::uint32_t* error) {
  DWORD count = 0;
  if (!ReadFile(AsHandle(native_), buffer, size, &count, nullptr)) {
    Store(error, GetLastError());
    return false;
  }
  Store(bytesRead, count);
  return true;
}

bool PipeClient::BytesAvailable(std::uint32_t* available) {
  DWORD total = 0;
  if (!PeekNamedPipe(AsHandle(native_), nullptr, 0, nullptr, &total, nullptr)) return false;
  Store(available, total);
  return true;
}

bool PipeClient::Write(const void* buffer, std::uint32_t count, std::uint32_t* written,
                       std::uint32_t* error) {
  DWORD done = 0;
  if (!WriteFile(AsHandle(native_), buffer, count, &done, nullptr)) {
    Store(error, GetLastError());
    return false;
  }
  Store(written, done);
  return true;
}

// ---------------------------------------------------------------- PipeServer

struct PipeServer::State {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE ioEvent = nullptr;
  HANDLE interruptEvent = nullptr;
  bool connected = false;

  ~State() {
    if (pipe != INVALID_HANDLE_VALUE) {
      if (connected) DisconnectNamedPipe(pipe);
      CloseHandle(pipe);
    }
    if (ioEvent != nullptr) CloseHandle(ioEvent);
    if (interruptEvent != nullptr) CloseHandle(interruptEvent);
  }

  // Finishes the overlapped operation `overlapped`, whose start returned
  // ERROR_IO_PENDING, waiting up to `timeoutMs` or until Interrupt.
  bool Finish(OVERLAPPED* overlapped, int timeoutMs, DWORD* transferred, std::uint32_t* error) {
    HANDLE waits[2] = {ioEvent, interruptEvent};
    const DWORD rc =
        WaitForMultipleObjects(2, waits, FALSE, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
    if (rc != WAIT_OBJECT_0) {
      CancelIo(pipe);
      DWORD ignored;
      GetOverlappedResult(pipe, overlapped, &ignored, TRUE);
      Store(error, rc == WAIT_TIMEOUT ? kErrorWaitTimeout : kErrorOperationAborted);
      return false;
    }
    if (!GetOverlappedResult(pipe, overlapped, transferred, FALSE)) {
      Store(error, GetLastError());
      return false;
    }
    return true;
  }

  bool Interrupted() const { return WaitForSingleObject(interruptEvent, 0) == WAIT_OBJECT_0; }
};

PipeServer::PipeServer(std::string name, std::unique_ptr<State> state)
    : name_(std::move(name)), state_(std::move(state)) {}

PipeServer::~PipeServer() = default;

std::unique_ptr<PipeServer> PipeServer::Create(const std::string& name, std::uint32_t* error) {
  if (!IsAcceptablePipeName(name)) {
    Store(error, kErrorInvalidName);
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->ioEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state->interruptEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (state->ioEvent == nullptr || state->interruptEvent == nullptr) {
    Store(error, GetLastError());
    return nullptr;
  }
  const std::wstring widePath = Win32::ToWide(PipePathForName(name), CP_UTF8);
  state->pipe = CreateNamedPipeW(
      widePath.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      kPipeBufferSize, kPipeBufferSize, 0, nullptr);
  if (state->pipe == INVALID_HANDLE_VALUE) {
    Store(error, GetLastError());
    return nullptr;
  }
  return std::unique_ptr<PipeServer>(new PipeServer(name, std::move(state)));
}

bool PipeServer::WaitForClient(int timeoutMs, std::uint32_t* error) {
  State& s = *state_;
  if (s.connected) {
    Store(error, kErrorPipeBusy);
    return false;
  }
  if (s.Interrupted()) {
    Store(error, kErrorOperationAborted);
    return false;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = s.ioEvent;
  ResetEvent(s.ioEvent);
  if (!ConnectNamedPipe(s.pipe, &overlapped)) {
    const DWORD err = GetLastError();
    if (err == ERROR_IO_PENDING) {
      DWORD ignored;
      if (!s.Finish(&overlapped, timeoutMs, &ignored, error)) return false;
    } else if (err != ERROR_PIPE_CONNECTED) {
      Store(error, err);
      return false;
    }
  }
  s.connected = true;
  return true;
}

bool PipeServer::Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead, int timeoutMs,
                      std::uint32_t* error) {
  State& s = *state_;
  if (!s.connected) {
    Store(error, kErrorPipeNotConnected);
    return false;
  }
  if (s.Interrupted()) {
    Store(error, kErrorOperationAborted);
    return false;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = s.ioEvent;
  ResetEvent(s.ioEvent);
  DWORD count = 0;
  if (!ReadFile(s.pipe, buffer, size, &count, &overlapped)) {
    const DWORD err = GetLastError();
    if (err != ERROR_IO_PENDING) {
      Store(error, err);
      return false;
    }
    if (!s.Finish(&overlapped, timeoutMs, &count, error)) return false;
  } else if (!GetOverlappedResult(s.pipe, &overlapped, &count, FALSE)) {
    Store(error, GetLastError());
    return false;
  }
  Store(bytesRead, count);
  return true;
}

bool PipeServer::Write(const void* buffer, std::uint32_t count, std::uint32_t* error) {
  State& s = *state_;
  if (!s.connected) {
    Store(error, kErrorPipeNotConnected);
    return false;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = s.ioEvent;
  ResetEvent(s.ioEvent);
  DWORD done = 0;
  if (!WriteFile(s.pipe, buffer, count, &done, &overlapped)) {
    const DWORD err = GetLastError();
    if (err != ERROR_IO_PENDING) {
      Store(error, err);
      return false;
    }
    if (!s.Finish(&overlapped, -1, &done, error)) return false;
  } else if (!GetOverlappedResult(s.pipe, &overlapped, &done, FALSE)) {
    Store(error, GetLastError());
    return false;
  }
  if (done != count) {
    Store(error, kErrorNoData);
    return false;
  }
  return true;
}

void PipeServer::DisconnectClient() {
  State& s = *state_;
  if (!s.connected) return;
  DisconnectNamedPipe(s.pipe);
  s.connected = false;
}

void PipeServer::Interrupt() { SetEvent(state_->interruptEvent); }

}  // namespace ZVK::Os

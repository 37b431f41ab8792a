// Win32 backend of the named pipes: the real named-pipe API.
//
// Both ends use overlapped I/O, so that their waits can time out and be
// ended from another thread (the client's Shutdown, the servers' Interrupt);
// to their callers the calls block as synchronous ones would. Paths are
// UTF-8 above this layer and UTF-16 here: no code page takes part.
#include "os/named_pipe.h"

#include <windows.h>

#include "os/common/store.h"
#include "os/system_error_codes.h"
#include "os/unicode_text.h"
#include "os/win32/wide_text.h"

namespace ZVK::Os {
namespace {

constexpr DWORD kPipeBufferSize = 64 * 1024;

// "The entire pipe name string can be up to 256 characters long": the
// prefix and the name, in UTF-16 code units.
constexpr std::size_t kLongestPath = 256;

// Waits for the overlapped operation `overlapped` (signalled through
// `event`), up to `timeoutMs` or until `interruptEvent`. `cancelOnFailure`
// cancels it when the wait ends without it.
bool FinishIo(HANDLE pipe, OVERLAPPED* overlapped, HANDLE event, HANDLE interruptEvent,
              int timeoutMs, bool cancelOnFailure, DWORD* transferred, std::uint32_t* error) {
  HANDLE waits[2] = {event, interruptEvent};
  const DWORD rc =
      WaitForMultipleObjects(2, waits, FALSE, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
  if (rc != WAIT_OBJECT_0) {
    if (cancelOnFailure) {
      CancelIo(pipe);
      DWORD ignored;
      GetOverlappedResult(pipe, overlapped, &ignored, TRUE);
    }
    Store(error, rc == WAIT_TIMEOUT ? kErrorWaitTimeout : kErrorOperationAborted);
    return false;
  }
  if (!GetOverlappedResult(pipe, overlapped, transferred, FALSE)) {
    Store(error, GetLastError());
    return false;
  }
  return true;
}

// Completes a ReadFile or WriteFile on `overlapped` that returned `started`:
// a pending one is waited for (up to `timeoutMs`, or until `interruptEvent`)
// and cancelled when the wait ends without it. On success stores the bytes
// moved in *transferred. Must be the first call after the ReadFile or
// WriteFile, which leaves its error in GetLastError.
bool CompleteTransfer(HANDLE pipe, BOOL started, OVERLAPPED* overlapped, HANDLE interruptEvent,
                      int timeoutMs, DWORD* transferred, std::uint32_t* error) {
  if (!started) {
    const DWORD err = GetLastError();
    if (err != ERROR_IO_PENDING) {
      Store(error, err);
      return false;
    }
    return FinishIo(pipe, overlapped, overlapped->hEvent, interruptEvent, timeoutMs, true,
                    transferred, error);
  }
  if (!GetOverlappedResult(pipe, overlapped, transferred, FALSE)) {
    Store(error, GetLastError());
    return false;
  }
  return true;
}

// A new instance of the byte pipe at `widePath`; `first` makes the creation
// fail when another process holds the name. INVALID_HANDLE_VALUE on failure.
HANDLE CreateInstance(const std::wstring& widePath, DWORD instances, bool first,
                      std::uint32_t* error) {
  HANDLE pipe = CreateNamedPipeW(
      widePath.c_str(),
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, instances,
      kPipeBufferSize, kPipeBufferSize, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) Store(error, GetLastError());
  return pipe;
}

HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// A pipe handle opened for overlapped I/O. Each call still blocks until it
// is done, but waits on its own event together with the shutdown event, so
// that Shutdown from another thread ends it.
class WindowsPipeClient final : public PipeClient {
 public:
  WindowsPipeClient(HANDLE handle, HANDLE ioEvent, HANDLE shutdownEvent)
      : handle_(handle), ioEvent_(ioEvent), shutdownEvent_(shutdownEvent) {}
  ~WindowsPipeClient() override {
    CloseHandle(handle_);
    CloseHandle(ioEvent_);
    CloseHandle(shutdownEvent_);
  }

  bool Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
            std::uint32_t* error) override {
    OVERLAPPED overlapped = Begin();
    DWORD count = 0;
    if (ShutDown(error)) return false;
    if (!ReadFile(handle_, buffer, size, nullptr, &overlapped) && !Pending(error)) return false;
    if (!Finish(&overlapped, &count, error)) return false;
    Store(bytesRead, count);
    return true;
  }

  bool BytesAvailable(std::uint32_t* available) override {
    DWORD total = 0;
    if (!PeekNamedPipe(handle_, nullptr, 0, nullptr, &total, nullptr)) return false;
    Store(available, total);
    return true;
  }

  bool Write(const void* buffer, std::uint32_t count, std::uint32_t* written,
             std::uint32_t* error) override {
    OVERLAPPED overlapped = Begin();
    DWORD done = 0;
    if (ShutDown(error)) return false;
    if (!WriteFile(handle_, buffer, count, nullptr, &overlapped) && !Pending(error)) return false;
    if (!Finish(&overlapped, &done, error)) return false;
    Store(written, done);
    return true;
  }

  // A byte pipe has no event for "data arrived" that does not take the data,
  // so this looks with PeekNamedPipe every millisecond (waiting on the
  // shutdown event in between). Only exchanges with a time-out call it.
  bool WaitForData(int timeoutMs, std::uint32_t* error) override {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
      if (ShutDown(error)) return false;
      DWORD total = 0;
      // A failed look means the pipe ended: the Read that follows fails.
      if (!PeekNamedPipe(handle_, nullptr, 0, nullptr, &total, nullptr) || total > 0) return true;
      DWORD wait = 1;
      if (timeoutMs >= 0) {
        const ULONGLONG passed = GetTickCount64() - start;
        if (passed >= static_cast<ULONGLONG>(timeoutMs)) {
          Store(error, kErrorWaitTimeout);
          return false;
        }
      }
      WaitForSingleObject(shutdownEvent_, wait);
    }
  }

  void Shutdown() override { SetEvent(shutdownEvent_); }

  // A look that takes nothing: it fails once the server closed its end.
  bool IsConnected() override {
    if (WaitForSingleObject(shutdownEvent_, 0) == WAIT_OBJECT_0) return false;
    DWORD total = 0;
    return PeekNamedPipe(handle_, nullptr, 0, nullptr, &total, nullptr) != FALSE;
  }

 private:
  OVERLAPPED Begin() {
    OVERLAPPED overlapped{};
    overlapped.hEvent = ioEvent_;
    ResetEvent(ioEvent_);
    return overlapped;
  }

  // True (and kErrorOperationAborted) once Shutdown ran.
  bool ShutDown(std::uint32_t* error) {
    if (WaitForSingleObject(shutdownEvent_, 0) != WAIT_OBJECT_0) return false;
    Store(error, kErrorOperationAborted);
    return true;
  }

  // After a ReadFile or WriteFile that returned FALSE: true when it went on
  // in the background.
  static bool Pending(std::uint32_t* error) {
    const DWORD err = GetLastError();
    if (err == ERROR_IO_PENDING) return true;
    Store(error, err);
    return false;
  }

  // Waits for the operation or for Shutdown, which cancels it.
  bool Finish(OVERLAPPED* overlapped, DWORD* transferred, std::uint32_t* error) {
    HANDLE waits[2] = {ioEvent_, shutdownEvent_};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
      CancelIoEx(handle_, overlapped);
      DWORD ignored;
      GetOverlappedResult(handle_, overlapped, &ignored, TRUE);
      Store(error, kErrorOperationAborted);
      return false;
    }
    if (!GetOverlappedResult(handle_, overlapped, transferred, FALSE)) {
      Store(error, GetLastError());
      return false;
    }
    return true;
  }

  HANDLE handle_;
  HANDLE ioEvent_;
  HANDLE shutdownEvent_;
};

}  // namespace

// ---------------------------------------------------------------- PipeClient

PipeNameLength MeasurePipeName(const std::string& name) {
  return {Utf16FromUtf8(name).size(), kLongestPath - (sizeof(kPipePathPrefix) - 1),
          "UTF-16 code units"};
}

std::unique_ptr<PipeClient> PipeClient::Open(const std::string& fullPath, std::uint32_t* error) {
  if (!IsAcceptablePipePath(fullPath)) {
    Store(error, kErrorInvalidName);
    return nullptr;
  }
  if (!MeasurePipeName(fullPath.substr(sizeof(kPipePathPrefix) - 1)).fits()) {
    Store(error, kErrorFilenameTooLong);
    return nullptr;
  }
  const std::wstring widePath = Win32::WideFromUtf8(fullPath);
  // Identification-level impersonation only: the pipe's server may learn who
  // the game's user is, but cannot act as that user.
  HANDLE handle =
      CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Store(error, GetLastError());
    return nullptr;
  }
  HANDLE ioEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE shutdownEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ioEvent == nullptr || shutdownEvent == nullptr) {
    Store(error, GetLastError());
    for (HANDLE h : {handle, ioEvent, shutdownEvent}) {
      if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    return nullptr;
  }
  return std::make_unique<WindowsPipeClient>(handle, ioEvent, shutdownEvent);
}

// ---------------------------------------------------------------- PipeServer

struct PipeServer::State {
  std::wstring widePath;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE connectEvent = nullptr;
  HANDLE ioEvent = nullptr;
  HANDLE interruptEvent = nullptr;
  OVERLAPPED connectOverlapped{};
  bool listening = false;  // a ConnectNamedPipe is pending
  bool connected = false;
  // False while a client that connected during Listen has not been handed
  // to a WaitForClient yet (it may arrive the moment the pipe listens again).
  bool handedOut = false;

  ~State() {
    // Closing without DisconnectNamedPipe: the client's next read fails with
    // ERROR_BROKEN_PIPE, as for any host that exits.
    if (pipe != INVALID_HANDLE_VALUE) {
      if (listening) {
        CancelIo(pipe);
        DWORD ignored;
        GetOverlappedResult(pipe, &connectOverlapped, &ignored, TRUE);
      }
      CloseHandle(pipe);
    }
    for (HANDLE event : {connectEvent, ioEvent, interruptEvent}) {
      if (event != nullptr) CloseHandle(event);
    }
  }

  // Creates the pipe's one instance. The first-instance flag makes the
  // creation fail when another process holds the name meanwhile.
  bool CreateInstance(std::uint32_t* error) {
    pipe = Os::CreateInstance(widePath, 1, true, error);
    return pipe != INVALID_HANDLE_VALUE;
  }

  // Issues the connect that reports the next client (or the one that has
  // opened the instance already).
  bool Listen(std::uint32_t* error) {
    if (pipe == INVALID_HANDLE_VALUE && !CreateInstance(error)) return false;
    connectOverlapped = OVERLAPPED{};
    connectOverlapped.hEvent = connectEvent;
    ResetEvent(connectEvent);
    if (ConnectNamedPipe(pipe, &connectOverlapped)) {
      connected = true;
      return true;
    }
    const DWORD err = GetLastError();
    if (err == ERROR_IO_PENDING) {
      listening = true;
      return true;
    }
    if (err == ERROR_PIPE_CONNECTED) {
      connected = true;
      return true;
    }
    Store(error, err);
    return false;
  }

  // Waits for `overlapped` through `event`, up to `timeoutMs` or until
  // Interrupt (FinishIo).
  bool Finish(OVERLAPPED* overlapped, HANDLE event, int timeoutMs, bool cancelOnFailure,
              DWORD* transferred, std::uint32_t* error) {
    return FinishIo(pipe, overlapped, event, interruptEvent, timeoutMs, cancelOnFailure,
                    transferred, error);
  }

  // The overlapped structure of the next read or write, on the I/O event.
  OVERLAPPED StartTransfer() {
    OVERLAPPED overlapped{};
    overlapped.hEvent = ioEvent;
    ResetEvent(ioEvent);
    return overlapped;
  }

  // Completes a ReadFile or WriteFile (Os::CompleteTransfer).
  bool CompleteTransfer(BOOL started, OVERLAPPED* overlapped, int timeoutMs, DWORD* transferred,
                        std::uint32_t* error) {
    return Os::CompleteTransfer(pipe, started, overlapped, interruptEvent, timeoutMs, transferred,
                                error);
  }

  bool Interrupted() const { return WaitForSingleObject(interruptEvent, 0) == WAIT_OBJECT_0; }
};

PipeServer::PipeServer(std::string name, std::unique_ptr<State> state)
    : name_(std::move(name)), state_(std::move(state)) {}

PipeServer::~PipeServer() = default;

std::unique_ptr<PipeServer> PipeServer::Create(const std::string& name, std::uint32_t* error) {
  if (!CheckServablePipeName(name, error)) return nullptr;
  auto state = std::make_unique<State>();
  state->connectEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state->ioEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state->interruptEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (state->connectEvent == nullptr || state->ioEvent == nullptr ||
      state->interruptEvent == nullptr) {
    Store(error, GetLastError());
    return nullptr;
  }
  state->widePath = Win32::WideFromUtf8(PipePathForName(name));
  // Clients can open a new instance at once; WaitForClient takes them.
  if (!state->CreateInstance(error)) return nullptr;
  return std::unique_ptr<PipeServer>(new PipeServer(name, std::move(state)));
}

bool PipeServer::WaitForClient(int timeoutMs, std::uint32_t* error) {
  State& s = *state_;
  if (s.connected) {
    if (!s.handedOut) {
      s.handedOut = true;
      return true;
    }
    Store(error, kErrorPipeBusy);
    return false;
  }
  if (s.Interrupted()) {
    Store(error, kErrorOperationAborted);
    return false;
  }
  // The connect is issued by the thread that waits for it: Windows cancels
  // the pending I/O of a thread when that thread ends, so a connect issued
  // by a thread that has ended since (the one that created the pipe or
  // dropped the last client) would never complete. A new instance takes a
  // client before any connect is issued, and the connect then reports it.
  for (;;) {
    if (!s.listening && !s.Listen(error)) return false;
    if (s.connected) break;  // the client came before the connect
    DWORD ignored;
    std::uint32_t failure = 0;
    if (s.Finish(&s.connectOverlapped, s.connectEvent, timeoutMs, false, &ignored, &failure)) {
      s.listening = false;
      break;
    }
    // A timeout leaves the connect pending, so the pipe stays open to
    // clients; so does an Interrupt, after which nothing waits again.
    if (failure == kErrorWaitTimeout || s.Interrupted()) {
      Store(error, failure);
      return false;
    }
    s.listening = false;
    // Cancelled because the thread that issued it ended: issue it again.
    if (failure == kErrorOperationAborted) continue;
    Store(error, failure);
    return false;
  }
  s.connected = true;
  s.handedOut = true;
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
  OVERLAPPED overlapped = s.StartTransfer();
  DWORD count = 0;
  const BOOL started = ReadFile(s.pipe, buffer, size, &count, &overlapped);
  if (!s.CompleteTransfer(started, &overlapped, timeoutMs, &count, error)) return false;
  Store(bytesRead, count);
  return true;
}

bool PipeServer::Write(const void* buffer, std::uint32_t count, std::uint32_t* error) {
  State& s = *state_;
  if (!s.connected) {
    Store(error, kErrorPipeNotConnected);
    return false;
  }
  OVERLAPPED overlapped = s.StartTransfer();
  DWORD done = 0;
  const BOOL started = WriteFile(s.pipe, buffer, count, &done, &overlapped);
  if (!s.CompleteTransfer(started, &overlapped, -1, &done, error)) return false;
  if (done != count) {
    Store(error, kErrorNoData);
    return false;
  }
  return true;
}

void PipeServer::DisconnectClient() {
  State& s = *state_;
  if (!s.connected) return;
  // The instance is closed and made anew rather than disconnected and
  // reused: a client that reopened the pipe in the moment between
  // DisconnectNamedPipe and the next ConnectNamedPipe was seen (under Wine)
  // to get a working handle whose connection the server never learned of.
  // Now such a client finds no pipe and tries again. Closing drops unread
  // bytes as DisconnectNamedPipe does.
  CloseHandle(s.pipe);
  s.pipe = INVALID_HANDLE_VALUE;
  s.connected = false;
  s.handedOut = false;
  s.listening = false;
  // Ready for the next client at once; a failure shows at WaitForClient.
  std::uint32_t ignored;
  s.CreateInstance(&ignored);
}

void PipeServer::Interrupt() { SetEvent(state_->interruptEvent); }

// -------------------------------------------------------------- PipeListener

// Several instances listen at once, so that a client that opens the pipe
// the moment another one took an instance still finds a free one (with a
// single spare it would find the pipe busy until the server made the next).
constexpr int kSpareInstances = 4;

struct PipeListener::State {
  // One listening instance and its connect.
  struct Spare {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    bool pending = false;    // a connect is issued and not completed
    bool connected = false;  // a client is there, not yet handed out
  };

  std::wstring widePath;
  Spare spares[kSpareInstances];
  HANDLE interruptEvent = nullptr;

  ~State() {
    for (Spare& spare : spares) {
      if (spare.pipe != INVALID_HANDLE_VALUE) {
        if (spare.pending) {
          CancelIoEx(spare.pipe, &spare.overlapped);
          DWORD ignored;
          GetOverlappedResult(spare.pipe, &spare.overlapped, &ignored, TRUE);
        }
        CloseHandle(spare.pipe);
      }
      if (spare.event != nullptr) CloseHandle(spare.event);
    }
    if (interruptEvent != nullptr) CloseHandle(interruptEvent);
  }

  // Makes every spare listen: creates the instances that are missing (the
  // pipe's first instance is Create's) and issues their connects. A client may open an instance as
  // soon as it exists; the connect reports it.
  bool Listen(std::uint32_t* error) {
    for (Spare& spare : spares) {
      if (spare.pipe == INVALID_HANDLE_VALUE) {
        spare.pipe = CreateInstance(widePath, PIPE_UNLIMITED_INSTANCES, false, error);
        if (spare.pipe == INVALID_HANDLE_VALUE) return false;
      }
      if (spare.pending || spare.connected) continue;
      spare.overlapped = OVERLAPPED{};
      spare.overlapped.hEvent = spare.event;
      ResetEvent(spare.event);
      if (ConnectNamedPipe(spare.pipe, &spare.overlapped)) {
        spare.connected = true;
        continue;
      }
      const DWORD err = GetLastError();
      if (err == ERROR_PIPE_CONNECTED) {
        spare.connected = true;
      } else if (err == ERROR_IO_PENDING) {
        spare.pending = true;
      } else {
        // A client that came and went before the connect: a new instance.
        CloseHandle(spare.pipe);
        spare.pipe = INVALID_HANDLE_VALUE;
      }
    }
    return true;
  }

  // Notes the connects that completed. A connect that was cancelled because
  // the thread that issued it ended is issued again by the next Listen.
  void Collect() {
    for (Spare& spare : spares) {
      if (!spare.pending || WaitForSingleObject(spare.event, 0) != WAIT_OBJECT_0) continue;
      spare.pending = false;
      DWORD ignored = 0;
      if (GetOverlappedResult(spare.pipe, &spare.overlapped, &ignored, FALSE)) {
        spare.connected = true;
      } else if (GetLastError() != ERROR_OPERATION_ABORTED) {
        CloseHandle(spare.pipe);
        spare.pipe = INVALID_HANDLE_VALUE;
      }
    }
  }

  Spare* Connected() {
    for (Spare& spare : spares) {
      if (spare.connected) return &spare;
    }
    return nullptr;
  }
};

struct PipeServerConnection::State {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE ioEvent = nullptr;
  HANDLE interruptEvent = nullptr;

  ~State() {
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    for (HANDLE event : {ioEvent, interruptEvent}) {
      if (event != nullptr) CloseHandle(event);
    }
  }

  OVERLAPPED StartTransfer() {
    OVERLAPPED overlapped{};
    overlapped.hEvent = ioEvent;
    ResetEvent(ioEvent);
    return overlapped;
  }
};

PipeListener::PipeListener(std::string name, std::unique_ptr<State> state)
    : name_(std::move(name)), state_(std::move(state)) {}

PipeListener::~PipeListener() = default;

std::unique_ptr<PipeListener> PipeListener::Create(const std::string& name, std::uint32_t* error) {
  if (!CheckServablePipeName(name, error)) return nullptr;
  auto state = std::make_unique<State>();
  state->interruptEvent = NewEvent();
  if (state->interruptEvent == nullptr) {
    Store(error, GetLastError());
    return nullptr;
  }
  for (State::Spare& spare : state->spares) {
    spare.event = NewEvent();
    if (spare.event == nullptr) {
      Store(error, GetLastError());
      return nullptr;
    }
  }
  state->widePath = Win32::WideFromUtf8(PipePathForName(name));
  // The instances exist from here on, so clients can open the pipe at once;
  // their connects are issued by the thread that accepts (see Accept).
  bool first = true;
  for (State::Spare& spare : state->spares) {
    spare.pipe = CreateInstance(state->widePath, PIPE_UNLIMITED_INSTANCES, first, error);
    first = false;
    if (spare.pipe == INVALID_HANDLE_VALUE) return nullptr;
  }
  return std::unique_ptr<PipeListener>(new PipeListener(name, std::move(state)));
}

std::unique_ptr<PipeServerConnection> PipeListener::Accept(int timeoutMs, std::uint32_t* error) {
  State& s = *state_;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (WaitForSingleObject(s.interruptEvent, 0) == WAIT_OBJECT_0) {
      Store(error, kErrorOperationAborted);
      return nullptr;
    }
    // Connects are issued by the thread that waits for them: Windows
    // cancels the pending I/O of a thread when that thread ends.
    if (!s.Listen(error)) return nullptr;
    s.Collect();
    if (State::Spare* spare = s.Connected()) {
      auto connection = std::make_unique<PipeServerConnection::State>();
      connection->pipe = spare->pipe;
      connection->ioEvent = NewEvent();
      connection->interruptEvent = NewEvent();
      spare->pipe = INVALID_HANDLE_VALUE;
      spare->connected = false;
      // The other spares stay ready meanwhile; this one is made anew.
      std::uint32_t ignored = 0;
      s.Listen(&ignored);
      if (connection->ioEvent == nullptr || connection->interruptEvent == nullptr) {
        Store(error, GetLastError());
        return nullptr;
      }
      return std::make_unique<PipeServerConnection>(std::move(connection));
    }
    HANDLE waits[kSpareInstances + 1];
    DWORD count = 0;
    for (State::Spare& spare : s.spares) {
      if (spare.pending) waits[count++] = spare.event;
    }
    waits[count++] = s.interruptEvent;
    DWORD wait = INFINITE;
    if (timeoutMs >= 0) {
      const ULONGLONG passed = GetTickCount64() - start;
      if (passed >= static_cast<ULONGLONG>(timeoutMs)) {
        Store(error, kErrorWaitTimeout);
        return nullptr;
      }
      wait = static_cast<DWORD>(static_cast<ULONGLONG>(timeoutMs) - passed);
    }
    if (WaitForMultipleObjects(count, waits, FALSE, wait) == WAIT_TIMEOUT) {
      Store(error, kErrorWaitTimeout);
      return nullptr;
    }
  }
}

void PipeListener::Interrupt() { SetEvent(state_->interruptEvent); }

PipeServerConnection::PipeServerConnection(std::unique_ptr<State> state)
    : state_(std::move(state)) {}

PipeServerConnection::~PipeServerConnection() = default;

bool PipeServerConnection::Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                                int timeoutMs, std::uint32_t* error) {
  State& s = *state_;
  if (WaitForSingleObject(s.interruptEvent, 0) == WAIT_OBJECT_0) {
    Store(error, kErrorOperationAborted);
    return false;
  }
  OVERLAPPED overlapped = s.StartTransfer();
  DWORD count = 0;
  const BOOL started = ReadFile(s.pipe, buffer, size, &count, &overlapped);
  if (!CompleteTransfer(s.pipe, started, &overlapped, s.interruptEvent, timeoutMs, &count, error)) {
    return false;
  }
  Store(bytesRead, count);
  return true;
}

bool PipeServerConnection::Write(const void* buffer, std::uint32_t count, std::uint32_t* error) {
  State& s = *state_;
  OVERLAPPED overlapped = s.StartTransfer();
  DWORD done = 0;
  const BOOL started = WriteFile(s.pipe, buffer, count, &done, &overlapped);
  if (!CompleteTransfer(s.pipe, started, &overlapped, s.interruptEvent, -1, &done, error)) {
    return false;
  }
  if (done != count) {
    Store(error, kErrorNoData);
    return false;
  }
  return true;
}

void PipeServerConnection::Interrupt() { SetEvent(state_->interruptEvent); }

}  // namespace ZVK::Os

// Named pipes: the client end that the game's library opens, and two server
// ends for platform hosts, tests and tools: a single-instance one and one
// that keeps a spare instance ready for every further client.
//
// Names and paths. A pipe is known by its name NAME; its full path is
// "\\.\pipe\NAME". Names and paths are UTF-8 on both ends and on every
// platform. On Windows the path is converted to UTF-16 (no code page takes
// part) for the real named-pipe namespace. On Linux the pipe is the abstract
// Unix-domain stream socket whose address is one NUL byte followed by the
// UTF-8 of the full path (no terminating NUL), so a launcher written in any
// language can serve it. Any name therefore means the same pipe on every
// system and code page. A name that is empty or holds '\' or '/' is refused
// everywhere (kErrorInvalidName): on Windows path normalisation could turn
// "\\.\pipe\..\x" into the path of another device. A name longer than the
// system accepts (MeasurePipeName) is refused with kErrorFilenameTooLong,
// never cut short.
//
// Peers. On Linux both ends compare the peer's user id with their own and
// refuse a peer of another user (kErrorAccessDenied). On Windows the client
// opens the pipe with identification-level impersonation only, so the server
// cannot act as the game's user.
//
// Errors are Windows system error codes (system_error_codes.h) on every
// platform. No backend ever raises SIGPIPE: a write to a closed pipe fails with
// an error code.
//
// Thread rule: one object may be used from several threads only one call at
// a time. The Interrupt methods, PipeClient::Shutdown and
// PipeClient::IsConnected are the exceptions: they may be called from any
// thread at any time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ZVK::Os {

// The prefix of every full pipe path: two backslashes, '.', a backslash,
// "pipe" and a backslash (nine characters).
inline constexpr char kPipePathPrefix[] = "\\\\.\\pipe\\";

// True when `name` may be served or opened: not empty, no '\' and no '/'.
bool IsAcceptablePipeName(const std::string& name);

// The full path of the pipe called `name`.
std::string PipePathForName(const std::string& name);

// True when `fullPath` is kPipePathPrefix followed by an acceptable name:
// the only paths that PipeClient::Open will open.
bool IsAcceptablePipePath(const std::string& fullPath);

// A pipe name's length and the longest that this system accepts, both in the
// system's own unit: on Linux bytes of UTF-8 (the abstract address holds 107
// bytes after its NUL, of which the prefix takes 9, so 98), on Windows
// UTF-16 code units (a pipe path holds 256 characters, so 247).
struct PipeNameLength {
  std::size_t length;
  std::size_t longest;
  const char* unit;  // "bytes" or "UTF-16 code units"
  bool fits() const { return length <= longest; }
};
PipeNameLength MeasurePipeName(const std::string& name);

// True when a server may be made for `name`: it is acceptable and fits.
// Otherwise *error, when given, receives kErrorInvalidName or
// kErrorFilenameTooLong.
bool CheckServablePipeName(const std::string& name, std::uint32_t* error);

// The client end of a pipe, opened for reading and writing, in byte mode,
// with blocking calls that Shutdown can end. Closes its handle when destroyed. The methods are
// virtual so that tests can stand in for a pipe with scripted behaviour.
class PipeClient {
 public:
  // Opens the existing pipe at `fullPath` without waiting for a free
  // instance: a missing pipe fails with kErrorFileNotFound, a busy one with
  // kErrorPipeBusy (on Linux a busy single-instance pipe may look missing).
  // A path that is not the prefix followed by an acceptable name fails with
  // kErrorInvalidName, a name that is too long with kErrorFilenameTooLong. On
  // failure returns null and stores the code in *error. On Windows the UTF-8
  // path is converted to UTF-16 and opened with GENERIC_READ | GENERIC_WRITE,
  // no sharing, OPEN_EXISTING.
  static std::unique_ptr<PipeClient> Open(const std::string& fullPath, std::uint32_t* error);

  virtual ~PipeClient() = default;
  PipeClient(const PipeClient&) = delete;
  PipeClient& operator=(const PipeClient&) = delete;

  // One blocking read of at most `size` bytes. Returns when at least one byte
  // arrived (Windows may also complete with 0 bytes) or the pipe failed; a
  // pipe that the other side closed fails with kErrorBrokenPipe.
  // On success stores the count in *bytesRead.
  virtual bool Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                    std::uint32_t* error) = 0;

  // How many bytes wait in the pipe right now, without reading them.
  virtual bool BytesAvailable(std::uint32_t* available) = 0;

  // One write of `count` bytes (0 allowed). On success stores the number of
  // bytes written in *written.
  virtual bool Write(const void* buffer, std::uint32_t count, std::uint32_t* written,
                     std::uint32_t* error) = 0;

  // Waits until bytes wait in the pipe or the pipe ended or failed (a Read
  // then returns at once), up to `timeoutMs` (negative: no limit). False
  // with kErrorWaitTimeout when the time ran out, kErrorOperationAborted
  // after Shutdown. The default, for stand-ins, reports data at once.
  virtual bool WaitForData(int timeoutMs, std::uint32_t* error);

  // Ends the connection; any thread, at any time, also while another thread
  // waits in Read, Write or WaitForData: that call and every later one fail
  // at once. The handle itself is closed by the destructor. The default,
  // for stand-ins, does nothing.
  virtual void Shutdown();

  // True while the connection works as far as can be told without reading:
  // the other end has not closed it and Shutdown has not run (bytes waiting
  // count as working). Any thread, at any time, also while another thread
  // waits in Read. The default, for stand-ins, is true.
  virtual bool IsConnected();

 protected:
  PipeClient() = default;
};

class PipeServerConnection;

// The server end of a single-instance byte pipe. It serves one client at a
// time: while that client is connected a second client's open fails at once.
class PipeServer {
 public:
  // Creates the pipe called `name` (without the prefix). Fails with
  // kErrorInvalidName for a refused name and kErrorAlreadyExists (or
  // kErrorAccessDenied) when a server of that name already runs.
  static std::unique_ptr<PipeServer> Create(const std::string& name, std::uint32_t* error);

  ~PipeServer();
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  const std::string& name() const { return name_; }

  // Waits up to `timeoutMs` (negative: no limit) for the next client and
  // checks it. Fails with kErrorWaitTimeout, kErrorOperationAborted after
  // Interrupt, or kErrorAccessDenied for a peer of another user (that peer
  // is dropped; the server stays ready for the next one).
  bool WaitForClient(int timeoutMs, std::uint32_t* error);

  // Reads at most `size` bytes from the connected client, waiting up to
  // `timeoutMs` (negative: no limit) for the first one. A client that went
  // away fails with kErrorBrokenPipe.
  bool Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead, int timeoutMs,
            std::uint32_t* error);

  // Writes all `count` bytes to the connected client in one write.
  bool Write(const void* buffer, std::uint32_t count, std::uint32_t* error);

  // Ends the connection with the current client, if any; the pipe then
  // accepts the next client.
  void DisconnectClient();

  // Makes a wait of another thread in WaitForClient or Read fail with
  // kErrorOperationAborted, now and for every later call. Any thread.
  void Interrupt();

 private:
  struct State;
  PipeServer(std::string name, std::unique_ptr<State> state);
  std::string name_;
  std::unique_ptr<State> state_;
};

// The server end of a pipe with many instances, as launchers that keep a
// spare instance ready serve it: while clients are connected, another one
// can open the pipe at once and gets a connection of its own. Each client is
// a PipeServerConnection.
//
// Thread rule: one thread calls Accept; Interrupt may be called from any
// thread at any time. The connections are independent of the listener and
// of each other (one thread each).
class PipeListener {
 public:
  // Serves the pipe called `name`. Fails as PipeServer::Create does.
  static std::unique_ptr<PipeListener> Create(const std::string& name, std::uint32_t* error);

  ~PipeListener();
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  const std::string& name() const { return name_; }

  // Waits up to `timeoutMs` (negative: no limit) for the next client and
  // returns its connection; null with kErrorWaitTimeout,
  // kErrorOperationAborted after Interrupt, or kErrorAccessDenied for a peer
  // of another user (dropped; the pipe stays served).
  std::unique_ptr<PipeServerConnection> Accept(int timeoutMs, std::uint32_t* error);

  // Makes a wait in Accept fail with kErrorOperationAborted, now and for
  // every later call. Any thread.
  void Interrupt();

 private:
  struct State;
  PipeListener(std::string name, std::unique_ptr<State> state);
  std::string name_;
  std::unique_ptr<State> state_;
};

// One client of a PipeListener. Destroying it ends that client's connection.
class PipeServerConnection {
 public:
  struct State;
  explicit PipeServerConnection(std::unique_ptr<State> state);
  ~PipeServerConnection();
  PipeServerConnection(const PipeServerConnection&) = delete;
  PipeServerConnection& operator=(const PipeServerConnection&) = delete;

  // As PipeServer::Read and PipeServer::Write for this client.
  bool Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead, int timeoutMs,
            std::uint32_t* error);
  bool Write(const void* buffer, std::uint32_t count, std::uint32_t* error);

  // Makes a wait in Read fail with kErrorOperationAborted, now and for every
  // later call. Any thread.
  void Interrupt();

 private:
  std::unique_ptr<State> state_;
};

}  // namespace ZVK::Os

// POSIX backend of the named pipes: abstract Unix-domain stream sockets.
//
// The pipe "\\.\pipe\NAME" is the abstract socket address made of one NUL
// byte followed by the UTF-8 bytes of that full path. A single instance is
// modelled by the server closing its listening socket while it has a client,
// so that a second client's connect is refused at once (it looks like a
// missing pipe); many instances by a listening socket that stays open.
#include "os/named_pipe.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "os/common/store.h"
#include "os/posix/posix_error.h"
#include "os/system_error_codes.h"

namespace ZVK::Os {
namespace {

constexpr int kNoDescriptor = -1;

// The abstract address: sun_path holds the NUL and then the path.
constexpr std::size_t kLongestPath = sizeof(sockaddr_un::sun_path) - 1;

// Fills `address` with the abstract address of `fullPath`; returns its length
// or 0 when the path does not fit.
socklen_t AbstractAddress(const std::string& fullPath, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  if (fullPath.size() > kLongestPath) return 0;
  address->sun_path[0] = '\0';
  std::memcpy(address->sun_path + 1, fullPath.data(), fullPath.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + fullPath.size());
}

// True when the process at the other end of `fd` runs as our user.
bool PeerIsSameUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == geteuid();
}

void CloseDescriptor(int& fd) {
  if (fd != kNoDescriptor) {
    ::close(fd);
    fd = kNoDescriptor;
  }
}

// Reads once, retrying on signals; end of stream is a broken pipe.
bool ReadOnce(int fd, void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
              std::uint32_t* error) {
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, size, 0);
    if (n > 0 || (n == 0 && size == 0)) {
      Store(bytesRead, static_cast<std::uint32_t>(n));
      return true;
    }
    if (n == 0) {
      Store(error, kErrorBrokenPipe);
      return false;
    }
    if (errno == EINTR) continue;
    Store(error, Posix::WindowsCodeFromErrno(errno));
    return false;
  }
}

// Writes all bytes, as a synchronous Windows pipe write does. MSG_NOSIGNAL
// keeps a closed peer from raising SIGPIPE in the game's process.
bool WriteAll(int fd, const void* buffer, std::uint32_t count, std::uint32_t* written,
              std::uint32_t* error) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::send(fd, bytes + done, count - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      Store(written, done);
      Store(error, Posix::WindowsCodeFromErrno(errno));
      return false;
    }
    done += static_cast<std::uint32_t>(n);
  }
  Store(written, done);
  return true;
}

// A connected abstract socket.
class PosixPipeClient final : public PipeClient {
 public:
  explicit PosixPipeClient(int fd) : fd_(fd) {}
  ~PosixPipeClient() override { CloseDescriptor(fd_); }

  bool Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
            std::uint32_t* error) override {
    return ReadOnce(fd_, buffer, size, bytesRead, error);
  }

  bool BytesAvailable(std::uint32_t* available) override {
    int count = 0;
    if (::ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return false;
    Store(available, static_cast<std::uint32_t>(count));
    return true;
  }

  bool Write(const void* buffer, std::uint32_t count, std::uint32_t* written,
             std::uint32_t* error) override {
    return WriteAll(fd_, buffer, count, written, error);
  }

  bool WaitForData(int timeoutMs, std::uint32_t* error) override {
    pollfd entry{fd_, POLLIN, 0};
    for (;;) {
      const int ready = ::poll(&entry, 1, timeoutMs < 0 ? -1 : timeoutMs);
      // After Shutdown the socket reads as ended; report why.
      if (shutDown_.load()) {
        Store(error, kErrorOperationAborted);
        return false;
      }
      if (ready > 0) return true;  // bytes, the end of the stream, or an error
      if (ready == 0) {
        Store(error, kErrorWaitTimeout);
        return false;
      }
      if (errno == EINTR) continue;
      Store(error, Posix::WindowsCodeFromErrno(errno));
      return false;
    }
  }

  // shutdown() ends a recv, send or poll that another thread is waiting in,
  // while the descriptor stays open (and cannot be reused) until the
  // destructor closes it.
  void Shutdown() override {
    shutDown_.store(true);
    ::shutdown(fd_, SHUT_RDWR);
  }

  // A peek that does not wait: the end of the stream reads as 0 bytes, an
  // open stream with nothing waiting as EAGAIN. It takes nothing from the
  // stream, so a Read that another thread waits in is not disturbed.
  bool IsConnected() override {
    if (shutDown_.load()) return false;
    char byte;
    for (;;) {
      const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n > 0) return true;
      if (n == 0) return false;
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }

 private:
  int fd_;
  std::atomic<bool> shutDown_{false};
};

}  // namespace

// ---------------------------------------------------------------- PipeClient

PipeNameLength MeasurePipeName(const std::string& name) {
  return {name.size(), kLongestPath - (sizeof(kPipePathPrefix) - 1), "bytes"};
}

std::unique_ptr<PipeClient> PipeClient::Open(const std::string& fullPath, std::uint32_t* error) {
  if (!IsAcceptablePipePath(fullPath)) {
    Store(error, kErrorInvalidName);
    return nullptr;
  }
  sockaddr_un address;
  const socklen_t length = AbstractAddress(fullPath, &address);
  if (length == 0) {
    Store(error, kErrorFilenameTooLong);
    return nullptr;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Store(error, Posix::WindowsCodeFromErrno(errno));
    return nullptr;
  }
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    CloseDescriptor(fd);
    Store(error, Posix::WindowsCodeFromErrno(err));
    return nullptr;
  }
  if (!PeerIsSameUser(fd)) {
    CloseDescriptor(fd);
    Store(error, kErrorAccessDenied);
    return nullptr;
  }
  return std::make_unique<PosixPipeClient>(fd);
}

// ------------------------------------------------------------ server helpers

namespace {

// A wait that another thread can end: Interrupt makes an eventfd readable.
class Interruption {
 public:
  ~Interruption() { CloseDescriptor(wakeup_); }

  bool Open(std::uint32_t* error) {
    wakeup_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeup_ >= 0) return true;
    Store(error, Posix::WindowsCodeFromErrno(errno));
    return false;
  }

  void Interrupt() {
    interrupted_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeup_, &one, sizeof(one));
  }

  // Waits until `fd` is readable, the timeout passes or Interrupt runs.
  bool WaitReadable(int fd, int timeoutMs, std::uint32_t* error) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeup_, POLLIN, 0}};
    for (;;) {
      if (interrupted_.load()) {
        Store(error, kErrorOperationAborted);
        return false;
      }
      const int rc = ::poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
      if (rc < 0 && errno == EINTR) continue;
      if (rc < 0) {
        Store(error, Posix::WindowsCodeFromErrno(errno));
        return false;
      }
      if (rc == 0) {
        Store(error, kErrorWaitTimeout);
        return false;
      }
      if (fds[1].revents != 0 || interrupted_.load()) {
        Store(error, kErrorOperationAborted);
        return false;
      }
      return true;
    }
  }

 private:
  int wakeup_ = kNoDescriptor;
  std::atomic<bool> interrupted_{false};
};

// Binds and listens on the pipe's address; the listening socket, or
// kNoDescriptor.
int Listen(const std::string& fullPath, int backlog, std::uint32_t* error) {
  sockaddr_un address;
  const socklen_t length = AbstractAddress(fullPath, &address);
  if (length == 0) {
    Store(error, kErrorFilenameTooLong);
    return kNoDescriptor;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Store(error, Posix::WindowsCodeFromErrno(errno));
    return kNoDescriptor;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      ::listen(fd, backlog) != 0) {
    const int err = errno;
    CloseDescriptor(fd);
    Store(error, Posix::WindowsCodeFromErrno(err));
    return kNoDescriptor;
  }
  return fd;
}

// Takes the next client from a readable `listener` and checks its user; the
// client's socket, or kNoDescriptor.
int AcceptPeer(int listener, std::uint32_t* error) {
  int fd;
  do {
    fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Store(error, Posix::WindowsCodeFromErrno(errno));
    return kNoDescriptor;
  }
  if (!PeerIsSameUser(fd)) {
    CloseDescriptor(fd);
    Store(error, kErrorAccessDenied);
    return kNoDescriptor;
  }
  return fd;
}

}  // namespace

// ---------------------------------------------------------------- PipeServer

struct PipeServer::State {
  std::string fullPath;
  int listener = kNoDescriptor;
  int client = kNoDescriptor;
  Interruption interruption;

  ~State() {
    CloseDescriptor(client);
    CloseDescriptor(listener);
  }

  // One client at a time: the listening socket is open only while no client
  // is connected.
  bool Listen(std::uint32_t* error) {
    listener = Os::Listen(fullPath, 1, error);
    return listener != kNoDescriptor;
  }
};

PipeServer::PipeServer(std::string name, std::unique_ptr<State> state)
    : name_(std::move(name)), state_(std::move(state)) {}

PipeServer::~PipeServer() = default;

std::unique_ptr<PipeServer> PipeServer::Create(const std::string& name, std::uint32_t* error) {
  if (!CheckServablePipeName(name, error)) return nullptr;
  auto state = std::make_unique<State>();
  state->fullPath = PipePathForName(name);
  if (!state->interruption.Open(error) || !state->Listen(error)) return nullptr;
  return std::unique_ptr<PipeServer>(new PipeServer(name, std::move(state)));
}

bool PipeServer::WaitForClient(int timeoutMs, std::uint32_t* error) {
  State& s = *state_;
  if (s.client != kNoDescriptor) {
    Store(error, kErrorPipeBusy);
    return false;
  }
  if (s.listener == kNoDescriptor && !s.Listen(error)) return false;
  if (!s.interruption.WaitReadable(s.listener, timeoutMs, error)) return false;
  const int fd = AcceptPeer(s.listener, error);
  if (fd == kNoDescriptor) return false;
  s.client = fd;
  // One instance: while this client is connected nobody else can connect.
  CloseDescriptor(s.listener);
  return true;
}

bool PipeServer::Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead, int timeoutMs,
                      std::uint32_t* error) {
  State& s = *state_;
  if (s.client == kNoDescriptor) {
    Store(error, kErrorPipeNotConnected);
    return false;
  }
  if (!s.interruption.WaitReadable(s.client, timeoutMs, error)) return false;
  return ReadOnce(s.client, buffer, size, bytesRead, error);
}

bool PipeServer::Write(const void* buffer, std::uint32_t count, std::uint32_t* error) {
  State& s = *state_;
  if (s.client == kNoDescriptor) {
    Store(error, kErrorPipeNotConnected);
    return false;
  }
  return WriteAll(s.client, buffer, count, nullptr, error);
}

void PipeServer::DisconnectClient() {
  State& s = *state_;
  if (s.client == kNoDescriptor) return;
  // Listening again before the client is closed: a client that reconnects
  // the moment it sees the close finds the pipe served. A failure shows at
  // WaitForClient.
  std::uint32_t ignored;
  s.Listen(&ignored);
  CloseDescriptor(s.client);
}

void PipeServer::Interrupt() { state_->interruption.Interrupt(); }

// -------------------------------------------------------------- PipeListener

struct PipeListener::State {
  int listener = kNoDescriptor;
  Interruption interruption;
  ~State() { CloseDescriptor(listener); }
};

struct PipeServerConnection::State {
  int client = kNoDescriptor;
  Interruption interruption;
  ~State() { CloseDescriptor(client); }
};

PipeListener::PipeListener(std::string name, std::unique_ptr<State> state)
    : name_(std::move(name)), state_(std::move(state)) {}

PipeListener::~PipeListener() = default;

std::unique_ptr<PipeListener> PipeListener::Create(const std::string& name, std::uint32_t* error) {
  if (!CheckServablePipeName(name, error)) return nullptr;
  auto state = std::make_unique<State>();
  if (!state->interruption.Open(error)) return nullptr;
  // The socket listens for as long as the listener lives: every client that
  // connects meanwhile waits in the backlog until Accept takes it.
  state->listener = Listen(PipePathForName(name), SOMAXCONN, error);
  if (state->listener == kNoDescriptor) return nullptr;
  return std::unique_ptr<PipeListener>(new PipeListener(name, std::move(state)));
}

std::unique_ptr<PipeServerConnection> PipeListener::Accept(int timeoutMs, std::uint32_t* error) {
  State& s = *state_;
  if (!s.interruption.WaitReadable(s.listener, timeoutMs, error)) return nullptr;
  auto connection = std::make_unique<PipeServerConnection::State>();
  if (!connection->interruption.Open(error)) return nullptr;
  connection->client = AcceptPeer(s.listener, error);
  if (connection->client == kNoDescriptor) return nullptr;
  return std::make_unique<PipeServerConnection>(std::move(connection));
}

void PipeListener::Interrupt() { state_->interruption.Interrupt(); }

PipeServerConnection::PipeServerConnection(std::unique_ptr<State> state)
    : state_(std::move(state)) {}

PipeServerConnection::~PipeServerConnection() = default;

bool PipeServerConnection::Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                                int timeoutMs, std::uint32_t* error) {
  if (!state_->interruption.WaitReadable(state_->client, timeoutMs, error)) return false;
  return ReadOnce(state_->client, buffer, size, bytesRead, error);
}

bool PipeServerConnection::Write(const void* buffer, std::uint32_t count, std::uint32_t* error) {
  return WriteAll(state_->client, buffer, count, nullptr, error);
}

void PipeServerConnection::Interrupt() { state_->interruption.Interrupt(); }

}  // namespace ZVK::Os

// A platform host that keeps a spare pipe instance ready, as launchers that
// follow "be ready for a new connection at once" do: a game that opens the
// pipe again while it is connected (a re-initialisation) gets a second
// connection, and both are served at the same time, each on a thread of its
// own.
//
// Thread rule: the methods may be called from any thread. The handler runs
// on the connections' threads, several at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/thread_annotations.h"
#include "os/named_pipe.h"

namespace ZVK::Host {

class ManyInstanceHost {
 public:
  // What the host writes for one request: std::nullopt writes nothing.
  // `connection` numbers the game's connections from 1 in the order they
  // were accepted.
  using Handler =
      std::function<std::optional<std::string>(const std::string& request, std::size_t connection)>;

  // Serves the pipe `pipeName` (a unique one when empty) and answers every
  // request with what `handler` returns. Throws HostError when the pipe
  // cannot be served.
  ManyInstanceHost(Handler handler, std::string pipeName = "");
  ~ManyInstanceHost();
  ManyInstanceHost(const ManyInstanceHost&) = delete;
  ManyInstanceHost& operator=(const ManyInstanceHost&) = delete;

  const std::string& pipeName() const { return listener_->name(); }

  // Connections accepted so far, and those of them still open.
  std::size_t connections() const { return accepted_.load(); }
  std::size_t openConnections() const { return open_.load(); }

  // Ends every wait and joins every thread. Idempotent.
  void Stop();

 private:
  struct Served {
    std::unique_ptr<Os::PipeServerConnection> connection;  // null once closed
    std::thread thread;
    bool done = false;  // the thread has finished its work
  };

  void AcceptLoop();
  void Serve(Served& served, std::size_t number);

  const Handler handler_;
  std::unique_ptr<Os::PipeListener> listener_;
  std::atomic<std::size_t> accepted_{0};
  std::atomic<std::size_t> open_{0};
  Mutex mutex_;
  bool stopping_ ZVK_GUARDED_BY(mutex_) = false;
  std::list<Served> served_ ZVK_GUARDED_BY(mutex_);
  std::thread acceptor_;
};

}  // namespace ZVK::Host

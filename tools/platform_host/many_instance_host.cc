/*
 * Accepts pipe clients on one thread and serves each on its own, so a slow handler delays only its
 * own connection. AcceptLoop adds a list entry per client, Serve reads and answers until the read
 * fails, and the entry's thread is joined by a later accept or by Stop. The list and the entries'
 * closing are guarded by one mutex, which is never held during a join.
 */
#include "tools/platform_host/many_instance_host.h"

#include "os/system_error_codes.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Host {

ManyInstanceHost::ManyInstanceHost(Handler handler, std::string pipeName)
    : handler_(std::move(handler)) {
  if (pipeName.empty()) pipeName = UniquePipeName("zvk-many");
  std::uint32_t error = 0;
  listener_ = Os::PipeListener::Create(pipeName, &error);
  if (!listener_) {
    throw HostError("cannot serve pipe '" + pipeName + "': system error " + std::to_string(error),
                    error);
  }
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

ManyInstanceHost::~ManyInstanceHost() { Stop(); }

void ManyInstanceHost::AcceptLoop() {
  for (;;) {
    std::uint32_t error = 0;
    std::unique_ptr<Os::PipeServerConnection> connection = listener_->Accept(-1, &error);
    if (!connection) {
      if (error == Os::kErrorOperationAborted) return;
      continue;  // a refused peer, or a client that left at once
    }
    std::list<Served> finished;
    {
      MutexLock lock(mutex_);
      if (stopping_) return;
      // Threads of connections that the game closed are joined here, so a
      // game that connects thousands of times leaves nothing behind.
      for (auto it = served_.begin(); it != served_.end();) {
        // Taken before the splice, which moves the node into `finished`; stepping from it
        // afterwards would walk the wrong list.
        auto next = std::next(it);
        if (it->done) finished.splice(finished.end(), served_, it);
        it = next;
      }
      const std::size_t number = ++accepted_;
      ++open_;
      served_.push_back(Served{std::move(connection), std::thread(), false});
      Served& served = served_.back();
      // The reference stays valid because list nodes do not move in memory, even when spliced or
      // swapped. The mutex is still held here, so Serve cannot mark the entry done before its
      // thread is stored.
      served.thread = std::thread([this, &served, number] { Serve(served, number); });
    }
    for (Served& done : finished) done.thread.join();
  }
}

void ManyInstanceHost::Serve(Served& served, std::size_t number) {
  Os::PipeServerConnection& connection = *served.connection;
  std::string pending;
  char buffer[4096];
  for (;;) {
    // One read may bring several requests or part of one, so all the whole ones are answered
    // before reading again.
    while (auto request = TakeRequest(pending)) {
      if (auto answer = handler_(*request, number)) {
        std::uint32_t error = 0;
        connection.Write(answer->data(), static_cast<std::uint32_t>(answer->size()), &error);
      }
    }
    std::uint32_t count = 0;
    std::uint32_t error = 0;
    // The game closed this connection, or Stop ran.
    if (!connection.Read(buffer, sizeof(buffer), &count, -1, &error)) break;
    pending.append(buffer, count);
  }
  MutexLock lock(mutex_);
  // Done under the mutex because Stop interrupts connections through this pointer under the same
  // lock.
  served.connection.reset();  // closes it
  served.done = true;
  --open_;
}

void ManyInstanceHost::Stop() {
  listener_->Interrupt();
  // The acceptor ends first, so no connection can be added after the list is taken below.
  if (acceptor_.joinable()) acceptor_.join();
  std::list<Served> served;
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    for (Served& s : served_) {
      if (s.connection) s.connection->Interrupt();
    }
    served.swap(served_);
  }
  // Joined without the mutex, which each Serve needs in order to finish; holding it here would
  // deadlock.
  for (Served& s : served) s.thread.join();
}

}  // namespace ZVK::Host

/*
 * Serves one game at a time over a named pipe, and can start the game with the pipe's name among
 * its arguments. Bytes read from the pipe gather in a pending buffer, from which TakeRequest cuts
 * whole requests; ReadRequest adds a size bound and skips the rest of a request that breaks it. A
 * caller either waits, reads and answers by itself or leaves that loop to ServeInBackground. The
 * framing state belongs to one connection and is reset for the next.
 */
#include "tools/platform_host/platform_host.h"

#include <algorithm>
#include <atomic>

#include "os/process_info.h"
#include "os/system_error_codes.h"

namespace ZVK::Host {

std::string UniquePipeName(const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  // The process id separates running processes and the counter separates calls within one: prefix
  // "a" in process 12 gives "a-12-0", then "a-12-1".
  return prefix + "-" + std::to_string(Os::CurrentProcessId()) + "-" + std::to_string(counter++);
}

HostError::HostError(const std::string& what, std::uint32_t systemError)
    : std::runtime_error(what), systemError_(systemError) {}

std::string OuterElementName(const std::string& document) {
  if (document.empty() || document[0] != '<') return std::string();
  const size_t close = document.find('>');
  // "<Ping>" gives "Ping". An unfinished "<Pin", an empty "<>", a closing tag and a tag with a
  // space in it all give an empty name.
  if (close == std::string::npos || close == 1) return std::string();
  const std::string name = document.substr(1, close - 1);
  if (name.find_first_of("</ ") != std::string::npos) return std::string();
  return name;
}

PlatformHost::PlatformHost(std::string pipeName) {
  if (pipeName.empty()) pipeName = UniquePipeName();
  std::uint32_t error = 0;
  server_ = Os::PipeServer::Create(pipeName, &error);
  if (!server_) {
    // A constructor that throws leaves no object to destroy, so Stop can count on server_ being
    // set.
    throw HostError("cannot serve pipe '" + pipeName + "': system error " + std::to_string(error),
                    error);
  }
}

PlatformHost::~PlatformHost() { Stop(); }

std::unique_ptr<Os::ChildProcess> PlatformHost::StartGame(const GameLaunch& launch) {
  std::vector<std::string> ours{"/pn", pipeName()};
  if (launch.appRequestIds) {
    ours.push_back("/app_request_ids");
    ours.push_back(*launch.appRequestIds);
  }
  std::vector<std::string> arguments = launch.arguments;
  const bool first = launch.hostArguments == GameLaunch::HostArguments::kFirst;
  // Both groups keep their inner order: with kFirst, a launch argument "x" gives "/pn", the pipe
  // name, "x"; otherwise "x" comes first.
  arguments.insert(first ? arguments.begin() : arguments.end(), ours.begin(), ours.end());
  std::uint32_t error = 0;
  auto game = Os::ChildProcess::Start(launch.program, arguments, launch.output, &error);
  if (!game) {
    throw HostError("cannot start '" + launch.program + "': system error " + std::to_string(error),
                    error);
  }
  return game;
}

bool PlatformHost::WaitForGame(int timeoutMs) {
  std::uint32_t error = 0;
  return WaitForGame(timeoutMs, &error);
}

bool PlatformHost::WaitForGame(int timeoutMs, std::uint32_t* error) {
  // Bytes left by an earlier client would otherwise become the start of this client's first
  // request.
  ResetFraming();
  return server_->WaitForClient(timeoutMs, error);
}

std::optional<std::string> TakeRequest(std::string& pending) {
  // From "<A>1</A><B>" this takes "<A>1</A>" and leaves "<B>" pending until its closing tag
  // arrives.
  const std::string name = OuterElementName(pending);
  if (!name.empty()) {
    const std::string closing = "</" + name + ">";
    const size_t end = pending.find(closing);
    if (end == std::string::npos) return std::nullopt;
    std::string request = pending.substr(0, end + closing.size());
    pending.erase(0, end + closing.size());
    return request;
  }
  // A leading '<' without a usable name may be a tag cut off by the read, so it waits for more
  // bytes.
  if (pending.empty() || pending[0] == '<') return std::nullopt;
  // Not a document: what the last read brought is the request.
  std::string request;
  request.swap(pending);
  return request;
}

namespace {

constexpr std::size_t kReadSize = 64 * 1024;

}  // namespace

void PlatformHost::ResetFraming() {
  pending_.clear();
  dropping_.clear();
}

// Discards the refused request up to its closing tag. True means that the tag was found and
// pending_ now starts with whatever followed it. dropping_ must not be empty.
bool PlatformHost::DropRefused() {
  const std::size_t end = pending_.find(dropping_);
  if (end != std::string::npos) {
    pending_.erase(0, end + dropping_.size());
    dropping_.clear();
    return true;
  }
  // Keep what may be the start of the closing tag.
  const std::size_t keep = std::min(pending_.size(), dropping_.size() - 1);
  // A tag can be split between reads. For "</Req>", 6 bytes long, the last 5 are kept, so "</R"
  // followed by "eq>" is still found.
  pending_.erase(0, pending_.size() - keep);
  return false;
}

// Returns a request, an empty string for one that was refused, or nullopt when a read fails.
// TakeRequest never yields an empty request, so the empty string is unambiguous. The timeout
// applies to each read, not to the request as a whole.
std::optional<std::string> PlatformHost::ReadRequest(int timeoutMs, std::size_t* refusedBytes) {
  buffer_.resize(kReadSize);
  for (;;) {
    if (dropping_.empty() || DropRefused()) {
      if (auto request = TakeRequest(pending_)) {
        if (request->size() <= kMaxRequestBytes) return request;
        // Closed in the read that took it past the bound: refused all the same.
        if (refusedBytes != nullptr) *refusedBytes = request->size();
        return std::string();
      }
      if (pending_.size() > kMaxRequestBytes) {
        if (refusedBytes != nullptr) *refusedBytes = pending_.size();
        const std::string name = OuterElementName(pending_);
        if (name.empty()) {
          pending_.clear();  // a name that never ended: what came until now
        } else {
          dropping_ = "</" + name + ">";
          // TakeRequest has just failed to find this closing tag, so the call only trims pending_
          // to a possible start of it.
          DropRefused();
        }
        return std::string();
      }
    }
    std::uint32_t count = 0;
    std::uint32_t error = 0;
    if (!server_->Read(buffer_.data(), static_cast<std::uint32_t>(buffer_.size()), &count,
                       timeoutMs, &error)) {
      return std::nullopt;
    }
    pending_.append(buffer_.data(), count);
  }
}

bool PlatformHost::Answer(const std::string& answer) {
  std::uint32_t error = 0;
  return server_->Write(answer.data(), static_cast<std::uint32_t>(answer.size()), &error);
}

void PlatformHost::DisconnectGame() {
  server_->DisconnectClient();
  ResetFraming();
}

void PlatformHost::ServeInBackground(Handler handler) {
  background_ = std::thread([this, handler = std::move(handler)] {
    std::uint32_t error = 0;
    for (;;) {
      if (!server_->WaitForClient(-1, &error)) {
        if (error == Os::kErrorOperationAborted) return;
        continue;  // a refused peer; wait for the next
      }
      ResetFraming();
      // One thread reads and answers in turn, so a client's answers go out in the order of its
      // requests. A failed read ends the loop, and the client is disconnected before the next
      // wait.
      while (auto request = ReadRequest(-1)) {
        if (request->empty()) continue;  // refused: too long
        if (auto answer = handler(*request)) Answer(*answer);
      }
      server_->DisconnectClient();
    }
  });
}

void PlatformHost::Stop() {
  // The background thread waits without a time limit, so it must be interrupted before the join.
  server_->Interrupt();
  if (background_.joinable()) background_.join();
}

}  // namespace ZVK::Host

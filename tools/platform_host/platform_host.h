// A platform host of our own: the launcher's side of the game's pipe, for
// tests, tools and the sample game.
//
// It serves a single-instance pipe, starts a game process with "/pn" and the
// pipe name (and "/app_request_ids" when asked), reads each request document
// the game writes and writes the answer it is given, in one piece.
//
// Thread rule: one thread drives a PlatformHost; Stop may be called from any
// thread and makes every wait of the driving thread return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "os/child_process.h"
#include "os/named_pipe.h"

namespace ZVK::Host {

// A pipe name that no other host on this machine uses: the prefix, the
// process id and a counter.
std::string UniquePipeName(const std::string& prefix = "zvk-host");

// What PlatformHost throws: the text for a person and the Windows system
// error code (os/system_error_codes.h) of the step that failed.
class HostError : public std::runtime_error {
 public:
  HostError(const std::string& what, std::uint32_t systemError);
  std::uint32_t systemError() const { return systemError_; }

 private:
  std::uint32_t systemError_;
};

struct GameLaunch {
  // Where the host's own arguments ("/pn NAME" and "/app_request_ids IDS")
  // stand on the game's command line. The library finds them anywhere;
  // after the game's arguments they also suit a game that is a program run
  // by another ("mono game.exe", "sh game.sh"), whose first arguments that
  // program reads itself.
  enum class HostArguments { kFirst, kLast };

  std::string program;                       // the game's executable (found as FindProgram does)
  std::vector<std::string> arguments;        // the game's own arguments
  std::optional<std::string> appRequestIds;  // passed as "/app_request_ids"
  HostArguments hostArguments = HostArguments::kFirst;
  Os::ChildProcessOptions output;  // where its standard streams go
};

class PlatformHost {
 public:
  // Serves the pipe `pipeName`, or a unique one when empty. Throws HostError
  // when the pipe cannot be created (kErrorAlreadyExists, or on Windows
  // kErrorAccessDenied, when another server holds the name).
  explicit PlatformHost(std::string pipeName = "");
  ~PlatformHost();
  PlatformHost(const PlatformHost&) = delete;
  PlatformHost& operator=(const PlatformHost&) = delete;

  const std::string& pipeName() const { return server_->name(); }

  // Starts the game with "/pn <pipeName>", then "/app_request_ids <ids>"
  // when given, before or after its own arguments as launch.hostArguments
  // says. Throws HostError when the process cannot be started.
  std::unique_ptr<Os::ChildProcess> StartGame(const GameLaunch& launch);

  // Waits for the game to open the pipe (negative: no limit). The second form
  // stores the reason of a failure: kErrorWaitTimeout, kErrorOperationAborted
  // after Stop, or kErrorAccessDenied for a refused peer.
  bool WaitForGame(int timeoutMs);
  bool WaitForGame(int timeoutMs, std::uint32_t* error);

  // The longest request document ReadRequest takes: 1 MiB. The library's
  // documents are a few kilobytes at most.
  static constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 20;

  // The next request document (TakeRequest): the bytes up to the close of
  // its outer element ("<XRequest>...</XRequest>"), or, for bytes that do
  // not form one, what one read returned. nullopt when the game closed the
  // pipe, the wait timed out or Stop ran.
  //
  // A document longer than kMaxRequestBytes is refused: ReadRequest returns
  // an empty string as soon as it has read more than that, and stores how
  // many bytes of it it had read in *refusedBytes (when given). The following
  // calls read the rest of it and drop it, keeping no more than a few bytes,
  // up to the close of its outer element (a document whose name never
  // ended: what came until then); then the next request is looked for. So a
  // game that writes an endless document ties up no memory and never gets an
  // answer, and the host stays responsive.
  std::optional<std::string> ReadRequest(int timeoutMs, std::size_t* refusedBytes = nullptr);

  // Writes `answer` to the game in one write.
  bool Answer(const std::string& answer);

  // Drops the game's connection; the pipe then takes the next client.
  void DisconnectGame();

  // Serves on a thread of its own until Stop or until the game goes away:
  // waits for a game when none is connected, and answers each request with
  // what `handler` returns for it (std::nullopt: no answer).
  using Handler = std::function<std::optional<std::string>(const std::string& request)>;
  void ServeInBackground(Handler handler);

  // Ends every wait and the background thread. Idempotent.
  void Stop();

  Os::PipeServer& server() { return *server_; }

 private:
  // Forgets every byte read and a refused document's rest.
  void ResetFraming();
  // Drops the bytes of a refused document from pending_; true once its
  // closing tag has gone, false while more of it is to come.
  bool DropRefused();

  std::unique_ptr<Os::PipeServer> server_;
  std::string pending_;       // bytes read past the last request
  std::string dropping_;      // the closing tag of a refused document being dropped
  std::vector<char> buffer_;  // one read
  std::thread background_;
};

// The outer element name of `document` when it starts with "<Name>", else
// empty.
std::string OuterElementName(const std::string& document);

// Takes the first request document off the front of `pending` (the bytes
// read so far): up to the close of its outer element, or, for bytes that do
// not begin a document, all of them. Empty while the document is incomplete.
std::optional<std::string> TakeRequest(std::string& pending);

}  // namespace ZVK::Host

// The host's side of the load: a handler for PlatformHost::ServeInBackground
// that answers every request at once, with a small answer of its kind, and
// counts what it answered.
//
// Where the request carries the game's marker (a feed share's "ToId", a
// purchase's "ProductId", an app request's "ObjectId") the answer gives it
// back, so that the game can tell that each message answers its own request
// and not a neighbour's.
//
// A login whose only permission is "publish_actions" is a question, not part
// of the load: its answer's token is "app-events=<n>", the number of app
// events answered so far. App events pop as NULL, which a game cannot tell
// from an empty queue, so this is how the game learns that the host has
// answered all of them.
//
// Thread rule: Answer runs on the host's serving thread; the counts may be
// read from any thread at any time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/load/request_kinds.h"

namespace ZVK::Load {

class FastAnswers {
 public:
  FastAnswers() = default;
  FastAnswers(const FastAnswers&) = delete;
  FastAnswers& operator=(const FastAnswers&) = delete;

  // The answer to `request`. A document of no known kind is answered too
  // (so the game does not wait), and counted as unknown.
  std::optional<std::string> Answer(const std::string& request);

  std::uint64_t Answered(RequestKind kind) const;
  std::uint64_t Questions() const { return questions_.load(); }
  std::uint64_t Unknown() const { return unknown_.load(); }

 private:
  std::array<std::atomic<std::uint64_t>, kRequestKindCount> answered_{};
  std::atomic<std::uint64_t> questions_{0};
  std::atomic<std::uint64_t> unknown_{0};
};

}  // namespace ZVK::Load

// The host's side of the login bursts: a handler for
// PlatformHost::ServeInBackground that answers the n-th login it reads
// (from 1) with the user id n and the token "token-<n>", so that a game can
// tell the order in which the answers were written (and so read) from its
// messages, and which login's token is the active one.
//
// Thread rule: Answer runs on the host's serving thread; the counts may be
// read from any thread at any time.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace ZVK::Load {

class NumberedLogins {
 public:
  NumberedLogins() = default;
  NumberedLogins(const NumberedLogins&) = delete;
  NumberedLogins& operator=(const NumberedLogins&) = delete;

  // The answer to `request`. A document that is not a login is answered
  // too (so the game does not wait), and counted as unknown.
  std::optional<std::string> Answer(const std::string& request);

  std::uint64_t Answered() const { return answered_.load(); }
  std::uint64_t Unknown() const { return unknown_.load(); }

 private:
  std::atomic<std::uint64_t> answered_{0};
  std::atomic<std::uint64_t> unknown_{0};
};

// The token of the answer to the n-th login.
std::string NumberedToken(std::uint64_t n);

}  // namespace ZVK::Load

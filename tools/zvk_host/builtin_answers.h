// The development host's own answers: for every kind of request, an answer
// document that the client library reads into a full record, built from
// what the request asked for.
//
//   login             a user (1001) with a token that has exactly the
//                     permissions asked for
//   feed_share        a post id
//   purchase          a completed payment of the product and quantity asked
//                     for, at 100 per unit in the test currency asked for
//   pay_premium       a completed payment of the premium offer
//   app_request       a request object whose recipients are the ids sent;
//                     sent by the platform unless the game asked to send it
//   app_request_send  the request object, sent to the ids given
//   app_event         an acknowledgement (the library makes no message of it)
//   ember_token       an Ember token with two linked accounts
//
// Counted values (tokens, post and payment ids) carry the number of the
// request of that kind, from 1, so that successive answers differ.
//
// Not thread-safe: one serving thread uses an object.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "tools/zvk_host/element_document.h"
#include "tools/zvk_host/request_kinds.h"

namespace ZVK::Host {

class BuiltInAnswers {
 public:
  using Clock = std::function<std::int64_t()>;  // seconds since the epoch

  // `clock` gives purchase times (the system clock when null).
  explicit BuiltInAnswers(Clock clock = nullptr);

  // The answer's elements for the next request of `kind`, whose document
  // held `request`.
  Elements For(const RequestKind& kind, const Elements& request);

 private:
  Clock clock_;
  std::map<std::string, int> served_;  // requests answered per kind key
};

}  // namespace ZVK::Host

// Messages: what the game pops from the queue, one per answered request of
// message type 1, 2, 3, 5 or 6, each owning its typed record.
//
// Thread rule: a message holds no lock and is used by one thread at a time:
// the worker until it is queued, then the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/base/request_id.h"

namespace ZVK::Platform {
struct AccessToken;
struct FeedShare;
struct Purchase;
struct AppRequest;
struct EmberAccessToken;
}  // namespace ZVK::Platform

// The handle type of the export interface. Each derived message class
// overrides exactly the accessor of its record; the others raise
// ZVKPlatformException("message is of type <name of the real type>").
struct zvkMessage {
  zvkMessage(std::int32_t type, ZVK::Platform::zvkRequestId requestId)
      : type(type), requestId(requestId) {}
  virtual ~zvkMessage() = default;
  zvkMessage(const zvkMessage&) = delete;
  zvkMessage& operator=(const zvkMessage&) = delete;

  virtual ZVK::Platform::AccessToken* GetAccessTokenData();
  virtual ZVK::Platform::FeedShare* GetFeedShareData();
  virtual ZVK::Platform::Purchase* GetPurchaseData();
  virtual ZVK::Platform::AppRequest* GetAppRequestData();
  virtual ZVK::Platform::EmberAccessToken* GetEmberAccessTokenData();

  const std::int32_t type;                      // zvkMessageType of the answered request
  const ZVK::Platform::zvkRequestId requestId;  // the identifier the game received
};

namespace ZVK::Platform {

// A new message for the answer `answerText` to a request of message type
// `type`, owned by the caller; none for a type without a record (0 and any
// value outside 1, 2, 3, 5, 6) or an answer whose record cannot be read. An
// error raised while reading passes on to the caller.
std::unique_ptr<zvkMessage> CreateResultMessage(std::int32_t type, const char* answerText,
                                                zvkRequestId requestId);

// A new message of type `type` for a request whose exchange failed: its
// record's "Error" is `failure` and every other field is empty; none for a
// type without a record.
std::unique_ptr<zvkMessage> CreateFailureMessage(std::int32_t type, const std::string& failure,
                                                 zvkRequestId requestId);

}  // namespace ZVK::Platform

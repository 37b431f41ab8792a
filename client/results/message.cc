// The message classes and the factory that turns an answer into a message.
#include "client/results/message.h"

#include <string>

#include "client/base/enumeration_names.h"
#include "client/base/zvk_platform_exception.h"
#include "client/results/access_token.h"
#include "client/results/app_request.h"
#include "client/results/ember_access_token.h"
#include "client/results/feed_share.h"
#include "client/results/purchase.h"

namespace {

// Being noreturn, it lets the accessors below end without a return statement. The type passed in
// is the message's real one, not the one the caller asked for.
[[noreturn]] void RaiseWrongType(std::int32_t type) {
  throw ZVK::Platform::ZVKPlatformException(std::string("message is of type ") +
                                            ZVK::Platform::MessageTypeName(type));
}

}  // namespace

// The base versions all throw, so a derived class overrides just the accessor of its own record.
// GetPurchaseData on a feed share message, for example, lands here and names the feed share type.
ZVK::Platform::AccessToken* zvkMessage::GetAccessTokenData() { RaiseWrongType(type); }
ZVK::Platform::FeedShare* zvkMessage::GetFeedShareData() { RaiseWrongType(type); }
ZVK::Platform::Purchase* zvkMessage::GetPurchaseData() { RaiseWrongType(type); }
ZVK::Platform::AppRequest* zvkMessage::GetAppRequestData() { RaiseWrongType(type); }
ZVK::Platform::EmberAccessToken* zvkMessage::GetEmberAccessTokenData() { RaiseWrongType(type); }

namespace ZVK::Platform {
namespace {

// Holds the record for the derived classes below, whose inherited constructor takes it over. The
// virtual destructor of zvkMessage makes deletion through the base pointer free the record too.
template <typename T>
class MessageWithData : public zvkMessage {
 public:
  MessageWithData(std::int32_t type, std::unique_ptr<T> data, zvkRequestId requestId)
      : zvkMessage(type, requestId), data(std::move(data)) {}

 protected:
  // The accessors lend this pointer out without giving up ownership, so it is valid only while the
  // message exists.
  std::unique_ptr<T> data;  // never null
};

class MessageWithAccessTokenData : public MessageWithData<AccessToken> {
 public:
  using MessageWithData::MessageWithData;
  AccessToken* GetAccessTokenData() override { return data.get(); }
};

class MessageWithFeedShareData : public MessageWithData<FeedShare> {
 public:
  using MessageWithData::MessageWithData;
  FeedShare* GetFeedShareData() override { return data.get(); }
};

class MessageWithPurchaseData : public MessageWithData<Purchase> {
 public:
  using MessageWithData::MessageWithData;
  Purchase* GetPurchaseData() override { return data.get(); }
};

class MessageWithAppRequestData : public MessageWithData<AppRequest> {
 public:
  using MessageWithData::MessageWithData;
  AppRequest* GetAppRequestData() override { return data.get(); }
};

class MessageWithEmberAccessTokenData : public MessageWithData<EmberAccessToken> {
 public:
  using MessageWithData::MessageWithData;
  EmberAccessToken* GetEmberAccessTokenData() override { return data.get(); }
};

// Calls `make` with the record and message classes of `type`; null for a
// type without a record.
template <typename Make>
std::unique_ptr<zvkMessage> ForRecordOf(std::int32_t type, Make&& make) {
  // Both factories choose their classes through this switch, so a new record type needs one case
  // here to get result and failure messages alike. Type 4 has no case and gives null.
  switch (type) {
    case MessageTypes::kAccessToken:
      // The classes cannot be deduced from arguments, as there are none, so they are named
      // explicitly; "template" is required because the type of `make` is itself a template
      // parameter.
      return make.template operator()<AccessToken, MessageWithAccessTokenData>();
    case MessageTypes::kFeedShare:
      return make.template operator()<FeedShare, MessageWithFeedShareData>();
    case MessageTypes::kPurchase:
      return make.template operator()<Purchase, MessageWithPurchaseData>();
    case MessageTypes::kAppRequest:
      return make.template operator()<AppRequest, MessageWithAppRequestData>();
    case MessageTypes::kEmberAccessToken:
      return make.template operator()<EmberAccessToken, MessageWithEmberAccessTokenData>();
    default:
      return nullptr;
  }
}

}  // namespace

std::unique_ptr<zvkMessage> CreateResultMessage(std::int32_t type, const char* answerText,
                                                zvkRequestId requestId) {
  // The return type is spelled out because the two returns, a null pointer and a pointer to
  // Message, would not deduce to one type. Capturing by reference is enough, as the lambda runs
  // before this call returns.
  return ForRecordOf(type, [&]<typename Record, typename Message>() -> std::unique_ptr<zvkMessage> {
    auto record = std::make_unique<Record>();
    // The five Parse methods return true even for an answer that carries an error, so such an
    // answer still becomes a message. If Parse throws, the record is freed on the way out.
    if (!record->Parse(answerText)) return nullptr;
    return std::make_unique<Message>(type, std::move(record), requestId);
  });
}

std::unique_ptr<zvkMessage> CreateFailureMessage(std::int32_t type, const std::string& failure,
                                                 zvkRequestId requestId) {
  return ForRecordOf(type, [&]<typename Record, typename Message>() -> std::unique_ptr<zvkMessage> {
    auto record = std::make_unique<Record>();
    // Parse is not called here, so `cancelled` stays false and the numbers stay 0. For a purchase
    // this sets the base `error`, not its separate errorMessage or errorCode.
    record->error = failure;
    return std::make_unique<Message>(type, std::move(record), requestId);
  });
}

}  // namespace ZVK::Platform

// The message classes and the factory that turns an answer into a message.
#include <string>

#include "client/context/enumeration_names.h"
#include "client/context/zvk_platform_exception.h"
#include "client/results/access_token.h"
#include "client/results/app_request.h"
#include "client/results/ember_access_token.h"
#include "client/results/feed_share.h"
#include "client/results/message.h"
#include "client/results/purchase.h"

namespace {

// Builds the error from the message's real type, so the text tells the caller what it actually
// holds. Since it never returns, the accessors below need no return value.
[[noreturn]] void RaiseWrongType(std::int32_t type) {
  throw ZVK::Platform::ZVKPlatformException(std::string("message is of type ") +
                                            ZVK::Platform::MessageTypeName(type));
}

}  // namespace

// These defaults are reached when a message is asked for a record it does not own: a type 2
// message answers GetFeedShareData through its override, but GetPurchaseData ends here and throws
// instead of returning null.
ZVK::Platform::AccessToken* zvkMessage::GetAccessTokenData() { RaiseWrongType(type); }
ZVK::Platform::FeedShare* zvkMessage::GetFeedShareData() { RaiseWrongType(type); }
ZVK::Platform::Purchase* zvkMessage::GetPurchaseData() { RaiseWrongType(type); }
ZVK::Platform::AppRequest* zvkMessage::GetAppRequestData() { RaiseWrongType(type); }
ZVK::Platform::EmberAccessToken* zvkMessage::GetEmberAccessTokenData() { RaiseWrongType(type); }

namespace ZVK::Platform {
namespace {

// Common owner of the typed record. `T` is fixed by each derived class, so its accessor can return
// the record without a cast.
template <typename T>
class MessageWithData : public zvkMessage {
 public:
  // Within the initialiser, std::move(data) refers to the parameter, which hides the member of the
  // same name. The caller must pass a non-null record, since nothing checks it here.
  MessageWithData(std::int32_t type, std::unique_ptr<T> data, zvkRequestId requestId)
      : zvkMessage(type, requestId), data(std::move(data)) {}

 protected:
  // Freed with the message; a pointer obtained from an accessor must not be used after that.
  std::unique_ptr<T> data;  // never null
};

// The inherited constructor is what lets the templates below build each of these classes with the
// same three arguments.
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

// Record and Message appear in no parameter, so each call names both. A mismatched pair does not
// compile, because the message constructor accepts only a pointer to its own record type.
template <typename Record, typename Message>
std::unique_ptr<zvkMessage> ReadMessage(std::int32_t type, const char* answerText,
                                        zvkRequestId requestId) {
  auto record = std::make_unique<Record>();
  // Null would mean an unreadable record, but the five Parse methods return true, so a reported
  // error travels inside the message. An exception from Parse leaves through here with the record
  // already freed.
  if (!record->Parse(answerText)) return nullptr;
  return std::make_unique<Message>(type, std::move(record), requestId);
}

// The counterpart for a request without a usable answer: the record keeps its default values apart
// from the error text, so a failed type 2 request yields postId 0 and `error` set to `failure`.
template <typename Record, typename Message>
std::unique_ptr<zvkMessage> FailureMessage(std::int32_t type, const std::string& failure,
                                           zvkRequestId requestId) {
  auto record = std::make_unique<Record>();
  record->error = failure;
  return std::make_unique<Message>(type, std::move(record), requestId);
}

}  // namespace

std::unique_ptr<zvkMessage> CreateFailureMessage(std::int32_t type, const std::string& failure,
                                                 zvkRequestId requestId) {
  // Must list the same types and class pairs as the switch in CreateResultMessage. A type added
  // only there would produce messages for answers but null for failures.
  switch (type) {
    case 1:
      return FailureMessage<AccessToken, MessageWithAccessTokenData>(type, failure, requestId);
    case 2:
      return FailureMessage<FeedShare, MessageWithFeedShareData>(type, failure, requestId);
    case 3:
      return FailureMessage<Purchase, MessageWithPurchaseData>(type, failure, requestId);
    case 5:
      return FailureMessage<AppRequest, MessageWithAppRequestData>(type, failure, requestId);
    case 6:
      return FailureMessage<EmberAccessToken, MessageWithEmberAccessTokenData>(type, failure,
                                                                               requestId);
    // Reached by 0, 4 and other values without a record; the caller has to expect null and has no
    // message to deliver.
    default:
      return nullptr;
  }
}

std::unique_ptr<zvkMessage> CreateResultMessage(std::int32_t type, const char* answerText,
                                                zvkRequestId requestId) {
  // The type selects the record class, and with it the elements that are read; the answer text
  // plays no part in the choice. An answer to a type 3 request is therefore read as a purchase
  // whatever it contains.
  switch (type) {
    case 1:
      return ReadMessage<AccessToken, MessageWithAccessTokenData>(type, answerText, requestId);
    case 2:
      return ReadMessage<FeedShare, MessageWithFeedShareData>(type, answerText, requestId);
    case 3:
      return ReadMessage<Purchase, MessageWithPurchaseData>(type, answerText, requestId);
    case 5:
      return ReadMessage<AppRequest, MessageWithAppRequestData>(type, answerText, requestId);
    case 6:
      return ReadMessage<EmberAccessToken, MessageWithEmberAccessTokenData>(type, answerText,
                                                                            requestId);
    // For these types the answer is not parsed at all, so even a malformed one raises no error
    // here.
    default:
      return nullptr;
  }
}

}  // namespace ZVK::Platform

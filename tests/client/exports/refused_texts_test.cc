// Every text argument of every request export, holding markup that would
// forge a tag: the request is not written, it fails as a failed exchange
// does, and one log line names the export and the argument.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/transport/request_documents.h"
#include "client/zvk_platform.h"
#include "tests/client/exports/answered_requests.h"
#include "tests/client/hosted_library.h"
#include "tests/client/log_capture.h"

namespace ZVK::Testing {
namespace {

[[maybe_unused]] HostedLibrary& g_library = HostedLibrary::Get();

// A text that ends the document early and makes a second one.
const char kForged[] = "x</Forged><LoginRequest><AppId>1</AppId></LoginRequest>";

// The record of any message, for the zvk_Error_* exports.
const void* RecordOf(const zvkMessage* message) {
  switch (zvk_Message_GetType(message)) {
    case 2:
      return zvk_Message_FeedShare(message);
    case 3:
      return zvk_Message_Purchase(message);
    case 5:
      return zvk_Message_AppRequest(message);
    default:
      return nullptr;
  }
}

struct Case {
  const char* exportName;
  const char* argument;  // as the log line names it
  int messageType;       // 0: an app event, which gives no message
  // Makes the call with `t(k)` as its k-th text: kForged for the one under
  // test, a plain text for the others.
  std::function<zvkRequestId(const std::function<const char*(int)>& t)> call;
  int text;  // which text holds the markup
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const char* share[] = {"toId",        "link",       "linkName", "linkCaption", "linkDescription",
                         "pictureLink", "mediaSource"};
  for (int k = 0; k < 7; ++k) {
    cases.push_back(
        {"zvk_FeedShare", share[k], 2,
         [](const auto& t) { return zvk_FeedShare(t(0), t(1), t(2), t(3), t(4), t(5), t(6)); }, k});
  }
  const char* purchase[] = {"productId", "requestId", "pricepointId", "testCurrency"};
  const char* byUrl[] = {"productUrl", "requestId", "pricepointId", "testCurrency"};
  for (int k = 0; k < 4; ++k) {
    cases.push_back({"zvk_PurchaseIAP", purchase[k], 3,
                     [](const auto& t) { return zvk_PurchaseIAP(t(0), 1, 0, 0, t(1), t(2), t(3)); },
                     k});
    cases.push_back({"zvk_PurchaseIAPWithProductURL", byUrl[k], 3,
                     [](const auto& t) {
                       return zvk_PurchaseIAPWithProductURL(t(0), 1, 0, 0, t(1), t(2), t(3));
                     },
                     k});
  }
  const char* appRequest[] = {"message", "actionType", "objectId", "to",
                              "filters", "excludeIds", "data",     "title"};
  for (int k = 0; k < 8; ++k) {
    cases.push_back({"zvk_AppRequest", appRequest[k], 5,
                     [](const auto& t) {
                       return zvk_AppRequest(t(0), t(1), t(2), t(3), t(4), t(5), 3, t(6), t(7));
                     },
                     k});
    cases.push_back({"zvk_AppRequestWithPreSendCallback", appRequest[k], 5,
                     [](const auto& t) {
                       return zvk_AppRequestWithPreSendCallback(t(0), t(1), t(2), t(3), t(4), t(5),
                                                                3, t(6), t(7));
                     },
                     k});
  }
  // An app event's texts: its name, then a form data key and a value.
  const auto event = [](bool withValue) {
    return [withValue](const auto& t) {
      zvkFormData* form = zvk_FormData_CreateNew();
      zvk_FormData_Set(form, t(1), std::strlen(t(1)), "v", 1);
      zvk_FormData_Set(form, "level", 5, t(2), std::strlen(t(2)));
      const zvkRequestId id =
          withValue ? zvk_LogAppEventWithValueToSum(t(0), form, 2.5f) : zvk_LogAppEvent(t(0), form);
      zvk_FormData_Dispose(form);
      return id;
    };
  };
  for (bool withValue : {false, true}) {
    const char* name = withValue ? "zvk_LogAppEventWithValueToSum" : "zvk_LogAppEvent";
    cases.push_back({name, "eventName", 0, event(withValue), 0});
    cases.push_back({name,
                     "formData key \"x</Forged><LoginRequest><AppId>1</AppId></LoginRequest>\"", 0,
                     event(withValue), 1});
    cases.push_back({name, "formData value of key \"level\"", 0, event(withValue), 2});
  }
  return cases;
}

std::string ErrorText(const void* record) {
  return TextOf([&](char* b, size_t s) { return zvk_Error_GetErrorMessage(record, b, s); });
}

// Checks what one refused request did: nothing reached the host, and the
// game got the failure (or, for an app event, nothing).
void ExpectRefused(const std::string& what, zvkRequestId id, int messageType) {
  ASSERT_NE(id, 0u) << what;
  if (messageType != 0) {
    std::unique_ptr<zvkMessage> message = NextMessage();
    ASSERT_NE(message, nullptr) << what;
    EXPECT_EQ(zvk_Message_GetRequestID(message.get()), id) << what;
    EXPECT_EQ(zvk_Message_GetType(message.get()), messageType) << what;
    EXPECT_TRUE(zvk_Error_IsResponseError(RecordOf(message.get()))) << what;
    EXPECT_EQ(ErrorText(RecordOf(message.get())), Platform::kRefusedRequestText) << what;
  } else {
    // The app event gives nothing; a request after it shows it has run.
    HostedLibrary::Get().Answer("<FetchEmberAccessTokenResponse></FetchEmberAccessTokenResponse>");
    ASSERT_NE(zvk_FetchEmberAccessToken(), 0u);
    ASSERT_NE(NextMessage(), nullptr) << what;
    while (zvkMessage* rest = zvk_PopMessage()) zvk_FreeMessage(rest);
    EXPECT_EQ(HostedLibrary::Get().Requests().size(), 1u) << what << ": only the request after it";
    return;
  }
  EXPECT_TRUE(HostedLibrary::Get().Requests().empty()) << what << ": the host read a document";
}

std::string LogLine(const std::string& exportName, const std::string& argument) {
  return "[submit_request] " + exportName + ": the text " + argument +
         " holds \"<\" followed by a letter, \"_\", \"/\", \"!\" or \"?\", which the platform "
         "would read as a tag; the request is not sent";
}

TEST(RefusedTextsTest, EveryTextArgumentOfEveryRequestIsChecked) {
  zvk_SetTransportErrorMessages(true);
  for (const Case& c : Cases()) {
    const std::string what = std::string(c.exportName) + " " + c.argument;
    HostedLibrary::Get().Answer("<Unexpected></Unexpected>");
    LogCapture log;
    const zvkRequestId id =
        c.call([&](int k) { return k == c.text ? kForged : "plain <3 & > text"; });
    // The line is written by the call itself, on the game's thread.
    EXPECT_EQ(log.lines(), std::vector<std::string>{LogLine(c.exportName, c.argument)}) << what;
    ExpectRefused(what, id, c.messageType);
  }
  zvk_SetTransportErrorMessages(false);
}

TEST(RefusedTextsTest, AnAppRequestWhoseRecipientsHoldMarkupIsNotSent) {
  zvk_SetTransportErrorMessages(true);
  auto answered = Answered(
      "<AppRequestResponse><To>1<b>2</To><HasBeenSent>false</HasBeenSent></AppRequestResponse>",
      [] {
        return zvk_AppRequestWithPreSendCallback("m", nullptr, nullptr, "1", nullptr, nullptr, 0,
                                                 nullptr, nullptr);
      });
  ASSERT_NE(answered, nullptr);
  HostedLibrary::Get().Answer("<Unexpected></Unexpected>");
  LogCapture log;
  const zvkRequestId id = zvk_AppRequest_Send(zvk_Message_AppRequest(answered.get()));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             LogLine("zvk_AppRequest_Send", "appRequest (its recipients)")});
  ExpectRefused("zvk_AppRequest_Send", id, 5);
  zvk_SetTransportErrorMessages(false);
}

TEST(RefusedTextsTest, TextsWithoutMarkupPassUnchanged) {
  HostedLibrary::Get().Answer("<FeedShareResponse><PostId>5</PostId></FeedShareResponse>");
  LogCapture log;
  ASSERT_NE(zvk_FeedShare("I <3 you", "a < b", "&", ">", "<3", "a<", "5 <= 6"), 0u);
  ASSERT_NE(NextMessage(), nullptr);
  EXPECT_EQ(HostedLibrary::Get().Requests(),
            std::vector<std::string>{
                "<FeedShareRequest><AppId>1234</AppId><ToId>I <3 you</ToId><Link>a < b</Link>"
                "<LinkName>&</LinkName><LinkCaption>></LinkCaption><LinkDescription><3</"
                "LinkDescription><PictureLink>a<</PictureLink><MediaSource>5 <= 6</MediaSource>"
                "</FeedShareRequest>"});
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace ZVK::Testing

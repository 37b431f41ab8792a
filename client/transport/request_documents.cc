#include "client/transport/request_documents.h"

#include <locale>
#include <sstream>
#include <string>

#include "client/context/context.h"
#include "client/context/enumeration_names.h"
#include "client/results/access_token.h"
#include "client/results/form_data.h"
#include "client/transport/named_pipe_request.h"

namespace ZVK::Platform {
namespace {

constexpr std::int32_t kAppEventMessage = 0;
constexpr std::int32_t kAccessTokenMessage = 1;
constexpr std::int32_t kFeedShareMessage = 2;
constexpr std::int32_t kPurchaseMessage = 3;
constexpr std::int32_t kAppRequestMessage = 5;
constexpr std::int32_t kEmberAccessTokenMessage = 6;

// A document under construction: a text stream with the classic number
// format, whatever the game's global locale is.
class Document {
 public:
  explicit Document(const char* root) : root_(root) {
    out_.imbue(std::locale::classic());
    out_ << '<' << root_ << '>';
  }

  Document& Element(const char* name, const std::string& value) {
    out_ << '<' << name << '>' << value << "</" << name << '>';
    return *this;
  }

  // A caller's text, left out when null.
  Document& Text(const char* name, const char* value) {
    if (value != nullptr) out_ << '<' << name << '>' << value << "</" << name << '>';
    return *this;
  }

  // A whole number as unsigned 32 bits, left out when 0.
  Document& Number(const char* name, std::int32_t value) {
    if (value != 0)
      out_ << '<' << name << '>' << static_cast<std::uint32_t>(value) << "</" << name << '>';
    return *this;
  }

  // A float as a default-formatted text stream writes it.
  Document& Float(const char* name, float value) {
    out_ << '<' << name << '>' << value << "</" << name << '>';
    return *this;
  }

  // "AppId", written when the context's app id is not 0.
  Document& AppId() {
    const std::uint64_t appId = Context::Get().appId();
    if (appId != 0) {
      out_ << "<AppId>" << appId << "</AppId>";
    }
    return *this;
  }

  std::string Finish() {
    out_ << "</" << root_ << '>';
    return out_.str();
  }

 private:
  const char* root_;
  std::ostringstream out_;
};

}  // namespace

std::unique_ptr<Request> BuildLoginRequest(const std::vector<std::int32_t>& scopes) {
  Document document("LoginRequest");
  document.AppId();
  std::string permissions;
  for (size_t i = 0; i < scopes.size(); ++i) {
    permissions += LoginScopeName(scopes[i]);
    if (i + 1 < scopes.size()) permissions += ',';
  }
  document.Element("Permissions", permissions);
  return MakeNamedPipeRequest(kAccessTokenMessage, document.Finish());
}

std::unique_ptr<Request> BuildFeedShareRequest(const char* toId, const char* link,
                                               const char* linkName, const char* linkCaption,
                                               const char* linkDescription, const char* pictureLink,
                                               const char* mediaSource) {
  Document document("FeedShareRequest");
  document.AppId()
      .Text("ToId", toId)
      .Text("Link", link)
      .Text("LinkName", linkName)
      .Text("LinkCaption", linkCaption)
      .Text("LinkDescription", linkDescription)
      .Text("PictureLink", pictureLink)
      .Text("MediaSource", mediaSource);
  return MakeNamedPipeRequest(kFeedShareMessage, document.Finish());
}

std::unique_ptr<Request> BuildPayRequest(PayAction action, const char* product,
                                         std::int32_t quantity, std::int32_t quantityMin,
                                         std::int32_t quantityMax, const char* requestId,
                                         const char* pricepointId, const char* testCurrency) {
  const bool item = action == PayAction::kPurchaseItem;
  Document document("PayRequest");
  document.AppId()
      .Element("Method", "pay")
      .Element("Action", item ? "purchaseitem" : "purchaseiap")
      .Text("Product", item ? product : nullptr)
      .Text("ProductId", item ? nullptr : product)
      .Number("Quantity", quantity)
      .Number("QuantityMin", quantityMin)
      .Number("QuantityMax", quantityMax)
      .Text("RequestId", requestId)
      .Text("PricepointId", pricepointId)
      .Text("TestCurrency", testCurrency);
  return MakeNamedPipeRequest(kPurchaseMessage, document.Finish());
}

std::unique_ptr<Request> BuildPayPremiumRequest() {
  Document document("PayPremiumRequest");
  document.AppId();
  return MakeNamedPipeRequest(kPurchaseMessage, document.Finish());
}

std::unique_ptr<Request> BuildAppRequestRequest(const char* message, const char* actionType,
                                                const char* objectId, const char* to,
                                                const char* filters, const char* excludeIds,
                                                std::int32_t maxRecipients, const char* data,
                                                const char* title, bool preSendCallback) {
  Document document("AppRequestRequest");
  document.AppId()
      .Text("Message", message)
      .Text("ActionType", actionType)
      .Text("ObjectId", objectId)
      .Text("To", to)
      .Text("Filters", filters)
      .Text("ExcludeIDs", excludeIds)
      .Number("MaxRecipients", maxRecipients)
      .Text("Data", data)
      .Text("Title", title)
      .Element("PreSendCallback", preSendCallback ? "1" : "0");
  return MakeNamedPipeRequest(kAppRequestMessage, document.Finish());
}

std::unique_ptr<Request> BuildAppRequestSendRequest(const std::string& to) {
  Document document("AppRequestSendRequest");
  document.Element("To", to);
  return MakeNamedPipeRequest(kAppRequestMessage, document.Finish());
}

std::unique_ptr<Request> BuildAppEventRequest(const char* eventName, const FormData* formData,
                                              std::optional<float> valueToSum) {
  Document document("AppEventRequest");
  document.AppId();
  const auto token = Context::Get().GetActiveAccessToken();
  document.Element("AccessToken", token ? token->tokenString : std::string());
  document.Text("EventName", eventName);
  std::string parameters;
  if (formData != nullptr) {
    for (const std::string& key : formData->ListKeys()) {
      parameters += "<Parameter><Key>" + key + "</Key><Value>" + formData->GetValueOrEmpty(key) +
                    "</Value></Parameter>";
    }
  }
  document.Element("Parameters", parameters);
  if (valueToSum && *valueToSum != 0) document.Float("ValueToSum", *valueToSum);
  return MakeNamedPipeRequest(kAppEventMessage, document.Finish());
}

std::unique_ptr<Request> BuildFetchEmberAccessTokenRequest() {
  Document document("FetchEmberAccessTokenRequest");
  document.AppId();
  return MakeNamedPipeRequest(kEmberAccessTokenMessage, document.Finish());
}

}  // namespace ZVK::Platform

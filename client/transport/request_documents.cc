#include "client/transport/request_documents.h"

#include <locale>
#include <sstream>
#include <string>

#include "client/base/enumeration_names.h"
#include "client/base/form_data.h"

namespace ZVK::Platform {
namespace {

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

  // "AppId", written when `appId` is not 0.
  Document& AppId(std::uint64_t appId) {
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

RequestDocument BuildLoginRequest(std::uint64_t appId, const std::vector<std::int32_t>& scopes) {
  Document document("LoginRequest");
  document.AppId(appId);
  std::string permissions;
  for (size_t i = 0; i < scopes.size(); ++i) {
    permissions += LoginScopeName(scopes[i]);
    if (i + 1 < scopes.size()) permissions += ',';
  }
  document.Element("Permissions", permissions);
  return {MessageTypes::kAccessToken, document.Finish()};
}

RequestDocument BuildFeedShareRequest(std::uint64_t appId, const char* toId, const char* link,
                                      const char* linkName, const char* linkCaption,
                                      const char* linkDescription, const char* pictureLink,
                                      const char* mediaSource) {
  Document document("FeedShareRequest");
  document.AppId(appId)
      .Text("ToId", toId)
      .Text("Link", link)
      .Text("LinkName", linkName)
      .Text("LinkCaption", linkCaption)
      .Text("LinkDescription", linkDescription)
      .Text("PictureLink", pictureLink)
      .Text("MediaSource", mediaSource);
  return {MessageTypes::kFeedShare, document.Finish()};
}

RequestDocument BuildPayRequest(std::uint64_t appId, PayAction action, const char* product,
                                std::int32_t quantity, std::int32_t quantityMin,
                                std::int32_t quantityMax, const char* requestId,
                                const char* pricepointId, const char* testCurrency) {
  const bool item = action == PayAction::kPurchaseItem;
  Document document("PayRequest");
  document.AppId(appId)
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
  return {MessageTypes::kPurchase, document.Finish()};
}

RequestDocument BuildPayPremiumRequest(std::uint64_t appId) {
  Document document("PayPremiumRequest");
  document.AppId(appId);
  return {MessageTypes::kPurchase, document.Finish()};
}

RequestDocument BuildAppRequestRequest(std::uint64_t appId, const char* message,
                                       const char* actionType, const char* objectId, const char* to,
                                       const char* filters, const char* excludeIds,
                                       std::int32_t maxRecipients, const char* data,
                                       const char* title, bool preSendCallback) {
  Document document("AppRequestRequest");
  document.AppId(appId)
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
  return {MessageTypes::kAppRequest, document.Finish()};
}

RequestDocument BuildAppRequestSendRequest(const std::string& to) {
  Document document("AppRequestSendRequest");
  document.Element("To", to);
  return {MessageTypes::kAppRequest, document.Finish()};
}

RequestDocument BuildAppEventRequest(std::uint64_t appId, const std::string& accessToken,
                                     const char* eventName, const FormData* formData,
                                     std::optional<float> valueToSum) {
  Document document("AppEventRequest");
  document.AppId(appId);
  document.Element("AccessToken", accessToken);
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
  return {MessageTypes::kAppEvent, document.Finish()};
}

RequestDocument BuildFetchEmberAccessTokenRequest(std::uint64_t appId) {
  Document document("FetchEmberAccessTokenRequest");
  document.AppId(appId);
  return {MessageTypes::kEmberAccessToken, document.Finish()};
}

}  // namespace ZVK::Platform

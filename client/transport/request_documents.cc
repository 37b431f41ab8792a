/*
 * Builds the text of a request by appending to a string stream in one pass. A builder makes one
 * local Document, adds its child elements in a fixed order and ends with Finish, which closes the
 * outer element and returns the text together with the message type and the refusal mark. Texts
 * from outside pass through HoldsMarkup on their way in. A hit does not stop the building: it only
 * records which argument was at fault, and the caller must look at that mark before using the
 * text.
 */
#include "client/transport/request_documents.h"

#include <locale>
#include <sstream>
#include <string>

#include "client/base/enumeration_names.h"
#include "client/base/form_data.h"

namespace ZVK::Platform {
namespace {

// A document under construction: a text stream with the classic number
// format, whatever the game's global locale is, and the first text that
// holds markup.
class Document {
 public:
  // A new stream starts with the global locale, so the classic one must be set before the first
  // number is written. Under another locale 1234567 could come out as "1,234,567" and 1.5 as
  // "1,5".
  explicit Document(const char* root) : root_(root) {
    out_.imbue(std::locale::classic());
    out_ << '<' << root_ << '>';
  }

  // Writes `value` unchecked, so it is for the library's own words and for texts that already went
  // through Refuse.
  Document& Element(const char* name, const std::string& value) {
    out_ << '<' << name << '>' << value << "</" << name << '>';
    return *this;
  }

  // A text from outside (the game, or an earlier answer), checked for
  // markup; `argument` names it.
  Document& Checked(const char* name, const std::string& value, const std::string& argument) {
    Refuse(value, argument);
    return Element(name, value);
  }

  // A caller's text argument, left out when null.
  Document& Text(const char* name, const char* value, const char* argument) {
    // Only null leaves the element out; an empty text still writes an empty element.
    if (value != nullptr) Checked(name, value, argument);
    return *this;
  }

  // Marks the document refused when `value` holds markup and no earlier
  // text did.
  void Refuse(const std::string& value, const std::string& argument) {
    // An empty refusedArgument_ stands for "not refused", so `argument` must not be empty or the
    // refusal would be lost. Once it is set, later texts are not scanned and the first name stays.
    if (refusedArgument_.empty() && HoldsMarkup(value)) refusedArgument_ = argument;
  }

  // A whole number as unsigned 32 bits, left out when 0.
  Document& Number(const char* name, std::int32_t value) {
    if (value != 0)
      out_ << '<' << name << '>' << static_cast<std::uint32_t>(value) << "</" << name << '>';
    return *this;
  }

  // A float as a default-formatted text stream writes it.
  Document& Float(const char* name, float value) {
    // The stream's default precision is six significant digits, so 123456.78 is written as 123457.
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

  // Must be the last call, made once: a second one would append another closing tag. The braces
  // fill RequestDocument by position and depend on the order of its fields.
  RequestDocument Finish(std::int32_t messageType) {
    out_ << "</" << root_ << '>';
    return {messageType, out_.str(), refusedArgument_};
  }

 private:
  // Borrowed, and read again in Finish; the builders pass string literals, which outlive the
  // document.
  const char* root_;
  std::ostringstream out_;
  std::string refusedArgument_;
};

// Compares ranges because isalpha would follow the C locale.
bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Tests the byte after each "<" until one matches. In "x < y <_z" the "<" at 2 is followed by a
// space, so the search resumes at 3, finds the one at 6 and returns true for the "_".
bool HoldsMarkup(const std::string& text) {
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    // A "<" in last place has no byte after it, and no further "<" can follow.
    if (at + 1 == text.size()) return false;
    // Where char is signed, a byte such as 0xC3 would be negative and fail the comparison with
    // 0x80.
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (IsAsciiLetter(next) || next >= 0x80 || next == '_' || next == '/' || next == '!' ||
        next == '?') {
      return true;
    }
  }
  return false;
}

RequestDocument BuildLoginRequest(std::uint64_t appId, const std::vector<std::int32_t>& scopes) {
  Document document("LoginRequest");
  document.AppId(appId);
  std::string permissions;
  for (size_t i = 0; i < scopes.size(); ++i) {
    permissions += LoginScopeName(scopes[i]);
    // No comma follows the last name: three scopes get two commas. An empty list gives an empty
    // text, and "Permissions" is still written.
    if (i + 1 < scopes.size()) permissions += ',';
  }
  document.Element("Permissions", permissions);
  return document.Finish(MessageTypes::kAccessToken);
}

RequestDocument BuildFeedShareRequest(std::uint64_t appId, const char* toId, const char* link,
                                      const char* linkName, const char* linkCaption,
                                      const char* linkDescription, const char* pictureLink,
                                      const char* mediaSource) {
  Document document("FeedShareRequest");
  document.AppId(appId)
      .Text("ToId", toId, "toId")
      .Text("Link", link, "link")
      .Text("LinkName", linkName, "linkName")
      .Text("LinkCaption", linkCaption, "linkCaption")
      .Text("LinkDescription", linkDescription, "linkDescription")
      .Text("PictureLink", pictureLink, "pictureLink")
      .Text("MediaSource", mediaSource, "mediaSource");
  return document.Finish(MessageTypes::kFeedShare);
}

RequestDocument BuildPayRequest(std::uint64_t appId, PayAction action, const char* product,
                                std::int32_t quantity, std::int32_t quantityMin,
                                std::int32_t quantityMax, const char* requestId,
                                const char* pricepointId, const char* testCurrency) {
  // Selects one of "Product" and "ProductId" below: the other gets null, which Text leaves out.
  // The names given for a refusal differ too, matching the parameter of the export that was
  // called.
  const bool item = action == PayAction::kPurchaseItem;
  Document document("PayRequest");
  document.AppId(appId)
      .Element("Method", "pay")
      .Element("Action", item ? "purchaseitem" : "purchaseiap")
      .Text("Product", item ? product : nullptr, "productUrl")
      .Text("ProductId", item ? nullptr : product, "productId")
      .Number("Quantity", quantity)
      .Number("QuantityMin", quantityMin)
      .Number("QuantityMax", quantityMax)
      .Text("RequestId", requestId, "requestId")
      .Text("PricepointId", pricepointId, "pricepointId")
      .Text("TestCurrency", testCurrency, "testCurrency");
  return document.Finish(MessageTypes::kPurchase);
}

// Shares its message type with BuildPayRequest, so both are answered by a purchase message.
RequestDocument BuildPayPremiumRequest(std::uint64_t appId) {
  Document document("PayPremiumRequest");
  document.AppId(appId);
  return document.Finish(MessageTypes::kPurchase);
}

// The flag goes through Element as text because Number would drop a 0, and the "0" has to be
// written.
RequestDocument BuildAppRequestRequest(std::uint64_t appId, const char* message,
                                       const char* actionType, const char* objectId, const char* to,
                                       const char* filters, const char* excludeIds,
                                       std::int32_t maxRecipients, const char* data,
                                       const char* title, bool preSendCallback) {
  Document document("AppRequestRequest");
  document.AppId(appId)
      .Text("Message", message, "message")
      .Text("ActionType", actionType, "actionType")
      .Text("ObjectId", objectId, "objectId")
      .Text("To", to, "to")
      .Text("Filters", filters, "filters")
      .Text("ExcludeIDs", excludeIds, "excludeIds")
      .Number("MaxRecipients", maxRecipients)
      .Text("Data", data, "data")
      .Text("Title", title, "title")
      .Element("PreSendCallback", preSendCallback ? "1" : "0");
  return document.Finish(MessageTypes::kAppRequest);
}

// The recipients come from an app request record, not from an argument, so the refusal name
// describes their origin.
RequestDocument BuildAppRequestSendRequest(const std::string& to) {
  Document document("AppRequestSendRequest");
  document.Checked("To", to, "appRequest (its recipients)");
  return document.Finish(MessageTypes::kAppRequest);
}

RequestDocument BuildAppEventRequest(std::uint64_t appId, const std::string& accessToken,
                                     const char* eventName, const FormData* formData,
                                     std::optional<float> valueToSum) {
  Document document("AppEventRequest");
  document.AppId(appId);
  document.Checked("AccessToken", accessToken, "the active access token");
  document.Text("EventName", eventName, "eventName");
  std::string parameters;
  if (formData != nullptr) {
    for (const std::string& key : formData->ListKeys()) {
      const std::string value = formData->GetValueOrEmpty(key);
      // Keys and values are checked one by one here because the joined `parameters` holds tags of
      // its own, which Checked would refuse. The key goes first, so it is the one named when both
      // hold markup.
      document.Refuse(key, "formData key \"" + key + "\"");
      document.Refuse(value, "formData value of key \"" + key + "\"");
      parameters += "<Parameter><Key>" + key + "</Key><Value>" + value + "</Value></Parameter>";
    }
  }
  document.Element("Parameters", parameters);
  // A missing value and 0 give the same document; -0.0 compares equal to 0 and is left out as
  // well.
  if (valueToSum && *valueToSum != 0) document.Float("ValueToSum", *valueToSum);
  return document.Finish(MessageTypes::kAppEvent);
}

RequestDocument BuildFetchEmberAccessTokenRequest(std::uint64_t appId) {
  Document document("FetchEmberAccessTokenRequest");
  document.AppId(appId);
  return document.Finish(MessageTypes::kEmberAccessToken);
}

}  // namespace ZVK::Platform

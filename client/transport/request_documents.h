// The request documents the library writes to the platform host, one builder
// per document. Pure functions: every value a document holds is passed in
// (the app id, the active token's text, the form data), nothing of the
// arguments is kept, and any thread may build.
//
// Document syntax: one outer element whose name ends in "Request", holding
// child elements "<Name>value</Name>" in a fixed order; no declaration,
// attributes, white space or escaping. Values are the caller's bytes as they
// are. "AppId" is written when the app id is not 0.
//
// Texts that would forge markup. Since nothing is escaped, a text holding
// "<" followed by a letter (of any script: a byte from 0x80 up counts as
// one), "_", "/", "!" or "?" would read as a tag to the platform host: a
// product id of "gems</PayRequest><LoginRequest>..." would end the document
// early and make a second one. Such a document is still built, but marked as
// refused (`refusedArgument` names the first such text), and must never be
// written to the pipe. Every other text passes unchanged ("I <3 you",
// "a < b", "&", ">").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZVK::Platform {

class FormData;

// A document and the message type its answer becomes (never on the wire).
struct RequestDocument {
  std::int32_t messageType = 0;
  std::string text;
  // Empty, or the argument whose text holds markup, as the export's
  // arguments are named ("productId", "formData value of key \"k\"").
  std::string refusedArgument;
  bool refused() const { return !refusedArgument.empty(); }
};

// The failure text of a refused request, as its message reports it.
inline constexpr char kRefusedRequestText[] =
    "The request was not sent: one of its texts holds markup that the platform would read as a "
    "tag.";

// True when `text` holds "<" followed by a letter, a byte from 0x80 up, "_",
// "/", "!" or "?".
bool HoldsMarkup(const std::string& text);

// Text arguments may be null: a null text leaves its element out. Whole
// numbers are written as unsigned 32-bit decimals (-1 as 4294967295) and
// left out when 0. Every text is checked for markup: the text arguments, the
// form data's keys and values, the app request record's recipients and the
// active token's text.

// "LoginRequest": "AppId", then "Permissions" with the scope names in the
// order given, separated by ",". Message type 1.
RequestDocument BuildLoginRequest(std::uint64_t appId, const std::vector<std::int32_t>& scopes);

// "FeedShareRequest": "AppId", "ToId", "Link", "LinkName", "LinkCaption",
// "LinkDescription", "PictureLink", "MediaSource". Message type 2.
RequestDocument BuildFeedShareRequest(std::uint64_t appId, const char* toId, const char* link,
                                      const char* linkName, const char* linkCaption,
                                      const char* linkDescription, const char* pictureLink,
                                      const char* mediaSource);

// Which payment a "PayRequest" makes.
enum class PayAction { kPurchaseIap, kPurchaseItem };

// "PayRequest": "AppId", "Method" ("pay"), "Action" ("purchaseiap" or
// "purchaseitem"), then "Product" (the product URL, purchaseitem only) or
// "ProductId" (purchaseiap only) from `product`, "Quantity", "QuantityMin",
// "QuantityMax", "RequestId", "PricepointId", "TestCurrency". Message type 3.
RequestDocument BuildPayRequest(std::uint64_t appId, PayAction action, const char* product,
                                std::int32_t quantity, std::int32_t quantityMin,
                                std::int32_t quantityMax, const char* requestId,
                                const char* pricepointId, const char* testCurrency);

// "PayPremiumRequest": "AppId" only. Message type 3.
RequestDocument BuildPayPremiumRequest(std::uint64_t appId);

// "AppRequestRequest": "AppId", "Message", "ActionType", "ObjectId", "To",
// "Filters", "ExcludeIDs", "MaxRecipients", "Data", "Title", and always
// "PreSendCallback" ("1" or "0"). Message type 5.
RequestDocument BuildAppRequestRequest(std::uint64_t appId, const char* message,
                                       const char* actionType, const char* objectId, const char* to,
                                       const char* filters, const char* excludeIds,
                                       std::int32_t maxRecipients, const char* data,
                                       const char* title, bool preSendCallback);

// "AppRequestSendRequest": only "To", always written. No "AppId". Message
// type 5.
RequestDocument BuildAppRequestSendRequest(const std::string& to);

// "AppEventRequest": "AppId", "AccessToken" (`accessToken`, the active
// token's text, empty when nobody is logged in), "EventName", "Parameters"
// (one "Parameter" holding "Key" and "Value" per entry of `formData` in
// ascending key order; null counts as empty) and "ValueToSum" when
// `valueToSum` is given and not 0, written as a text stream writes a float
// (1.5, 100, 1.23457e+06). Message type 0: the answer gives no message.
RequestDocument BuildAppEventRequest(std::uint64_t appId, const std::string& accessToken,
                                     const char* eventName, const FormData* formData,
                                     std::optional<float> valueToSum);

// "FetchEmberAccessTokenRequest": "AppId" only. Message type 6.
RequestDocument BuildFetchEmberAccessTokenRequest(std::uint64_t appId);

}  // namespace ZVK::Platform

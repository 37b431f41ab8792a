// The request builders with fuzzed arguments: texts with any bytes or null,
// whole numbers at any value, any app id, scope lists, form data whose keys
// and values hold any bytes, any float. Each document must be exactly what
// the rules of request_documents.h give, written here once more by plain
// concatenation, and carry its message type.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/base/form_data.h"
#include "client/transport/request_documents.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_decimal.h"

using namespace ZVK::Platform;
using namespace ZVK::Fuzzing;

namespace {

// A text argument: null, or bytes that end at their first NUL as the
// builder sees them.
struct TextArgument {
  std::optional<std::string> bytes;
  const char* get() const { return bytes ? bytes->c_str() : nullptr; }
};

TextArgument ConsumeText(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return {};
  return {in.ConsumeRandomLengthString(40)};
}

std::string Element(const std::string& name, const std::string& value) {
  return "<" + name + ">" + value + "</" + name + ">";
}

// The element of a text argument: left out when null.
std::string TextElement(const std::string& name, const TextArgument& text) {
  return text.bytes ? Element(name, std::string(text.get())) : std::string();
}

// A whole number as unsigned 32 bits, left out when 0.
std::string NumberElement(const std::string& name, std::int32_t value) {
  if (value == 0) return std::string();
  return Element(name, ReferenceDecimal(static_cast<std::uint32_t>(value)));
}

std::string AppIdElement(std::uint64_t appId) {
  return appId == 0 ? std::string() : Element("AppId", ReferenceDecimal(appId));
}

std::string ScopeName(std::int32_t scope) {
  switch (scope) {
    case 0:
      return "public_profile";
    case 1:
      return "email";
    case 2:
      return "user_friends";
    case 3:
      return "publish_actions";
    default:
      return "unknown";
  }
}

// General notation with at most six significant digits, as a default text
// stream writes a float.
std::string FloatText(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

void Expect(const RequestDocument& document, std::int32_t type, const std::string& root,
            const std::string& children) {
  ZVK_FUZZ_CHECK(document.messageType == type);
  ZVK_FUZZ_CHECK(document.text == Element(root, children));
}

void FuzzOneBuilder(FuzzedDataProvider& in) {
  const std::uint64_t appId = in.ConsumeBool() ? 0 : in.ConsumeIntegral<std::uint64_t>();
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: {
      std::vector<std::int32_t> scopes(in.ConsumeIntegralInRange<size_t>(0, 6));
      for (auto& scope : scopes) {
        scope =
            in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 4) : in.ConsumeIntegral<std::int32_t>();
      }
      std::string permissions;
      for (size_t i = 0; i < scopes.size(); ++i) {
        if (i > 0) permissions += ",";
        permissions += ScopeName(scopes[i]);
      }
      Expect(BuildLoginRequest(appId, scopes), 1, "LoginRequest",
             AppIdElement(appId) + Element("Permissions", permissions));
      break;
    }
    case 1: {
      TextArgument t[7];
      for (auto& text : t) text = ConsumeText(in);
      Expect(BuildFeedShareRequest(appId, t[0].get(), t[1].get(), t[2].get(), t[3].get(),
                                   t[4].get(), t[5].get(), t[6].get()),
             2, "FeedShareRequest",
             AppIdElement(appId) + TextElement("ToId", t[0]) + TextElement("Link", t[1]) +
                 TextElement("LinkName", t[2]) + TextElement("LinkCaption", t[3]) +
                 TextElement("LinkDescription", t[4]) + TextElement("PictureLink", t[5]) +
                 TextElement("MediaSource", t[6]));
      break;
    }
    case 2: {
      const bool item = in.ConsumeBool();
      const TextArgument product = ConsumeText(in);
      const auto quantity = in.ConsumeIntegral<std::int32_t>();
      const auto quantityMin = in.ConsumeIntegral<std::int32_t>();
      const auto quantityMax = in.ConsumeIntegral<std::int32_t>();
      const TextArgument requestId = ConsumeText(in);
      const TextArgument pricepointId = ConsumeText(in);
      const TextArgument testCurrency = ConsumeText(in);
      Expect(BuildPayRequest(appId, item ? PayAction::kPurchaseItem : PayAction::kPurchaseIap,
                             product.get(), quantity, quantityMin, quantityMax, requestId.get(),
                             pricepointId.get(), testCurrency.get()),
             3, "PayRequest",
             AppIdElement(appId) + Element("Method", "pay") +
                 Element("Action", item ? "purchaseitem" : "purchaseiap") +
                 (item ? TextElement("Product", product) : TextElement("ProductId", product)) +
                 NumberElement("Quantity", quantity) + NumberElement("QuantityMin", quantityMin) +
                 NumberElement("QuantityMax", quantityMax) + TextElement("RequestId", requestId) +
                 TextElement("PricepointId", pricepointId) +
                 TextElement("TestCurrency", testCurrency));
      break;
    }
    case 3:
      Expect(BuildPayPremiumRequest(appId), 3, "PayPremiumRequest", AppIdElement(appId));
      break;
    case 4: {
      TextArgument t[6];
      for (auto& text : t) text = ConsumeText(in);
      const auto maxRecipients = in.ConsumeIntegral<std::int32_t>();
      const TextArgument data = ConsumeText(in);
      const TextArgument title = ConsumeText(in);
      const bool preSend = in.ConsumeBool();
      Expect(
          BuildAppRequestRequest(appId, t[0].get(), t[1].get(), t[2].get(), t[3].get(), t[4].get(),
                                 t[5].get(), maxRecipients, data.get(), title.get(), preSend),
          5, "AppRequestRequest",
          AppIdElement(appId) + TextElement("Message", t[0]) + TextElement("ActionType", t[1]) +
              TextElement("ObjectId", t[2]) + TextElement("To", t[3]) +
              TextElement("Filters", t[4]) + TextElement("ExcludeIDs", t[5]) +
              NumberElement("MaxRecipients", maxRecipients) + TextElement("Data", data) +
              TextElement("Title", title) + Element("PreSendCallback", preSend ? "1" : "0"));
      break;
    }
    case 5: {
      // The record's recipients as the answer gave them, NUL bytes included.
      const std::string to = in.ConsumeRandomLengthString(40);
      Expect(BuildAppRequestSendRequest(to), 5, "AppRequestSendRequest", Element("To", to));
      break;
    }
    case 6: {
      const std::string token = in.ConsumeRandomLengthString(40);
      const TextArgument eventName = ConsumeText(in);
      const bool withForm = in.ConsumeBool();
      FormData form;
      std::map<std::string, std::string> entries;  // std::string orders as unsigned bytes
      for (size_t n = withForm ? in.ConsumeIntegralInRange(0, 5) : 0; n > 0; --n) {
        std::string key = in.ConsumeRandomLengthString(12);
        std::string value = in.ConsumeRandomLengthString(12);
        entries[key] = value;
        form.Set(std::move(key), std::move(value));
      }
      std::optional<float> valueToSum;
      if (in.ConsumeBool()) {
        const auto bits = in.ConsumeIntegral<std::uint32_t>();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        valueToSum = value;
      }
      std::string parameters;
      for (const auto& [key, value] : entries) {
        parameters += Element("Parameter", Element("Key", key) + Element("Value", value));
      }
      const bool sum = valueToSum && *valueToSum != 0;  // -0 is 0; NaN is not
      Expect(BuildAppEventRequest(appId, token, eventName.get(), withForm ? &form : nullptr,
                                  valueToSum),
             0, "AppEventRequest",
             AppIdElement(appId) + Element("AccessToken", token) +
                 TextElement("EventName", eventName) + Element("Parameters", parameters) +
                 (sum ? Element("ValueToSum", FloatText(*valueToSum)) : std::string()));
      break;
    }
    case 7:
      Expect(BuildFetchEmberAccessTokenRequest(appId), 6, "FetchEmberAccessTokenRequest",
             AppIdElement(appId));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  while (in.remaining_bytes() > 0) FuzzOneBuilder(in);
  return 0;
}

// The request builders with fuzzed arguments: texts with any bytes or null,
// whole numbers at any value, any app id, scope lists, form data whose keys
// and values hold any bytes, any float. Each document must keep what the
// protocol promises the platform host, checked on the document as a host
// reads it rather than by building it once more:
// - one outer element, the document's own, and nothing around it;
// - child elements of the document's kind only, each at most once, in the
//   document's fixed order, the ones that are always written present;
// - every text exactly as given: its element is there when the text is not
//   null, and holds the text up to its first NUL;
// - a document any of whose texts holds markup ("<" followed by a letter,
//   a byte from 0x80 up, "_", "/", "!" or "?") is refused, naming the first
//   such text, and every other one is not.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/base/form_data.h"
#include "client/transport/request_documents.h"
#include "fuzz/fuzz_check.h"

using namespace ZVK::Platform;

namespace {

// A text argument: null, or bytes that end at their first NUL as the
// builder sees them.
struct TextArgument {
  std::optional<std::string> bytes;
  const char* get() const { return bytes ? bytes->c_str() : nullptr; }
};

TextArgument ConsumeText(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return {};
  // Now and then a text made to look like markup, or like the start of it.
  static const char* const kPieces[] = {"<",  "</", "<a", "<_", "<!", "<?",           "<\xC3\xA9",
                                        "<3", "< ", ">",  "&",  "x",  "</PayRequest>"};
  if (in.ConsumeIntegralInRange(0, 3) == 0) {
    std::string text;
    for (size_t n = in.ConsumeIntegralInRange(1, 4); n > 0; --n) {
      text += kPieces[in.ConsumeIntegralInRange<size_t>(0, sizeof kPieces / sizeof *kPieces - 1)];
    }
    return {text};
  }
  return {in.ConsumeRandomLengthString(40)};
}

// One element as a host reads it: "<Name>", its value, "</Name>".
struct Element {
  std::string name;
  std::string value;
};

// Reads `text` as elements back to back; empty when it is not that. Values
// run to the first closing tag of their name, which is how the host and the
// library find an element.
std::optional<std::vector<Element>> ReadElements(const std::string& text) {
  std::vector<Element> elements;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '<') return std::nullopt;
    const size_t nameEnd = text.find('>', at);
    if (nameEnd == std::string::npos || nameEnd == at + 1) return std::nullopt;
    const std::string name = text.substr(at + 1, nameEnd - at - 1);
    if (name.find_first_of("</") != std::string::npos) return std::nullopt;
    const std::string closing = "</" + name + ">";
    const size_t close = text.find(closing, nameEnd + 1);
    if (close == std::string::npos) return std::nullopt;
    elements.push_back({name, text.substr(nameEnd + 1, close - nameEnd - 1)});
    at = close + closing.size();
  }
  return elements;
}

// A document's children in their fixed order: each named text argument
// (null for elements that are no text argument) and whether the element is
// always written.
struct Child {
  const char* name;
  std::optional<std::string> text;  // the text argument, when the element is one
  bool isText = false;
  bool always = false;
};

Child Text(const char* name, const TextArgument& argument) {
  return {name, argument.bytes ? std::optional<std::string>(argument.get()) : std::nullopt, true,
          false};
}
Child Text(const char* name, const std::string& value, bool always) {
  return {name, value, true, always};
}
Child Other(const char* name, bool always = false) { return {name, std::nullopt, false, always}; }

// The first text that holds markup, in document order, as the builder names
// it; empty when none does.
struct Named {
  std::string argument;
  std::optional<std::string> text;
};

// The protocol's rule, stated here on its own: "<" followed by a letter, a
// byte from 0x80 up, "_", "/", "!" or "?" would open a tag.
bool OpensATag(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '<') continue;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((next | 0x20) >= 'a' && (next | 0x20) <= 'z') return true;
    if (next >= 0x80 || next == '_' || next == '/' || next == '!' || next == '?') return true;
  }
  return false;
}

std::string FirstWithMarkup(const std::vector<Named>& texts) {
  for (const Named& named : texts) {
    if (named.text && OpensATag(*named.text)) return named.argument;
  }
  return std::string();
}

void CheckDocument(const RequestDocument& document, std::int32_t type, const std::string& root,
                   const std::vector<Child>& children, const std::vector<Named>& texts) {
  ZVK_FUZZ_CHECK(document.messageType == type);
  ZVK_FUZZ_CHECK(document.refusedArgument == FirstWithMarkup(texts));
  // A refused document never reaches a host; its form is no promise.
  if (document.refused()) return;
  const auto outer = ReadElements(document.text);
  ZVK_FUZZ_CHECK(outer && outer->size() == 1 && outer->front().name == root);
  const auto inner = ReadElements(outer->front().value);
  ZVK_FUZZ_CHECK(inner.has_value());
  size_t next = 0;  // the next child the fixed order allows
  for (const Child& child : children) {
    const bool present = next < inner->size() && (*inner)[next].name == child.name;
    if (child.always) ZVK_FUZZ_CHECK(present);
    if (child.isText) {
      ZVK_FUZZ_CHECK(present == child.text.has_value());
      if (present) ZVK_FUZZ_CHECK((*inner)[next].value == *child.text);
    }
    if (present) ++next;
  }
  ZVK_FUZZ_CHECK(next == inner->size());  // nothing else, nothing out of order
}

std::uint64_t ConsumeAppId(FuzzedDataProvider& in) {
  return in.ConsumeBool() ? 0 : in.ConsumeIntegral<std::uint64_t>();
}

void FuzzOneBuilder(FuzzedDataProvider& in) {
  const std::uint64_t appId = ConsumeAppId(in);
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: {
      std::vector<std::int32_t> scopes(in.ConsumeIntegralInRange<size_t>(0, 6));
      for (auto& scope : scopes) scope = in.ConsumeIntegral<std::int32_t>();
      CheckDocument(BuildLoginRequest(appId, scopes), 1, "LoginRequest",
                    {Other("AppId"), Other("Permissions", true)}, {});
      break;
    }
    case 1: {
      TextArgument t[7];
      for (auto& text : t) text = ConsumeText(in);
      const char* names[] = {
          "ToId",        "Link",       "LinkName", "LinkCaption", "LinkDescription",
          "PictureLink", "MediaSource"};
      const char* arguments[] = {
          "toId",        "link",       "linkName", "linkCaption", "linkDescription",
          "pictureLink", "mediaSource"};
      std::vector<Child> children{Other("AppId")};
      std::vector<Named> texts;
      for (int k = 0; k < 7; ++k) {
        children.push_back(Text(names[k], t[k]));
        texts.push_back({arguments[k], children.back().text});
      }
      CheckDocument(BuildFeedShareRequest(appId, t[0].get(), t[1].get(), t[2].get(), t[3].get(),
                                          t[4].get(), t[5].get(), t[6].get()),
                    2, "FeedShareRequest", children, texts);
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
      const Child productChild = Text(item ? "Product" : "ProductId", product);
      const std::vector<Child> children{Other("AppId"),
                                        Text("Method", "pay", true),
                                        Text("Action", item ? "purchaseitem" : "purchaseiap", true),
                                        productChild,
                                        Other("Quantity"),
                                        Other("QuantityMin"),
                                        Other("QuantityMax"),
                                        Text("RequestId", requestId),
                                        Text("PricepointId", pricepointId),
                                        Text("TestCurrency", testCurrency)};
      CheckDocument(
          BuildPayRequest(appId, item ? PayAction::kPurchaseItem : PayAction::kPurchaseIap,
                          product.get(), quantity, quantityMin, quantityMax, requestId.get(),
                          pricepointId.get(), testCurrency.get()),
          3, "PayRequest", children,
          {{item ? "productUrl" : "productId", productChild.text},
           {"requestId", children[7].text},
           {"pricepointId", children[8].text},
           {"testCurrency", children[9].text}});
      break;
    }
    case 3:
      CheckDocument(BuildPayPremiumRequest(appId), 3, "PayPremiumRequest", {Other("AppId")}, {});
      break;
    case 4: {
      TextArgument t[8];
      for (auto& text : t) text = ConsumeText(in);
      const auto maxRecipients = in.ConsumeIntegral<std::int32_t>();
      const bool preSend = in.ConsumeBool();
      const char* names[] = {"Message", "ActionType", "ObjectId", "To",
                             "Filters", "ExcludeIDs", "Data",     "Title"};
      const char* arguments[] = {"message", "actionType", "objectId", "to",
                                 "filters", "excludeIds", "data",     "title"};
      std::vector<Child> children{Other("AppId")};
      std::vector<Named> texts;
      for (int k = 0; k < 8; ++k) {
        if (k == 6) children.push_back(Other("MaxRecipients"));
        children.push_back(Text(names[k], t[k]));
        texts.push_back({arguments[k], children.back().text});
      }
      children.push_back(Text("PreSendCallback", preSend ? "1" : "0", true));
      CheckDocument(
          BuildAppRequestRequest(appId, t[0].get(), t[1].get(), t[2].get(), t[3].get(), t[4].get(),
                                 t[5].get(), maxRecipients, t[6].get(), t[7].get(), preSend),
          5, "AppRequestRequest", children, texts);
      break;
    }
    case 5: {
      // The record's recipients as the answer gave them, NUL bytes included.
      const std::string to = ConsumeText(in).bytes.value_or(in.ConsumeRandomLengthString(40));
      CheckDocument(BuildAppRequestSendRequest(to), 5, "AppRequestSendRequest",
                    {Text("To", to, true)}, {{"appRequest (its recipients)", to}});
      break;
    }
    case 6: {
      const std::string token = ConsumeText(in).bytes.value_or("");
      const TextArgument eventName = ConsumeText(in);
      const bool withForm = in.ConsumeBool();
      FormData form;
      std::map<std::string, std::string> entries;  // std::string orders as unsigned bytes
      for (size_t n = withForm ? in.ConsumeIntegralInRange(0, 5) : 0; n > 0; --n) {
        std::string key = ConsumeText(in).bytes.value_or("");
        std::string value = ConsumeText(in).bytes.value_or("");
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
      std::vector<Named> texts{{"the active access token", token},
                               {"eventName", Text("EventName", eventName).text}};
      for (const auto& [key, value] : entries) {
        texts.push_back({"formData key \"" + key + "\"", key});
        texts.push_back({"formData value of key \"" + key + "\"", value});
      }
      const RequestDocument document = BuildAppEventRequest(appId, token, eventName.get(),
                                                            withForm ? &form : nullptr, valueToSum);
      CheckDocument(document, 0, "AppEventRequest",
                    {Other("AppId"), Text("AccessToken", token, true), Text("EventName", eventName),
                     Other("Parameters", true), Other("ValueToSum")},
                    texts);
      if (document.refused()) break;
      // The parameters: one per entry, in key order, each its key and value
      // as given.
      const auto outer = ReadElements(document.text);
      const auto inner = ReadElements(outer->front().value);
      std::string list;
      for (const Element& element : *inner) {
        if (element.name == "Parameters") list = element.value;
      }
      const auto parameters = ReadElements(list);
      ZVK_FUZZ_CHECK(parameters && parameters->size() == entries.size());
      size_t i = 0;
      for (const auto& [key, value] : entries) {
        const Element& parameter = (*parameters)[i++];
        ZVK_FUZZ_CHECK(parameter.name == "Parameter");
        const auto pair = ReadElements(parameter.value);
        ZVK_FUZZ_CHECK(pair && pair->size() == 2);
        ZVK_FUZZ_CHECK((*pair)[0].name == "Key" && (*pair)[0].value == key);
        ZVK_FUZZ_CHECK((*pair)[1].name == "Value" && (*pair)[1].value == value);
      }
      break;
    }
    case 7:
      CheckDocument(BuildFetchEmberAccessTokenRequest(appId), 6, "FetchEmberAccessTokenRequest",
                    {Other("AppId")}, {});
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  while (in.remaining_bytes() > 0) FuzzOneBuilder(in);
  return 0;
}

// The answer reader and every record's reading, through the message factory,
// for every message type; then every accessor of the message and its record
// through the exports, with null, empty, small, exact and large buffers.
//
// Each accessor must return without a fault, give what the plain readings of
// the element rules below give, and obey the copy-out convention: the full
// length always; nothing written for a null buffer, size 0 or a size below
// the length; otherwise the bytes up to size - 1 or the first NUL and one
// NUL, and not a byte beyond.
//
// Input: one byte choosing the message type (most values pick 0 to 7, the
// others take the next four bytes as any 32-bit type), then the answer text,
// which ends at its first NUL as the readers see it.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/results/message.h"
#include "client/zvk_platform.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_decimal.h"

using namespace ZVK::Fuzzing;

namespace {

constexpr char kCanary = 0x5A;

// The log lines of the typed message exports.
int logLines = 0;
std::string lastLogLine;
void ZVK_CALL KeepLogLine(const char* tag, const char* message) {
  ++logLines;
  lastLogLine = std::string(tag) + ": " + message;
}

// The text between the first "<name>" and the first "</name>" from there on
// (not overlapping the opening tag); empty when either is missing.
std::string Element(const std::string& answer, const std::string& name) {
  const std::string opening = "<" + name + ">";
  const std::string closing = "</" + name + ">";
  const size_t open = answer.find(opening);
  if (open == std::string::npos) return std::string();
  const size_t close = answer.find(closing, open);
  const size_t text = open + opening.size();
  if (close == std::string::npos || close < text) return std::string();
  return answer.substr(text, close - text);
}

std::int64_t Signed64(const std::string& answer, const char* name) {
  return ReferenceSigned64(Element(answer, name).c_str());
}
std::uint32_t Unsigned32(const std::string& answer, const char* name) {
  return ReferenceUnsigned32(Element(answer, name).c_str());
}
bool Flag(const std::string& answer, const char* name) { return Element(answer, name) == "true"; }

using CopyOut = std::function<size_t(char*, size_t)>;

// One call of a text accessor with a buffer of exactly `size` bytes (none
// when `null`), checked against the convention for `text`.
void CheckCopyOutWith(const CopyOut& accessor, const std::string& text, size_t size, bool null) {
  std::vector<char> buffer(size == 0 ? 1 : size, kCanary);
  ZVK_FUZZ_CHECK(accessor(null ? nullptr : buffer.data(), size) == text.size());
  const size_t n = text.size();
  if (null || size == 0 || n > size) {
    for (char byte : buffer) ZVK_FUZZ_CHECK(byte == kCanary);
    return;
  }
  size_t copied = 0;
  while (copied + 1 < size && copied < n && text[copied] != '\0') ++copied;
  ZVK_FUZZ_CHECK(std::memcmp(buffer.data(), text.data(), copied) == 0);
  ZVK_FUZZ_CHECK(buffer[copied] == '\0');
  for (size_t i = copied + 1; i < buffer.size(); ++i) ZVK_FUZZ_CHECK(buffer[i] == kCanary);
}

void CheckCopyOut(const CopyOut& accessor, const std::string& text) {
  const size_t n = text.size();
  CheckCopyOutWith(accessor, text, 0, true);
  CheckCopyOutWith(accessor, text, 64, true);
  const size_t sizes[] = {0, 1, 2, n > 0 ? n - 1 : 0, n, n + 1, n + 17};
  for (size_t size : sizes) CheckCopyOutWith(accessor, text, size, false);
}

// Text accessors of a record: record, buffer, size.
template <typename Record>
void CheckText(size_t (*accessor)(const Record*, char*, size_t), const Record* record,
               const std::string& text) {
  CheckCopyOut([&](char* buffer, size_t size) { return accessor(record, buffer, size); }, text);
  char untouched = kCanary;
  ZVK_FUZZ_CHECK(accessor(nullptr, &untouched, 1) == 0 && untouched == kCanary);
}

// The zvk_Error_* exports read the leading part that every record shares.
void CheckErrorExports(const void* record, const std::string& answer) {
  ZVK_FUZZ_CHECK(zvk_Error_IsResponseError(record) == !Element(answer, "Error").empty());
  ZVK_FUZZ_CHECK(zvk_Error_IsResponseCancelled(record) == Flag(answer, "Cancelled"));
  CheckText(&zvk_Error_GetErrorMessage, record, Element(answer, "Error"));
  ZVK_FUZZ_CHECK(!zvk_Error_IsResponseError(nullptr) && !zvk_Error_IsResponseCancelled(nullptr));
}

std::vector<zvkLoginScope> Permissions(const std::string& text) {
  std::vector<zvkLoginScope> scopes;
  const char* words[] = {"public_profile", "email", "user_friends", "publish_actions"};
  auto add = [&](const std::string& word) {
    zvkLoginScope scope = 4;
    for (int i = 0; i < 4; ++i) {
      if (word == words[i]) scope = i;
    }
    scopes.push_back(scope);
  };
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ',') continue;
    add(text.substr(start, i - start));
    start = i + 1;
  }
  if (start != text.size()) add(text.substr(start));
  return scopes;
}

void CheckAccessToken(const zvkAccessToken* token, const std::string& answer) {
  const std::string tokenText = Element(answer, "AccessToken");
  ZVK_FUZZ_CHECK(zvk_AccessToken_IsValid(token) == !tokenText.empty());
  ZVK_FUZZ_CHECK(zvk_AccessToken_GetUserID(token) == static_cast<zvid>(Signed64(answer, "UserId")));
  ZVK_FUZZ_CHECK(zvk_AccessToken_GetExpirationTimestamp(token) ==
                 Signed64(answer, "ExpirationTimestamp"));
  CheckText(&zvk_AccessToken_GetTokenString, token, tokenText);

  const std::vector<zvkLoginScope> expected = Permissions(Element(answer, "Permissions"));
  const size_t n = expected.size();
  ZVK_FUZZ_CHECK(zvk_AccessToken_GetPermissions(token, nullptr, 0) == n);
  ZVK_FUZZ_CHECK(zvk_AccessToken_GetPermissions(token, nullptr, n + 5) == n);
  const size_t counts[] = {0, n > 0 ? n - 1 : 0, n, n + 3};
  for (size_t count : counts) {
    std::vector<zvkLoginScope> scopes(count + 1, -7);
    ZVK_FUZZ_CHECK(zvk_AccessToken_GetPermissions(token, scopes.data(), count) == n);
    const bool written = n <= count;
    for (size_t i = 0; i < scopes.size(); ++i) {
      ZVK_FUZZ_CHECK(scopes[i] == (written && i < n ? expected[i] : -7));
    }
  }
  ZVK_FUZZ_CHECK(!zvk_AccessToken_IsValid(nullptr) && zvk_AccessToken_GetUserID(nullptr) == 0 &&
                 zvk_AccessToken_GetExpirationTimestamp(nullptr) == 0 &&
                 zvk_AccessToken_GetPermissions(nullptr, nullptr, 0) == 0);
}

void CheckPurchase(const zvkPurchase* purchase, const std::string& answer) {
  const struct {
    size_t (*accessor)(const zvkPurchase*, char*, size_t);
    const char* element;
  } texts[] = {
      {&zvk_Purchase_GetPaymentID, "PaymentId"},
      {&zvk_Purchase_GetCurrency, "Currency"},
      {&zvk_Purchase_GetProductId, "ProductId"},
      {&zvk_Purchase_GetPurchaseToken, "PurchaseToken"},
      {&zvk_Purchase_GetRequestId, "RequestId"},
      {&zvk_Purchase_GetStatus, "Status"},
      {&zvk_Purchase_GetSignedRequest, "SignedRequest"},
      {&zvk_Purchase_GetErrorMessage, "ErrorMessage"},
  };
  for (const auto& text : texts) CheckText(text.accessor, purchase, Element(answer, text.element));
  ZVK_FUZZ_CHECK(zvk_Purchase_GetAmount(purchase) == Unsigned32(answer, "Amount"));
  ZVK_FUZZ_CHECK(zvk_Purchase_GetQuantity(purchase) == Unsigned32(answer, "Quantity"));
  ZVK_FUZZ_CHECK(zvk_Purchase_GetPurchaseTime(purchase) == Signed64(answer, "PurchaseTime"));
  ZVK_FUZZ_CHECK(zvk_Purchase_GetErrorCode(purchase) == Signed64(answer, "ErrorCode"));
  ZVK_FUZZ_CHECK(zvk_Purchase_GetAmount(nullptr) == 0 && zvk_Purchase_GetQuantity(nullptr) == 0 &&
                 zvk_Purchase_GetPurchaseTime(nullptr) == 0 &&
                 zvk_Purchase_GetErrorCode(nullptr) == 0);
}

void CheckFeedShare(const zvkFeedShare* share, const std::string& answer) {
  ZVK_FUZZ_CHECK(zvk_FeedShare_GetPostID(share) == static_cast<zvid>(Signed64(answer, "PostId")));
  ZVK_FUZZ_CHECK(zvk_FeedShare_GetPostID(nullptr) == 0);
}

void CheckAppRequest(zvkAppRequest* request, const std::string& answer) {
  CheckText(&zvk_AppRequest_GetRequestObjectId, static_cast<const zvkAppRequest*>(request),
            Element(answer, "RequestObjectId"));
  CheckText(&zvk_AppRequest_GetTo, static_cast<const zvkAppRequest*>(request),
            Element(answer, "To"));
  const bool sent = Flag(answer, "HasBeenSent");
  ZVK_FUZZ_CHECK(zvk_AppRequest_HasBeenSent(request) == sent);
  // No library is initialised here: a send that would go out fails, and
  // only a send that went out marks the record as sent.
  ZVK_FUZZ_CHECK(zvk_AppRequest_Send(request) == 0);
  ZVK_FUZZ_CHECK(zvk_AppRequest_HasBeenSent(request) == sent);
  ZVK_FUZZ_CHECK(zvk_AppRequest_Send(nullptr) == 0 && !zvk_AppRequest_HasBeenSent(nullptr));
}

void CheckEmberAccessToken(const zvkEmberAccessToken* token, const std::string& answer) {
  CheckText(&zvk_EmberAccessToken_GetTokenString, token, Element(answer, "AccessToken"));
  // The accounts: each "<Account>" in the first "Accounts" and the first
  // "</Account>" after it, one after the other.
  struct Account {
    zvkEmberAccountType type;
    std::string id;
    std::string accessToken;
  };
  std::vector<Account> accounts;
  const std::string list = Element(answer, "Accounts");
  size_t position = 0;
  for (;;) {
    const size_t open = list.find("<Account>", position);
    if (open == std::string::npos) break;
    const size_t close = list.find("</Account>", open + 9);
    if (close == std::string::npos) break;
    const std::string entry = list.substr(open + 9, close - open - 9);
    const std::string type = Element(entry, "AccountType");
    accounts.push_back({type == "LANTERN"          ? 1
                        : type == "ZORVEK_KELVANE" ? 2
                                                   : 0,
                        Element(entry, "Id"), Element(entry, "AccessToken")});
    position = close + 10;
  }
  const size_t count = accounts.size();
  ZVK_FUZZ_CHECK(zvk_EmberAccessToken_GetNumberOfAccounts(token) == count);
  for (size_t i = 0; i < count; ++i) {
    ZVK_FUZZ_CHECK(zvk_EmberAccessToken_GetAccountType(token, i) == accounts[i].type);
    CheckCopyOut(
        [&](char* buffer, size_t size) {
          return zvk_EmberAccessToken_GetAccountID(token, i, buffer, size);
        },
        accounts[i].id);
    CheckCopyOut(
        [&](char* buffer, size_t size) {
          return zvk_EmberAccessToken_GetAccountAccessTokenString(token, i, buffer, size);
        },
        accounts[i].accessToken);
  }
  const size_t outside[] = {count, count + 1, SIZE_MAX};
  for (size_t index : outside) {
    char buffer[8];
    std::memset(buffer, kCanary, sizeof buffer);
    ZVK_FUZZ_CHECK(zvk_EmberAccessToken_GetAccountType(token, index) == 0);
    ZVK_FUZZ_CHECK(zvk_EmberAccessToken_GetAccountID(token, index, buffer, sizeof buffer) == 0);
    ZVK_FUZZ_CHECK(
        zvk_EmberAccessToken_GetAccountAccessTokenString(token, index, buffer, sizeof buffer) == 0);
    for (char byte : buffer) ZVK_FUZZ_CHECK(byte == kCanary);
  }
  ZVK_FUZZ_CHECK(zvk_EmberAccessToken_GetNumberOfAccounts(nullptr) == 0 &&
                 zvk_EmberAccessToken_GetAccountType(nullptr, 0) == 0);
}

// The record exports of `message`: its own gives the same record twice;
// every other gives null and logs one line naming the real type.
template <typename Record>
const Record* RecordExport(const Record* (*get)(const zvkMessage*), const char* name,
                           const zvkMessage* message, bool own) {
  const int before = logLines;
  const Record* record = get(message);
  if (own) {
    ZVK_FUZZ_CHECK(record != nullptr && get(message) == record && logLines == before);
  } else {
    ZVK_FUZZ_CHECK(record == nullptr && logLines == before + 1);
    ZVK_FUZZ_CHECK(lastLogLine == std::string("ZVK_Message: ") + name +
                                      ": caught an ZVKPlatformException: message is of type " +
                                      zvkMessageType_ToString(zvk_Message_GetType(message)));
  }
  ZVK_FUZZ_CHECK(get(nullptr) == nullptr);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvk_SetPlatformLogFunc(&KeepLogLine);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::int32_t type = data[0] % 8;
  size_t used = 1;
  if (data[0] >= 0xF0 && size >= 5) {
    std::memcpy(&type, data + 1, sizeof type);
    used = 5;
  }
  const std::string bytes(reinterpret_cast<const char*>(data + used), size - used);
  const std::string answer(bytes.c_str());  // what the readers see
  const ZVK::Platform::zvkRequestId requestId = size * 2654435761u;

  std::unique_ptr<zvkMessage> message =
      ZVK::Platform::CreateResultMessage(type, bytes.c_str(), requestId);
  const bool hasRecord = type == 1 || type == 2 || type == 3 || type == 5 || type == 6;
  ZVK_FUZZ_CHECK((message != nullptr) == hasRecord);
  if (!message) return 0;
  const zvkMessage* m = message.get();
  ZVK_FUZZ_CHECK(zvk_Message_GetType(m) == type && zvk_Message_GetRequestID(m) == requestId);

  const auto* token =
      RecordExport(&zvk_Message_AccessToken, "zvk_Message_AccessToken", m, type == 1);
  const auto* share = RecordExport(&zvk_Message_FeedShare, "zvk_Message_FeedShare", m, type == 2);
  const auto* purchase = RecordExport(&zvk_Message_Purchase, "zvk_Message_Purchase", m, type == 3);
  const auto* ember =
      RecordExport(&zvk_Message_EmberAccessToken, "zvk_Message_EmberAccessToken", m, type == 6);
  zvkAppRequest* request = zvk_Message_AppRequest(m);
  ZVK_FUZZ_CHECK((request != nullptr) == (type == 5));

  const void* record = request;
  if (token) {
    CheckAccessToken(token, answer);
    record = token;
  }
  if (share) {
    CheckFeedShare(share, answer);
    record = share;
  }
  if (purchase) {
    CheckPurchase(purchase, answer);
    record = purchase;
  }
  if (ember) {
    CheckEmberAccessToken(ember, answer);
    record = ember;
  }
  CheckErrorExports(record, answer);
  if (request) CheckAppRequest(request, answer);

  zvk_FreeMessage(message.release());
  return 0;
}

// What the client library does without a context: names, answer reading,
// logging, records and messages made by hand, and every export called
// before initialisation. This process never creates a context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/context/comma_list.h"
#include "client/context/context.h"
#include "client/context/platform_log.h"
#include "client/exports/copy_out_text.h"
#include "client/exports/record_handles.h"
#include "client/results/access_token.h"
#include "client/results/form_data.h"
#include "client/results/message.h"
#include "client/transport/response_element_reader.h"
#include "client/zvk_platform.h"
#include "tests/client/log_capture.h"

namespace ZVK::Platform {
namespace {

using Testing::LogCapture;

// The four scopes 0 to 3 have names; the first value past either end, 4 and -1, gives the
// lower-case "unknown". ParsePermissionList below turns a text it does not know into 4, so such a
// scope prints as "unknown" again.
TEST(EnumerationNamesTest, LoginScopes) {
  const std::pair<zvkLoginScope, const char*> cases[] = {
      {0, "public_profile"},  {1, "email"},   {2, "user_friends"},
      {3, "publish_actions"}, {4, "unknown"}, {-1, "unknown"}};
  for (const auto& [value, text] : cases)
    EXPECT_STREQ(zvkLoginScope_ToString(value), text) << value;
}

// Type 4 is a gap between 3 and 5 and has no name, just like the values past the ends, 0 and 7.
// The fallback here is the upper-case "UNKNOWN", unlike that of the login scopes.
TEST(EnumerationNamesTest, MessageTypes) {
  const std::pair<zvkMessageType, const char*> cases[] = {
      {1, "zvk_AccessToken"},      {2, "zvk_FeedShare"}, {3, "zvk_Purchase"}, {5, "zvk_AppRequest"},
      {6, "zvk_EmberAccessToken"}, {0, "UNKNOWN"},       {4, "UNKNOWN"},      {7, "UNKNOWN"}};
  for (const auto& [value, text] : cases)
    EXPECT_STREQ(zvkMessageType_ToString(value), text) << value;
}

TEST(EnumerationNamesTest, InitializeResultsRoundTripAndUnknownTexts) {
  // The range includes -7, whose text is "UNKNOWN". It still makes the round trip, because
  // FromString gives -7 for that text too.
  for (int value = 0; value >= -8; --value) {
    EXPECT_EQ(zvkPlatformInitializeResult_FromString(zvkPlatformInitializeResult_ToString(value)),
              value);
  }
  EXPECT_STREQ(zvkPlatformInitializeResult_ToString(0), "SUCCESS");
  EXPECT_STREQ(zvkPlatformInitializeResult_ToString(-8), "INVALID_CREDENTIALS");
  // The other values here share the text of -7, so they do not survive a round trip: -12 prints as
  // "UNKNOWN" and would be read back as -7.
  for (int value : {-7, -10, -11, -12, 1}) {
    EXPECT_STREQ(zvkPlatformInitializeResult_ToString(value), "UNKNOWN") << value;
  }
  EXPECT_EQ(zvkPlatformInitializeResult_FromString("SUCCESS"), 0);
  // The match is exact: a different case, a trailing blank or an empty text all end in the same -7
  // as a text that is really unknown.
  for (const char* text : {"success", "SUCCESS ", "", "UNKNOWN"}) {
    EXPECT_EQ(zvkPlatformInitializeResult_FromString(text), -7) << text;
  }
  EXPECT_EQ(zvkPlatformInitializeResult_FromString(nullptr), -7);
}

// The text runs from the first exact opening tag to the first closing tag after it, with no
// counting of nested elements. In "<A>out<A>in</A>rest</A>" it therefore ends at the inner closing
// tag and gives "out<A>in". A missing or unclosed element gives the empty text, so callers cannot
// tell it from an empty element.
TEST(ResponseReaderTest, ElementTextIsFoundByExactTags) {
  struct Case {
    const char* what;
    const char* answer;
    const char* name;
    const char* text;
  } cases[] = {
      {"plain", "<R><A>x</A></R>", "A", "x"},
      {"empty element", "<A></A>", "A", ""},
      {"stray closing tag first", "junk</A> <A>found</A>", "A", "found"},
      {"no closing tag", "<A>open", "A", ""},
      {"first of two", "<A>1</A><A>2</A>", "A", "1"},
      {"nested in itself", "<A>out<A>in</A>rest</A>", "A", "out<A>in"},
      {"blank inside the tag", "<A >x</A >", "A", ""},
      {"case matters", "<a>x</a>", "A", ""},
      {"prefix name", "<Accounts><Account>1</Account></Accounts>", "Account", "1"},
      {"longer name", "<Accounts><Account>1</Account></Accounts>", "Accounts",
       "<Account>1</Account>"},
      {"nested elements come as text", "<P><K>a</K></P>", "P", "<K>a</K>"},
      {"missing", "<B>x</B>", "A", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetElementText(c.answer, c.name), c.text) << c.what;
}

TEST(ResponseReaderTest, AnswerEndsAtItsFirstNulByte) {
  // The array holds both elements, but it is passed without its size, so reading ends at the zero
  // byte after "</A>" and B counts as missing.
  const char answer[] = "<A>1</A>\0<B>2</B>";
  EXPECT_EQ(GetElementText(answer, "B"), "");
}

// The typed readers convert the text of element V. None of them reports a failure: a text that
// cannot be read gives false or 0.
TEST(ResponseReaderTest, TypedReaders) {
  auto doc = [](const std::string& text) { return "<V>" + text + "</V>"; };
  // Only the exact text "true" counts; case, a leading blank and "1" all make it false.
  const std::pair<std::string, bool> bools[] = {{"true", true},   {"True", false}, {"TRUE", false},
                                                {" true", false}, {"1", false},    {"", false}};
  for (const auto& [text, value] : bools)
    EXPECT_EQ(ReadBool(doc(text).c_str(), "V"), value) << text;

  // Leading blanks and a sign are accepted, and reading stops at the first character that is not a
  // digit: "  -42abc" gives -42. Values outside the 64-bit range are clamped to its nearest end.
  const std::pair<std::string, std::int64_t> int64s[] = {{"  -42abc", -42},
                                                         {"abc", 0},
                                                         {"", 0},
                                                         {"99999999999999999999", INT64_MAX},
                                                         {"-99999999999999999999", INT64_MIN},
                                                         {"+7", 7}};
  for (const auto& [text, value] : int64s)
    EXPECT_EQ(ReadInt64(doc(text).c_str(), "V"), value) << text;

  // A value too large for 32 bits gives 0; it is neither clamped nor cut to its low bits, which
  // for 99999999999 would leave 1215752191. A minus sign is accepted and wraps around 2^32:
  // "-4294967295" gives 4294967296 - 4294967295 = 1, and "-1" gives 4294967295.
  const std::pair<std::string, std::uint32_t> uint32s[] = {{"4294967295", 4294967295u},
                                                           {"4294967296", 0},
                                                           {"-1", 4294967295u},
                                                           {" 7", 7},
                                                           {"x7", 0},
                                                           {"", 0},
                                                           {"12ab", 12},
                                                           {"-4294967295", 1},
                                                           {"99999999999", 0}};
  for (const auto& [text, value] : uint32s)
    EXPECT_EQ(ReadUInt32(doc(text).c_str(), "V"), value) << text;

  EXPECT_EQ(ReadString("<V>a b</V>", "V"), "a b");
  // A missing element reads like an empty one, as 0.
  EXPECT_EQ(ReadInt64("<W>1</W>", "V"), 0);
}

// Both slash and backslash end a directory part, and the tag stops at the first dot after the last
// of them: "dir/sub\\ZVK_Message.cc.in" gives "ZVK_Message", not "ZVK_Message.cc". A path that
// ends in a slash, or a name that begins with a dot, leaves an empty tag.
TEST(PlatformLogTest, TagIsTheBaseNameUpToItsFirstDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"ZVK_Message.cc", "ZVK_Message"},
      {"dir/sub\\ZVK_Message.cc.in", "ZVK_Message"},
      {"ZVK_Message", "ZVK_Message"},
      {"a/b/", ""},
      {".hidden", ""}};
  for (const auto& [file, tag] : cases) EXPECT_EQ(LogTagForSourceFile(file), tag) << file;
  // Longer names are cut: of 200 characters, 127 remain.
  EXPECT_EQ(LogTagForSourceFile(std::string(200, 'x').c_str()).size(), 127u);
}

TEST(PlatformLogTest, LongMessagesReachTheSinkWhole) {
  // The capture replaces the sink for the whole process and puts the default one back when it is
  // destroyed. The next test relies on that, as it expects the default sink to be in place.
  LogCapture capture;
  // With its zero byte, the first text fills 512 bytes exactly and the second goes beyond that.
  // Both must arrive uncut, and the short line after them must carry nothing left over from them.
  const std::string m511(511, 'm');
  const std::string m600(600, 'n');
  PlatformLog(0, "x/ZVK_Message.cc", "%s", m511.c_str());
  PlatformLog(0, "x/ZVK_Message.cc", "%s", m600.c_str());
  PlatformLog(0, "x/ZVK_Message.cc", "%d-%s", 7, "ab");
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"[ZVK_Message] " + m511, "[ZVK_Message] " + m600,
                                      "[ZVK_Message] 7-ab"}));
}

TEST(PlatformLogTest, DefaultSinkWritesTheLineToStandardErrorWithoutAContext) {
  // This is a precondition, not a result: the default sink writes to standard error only as long
  // as the library is not initialised.
  ASSERT_FALSE(Context::Exists());
  ::testing::internal::CaptureStderr();
  PlatformLog(0, "ZVK_Message.cc", "abc");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ZVK_Message] abc\n");
}

TEST(PlatformLogTest, NullSinkDropsEveryLine) {
  ::testing::internal::CaptureStderr();
  // Null is a valid sink and means silence; it does not bring back the default.
  zvk_SetPlatformLogFunc(nullptr);
  PlatformLog(0, "ZVK_Message.cc", "dropped");
  // This call logs a line of its own, as MessageExportsTest shows, so the empty output covers
  // lines from the exports as well as direct calls.
  zvk_Message_GetType(nullptr);
  // The sink is shared by the whole process, so leaving it null would silence the default sink for
  // whatever runs later.
  zvk_SetPlatformLogFunc(&DefaultPlatformLogFunc);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The result is always the full length of the text, whatever was written, so a caller can ask with
// a null buffer first and then pass length + 1. A size below the length writes nothing at all. A
// size equal to the length still writes, but gives the last place to the zero byte: "abcde" with
// size 5 arrives as "abcd".
TEST(CopyOutTextTest, ConventionForEveryBufferSize) {
  struct Case {
    const char* what;
    bool nullBuffer;
    size_t size;
    std::string written;  // "?" marks bytes left untouched
  } cases[] = {
      {"null buffer asks for the length", true, 10, ""},
      {"size 0 writes nothing", false, 0, "??????"},
      {"size below the length writes nothing", false, 3, "??????"},
      {"size equal to the length loses the last byte", false, 5, std::string("abcd\0?", 6)},
      {"size one more gets it all", false, 6, std::string("abcde\0", 6)},
      {"larger size", false, 6, std::string("abcde\0", 6)},
  };
  for (const Case& c : cases) {
    // Six marks are exactly the length of "abcde" plus its zero byte, so comparing the whole
    // buffer also shows any byte that should have been left alone.
    std::string buffer(6, '?');
    EXPECT_EQ(CopyOutText("abcde", c.nullBuffer ? nullptr : buffer.data(), c.size), 5u) << c.what;
    if (!c.nullBuffer) {
      EXPECT_EQ(buffer, c.written) << c.what;
    }
  }
  std::string buffer(8, '?');
  // The result counts all five bytes although the copy ends after "ab", so it can be larger than
  // the length of the text that arrives.
  EXPECT_EQ(CopyOutText(std::string("ab\0cd", 5), buffer.data(), 8), 5u);
  EXPECT_EQ(buffer.substr(0, 3), std::string("ab\0", 3)) << "copying stops at an inner NUL";
}

// Every piece between commas gives one scope, and one that is not an exact name gives 4. This
// holds for the empty piece in "email,,email" and for " user_friends" with its blank. An empty
// piece at the very end is dropped, so "email," gives one scope while ",email" gives two.
TEST(AccessTokenTest, PermissionListsAreSplitOnCommasWithoutTrimming) {
  const std::pair<const char*, std::vector<std::int32_t>> cases[] = {
      {"email,user_friends", {1, 2}},
      {"email, user_friends", {1, 4}},
      {"email,", {1}},
      {",email", {4, 1}},
      {"email,,email", {1, 4, 1}},
      {"", {}},
      {"public_profile,publish_actions,Email", {0, 3, 4}}};
  for (const auto& [text, scopes] : cases) EXPECT_EQ(ParsePermissionList(text), scopes) << text;
}

TEST(AccessTokenTest, AnswerWithoutATokenIsReadWithoutTouchingTheContext) {
  AccessToken token;
  // Parse returns true although the answer reports a cancelled login with an error. Whether there
  // is a usable token is a separate question, which IsValid answers below.
  ASSERT_TRUE(token.Parse(
      "<R><UserId>-1</UserId><ExpirationTimestamp>17</ExpirationTimestamp>"
      "<Permissions>email</Permissions><Cancelled>true</Cancelled><Error>e</Error></R>"));
  // The id is read as a signed 64-bit number and stored unsigned, so -1 becomes 2^64 - 1.
  EXPECT_EQ(token.userId, 18446744073709551615u);
  EXPECT_EQ(token.expirationTimestamp, 17);
  EXPECT_TRUE(token.cancelled);
  EXPECT_EQ(token.error, "e");
  EXPECT_FALSE(zvk_AccessToken_IsValid(Wrap(&token)));

  // The value is one more than the largest signed 64-bit number. The unsigned field could hold it,
  // but the signed reading clamps it first.
  AccessToken big;
  big.Parse("<UserId>9223372036854775808</UserId>");
  EXPECT_EQ(big.userId, 9223372036854775807u) << "the 64-bit reading saturates";
}

TEST(AccessTokenExportsTest, AccessorsCopyOutAndHandleNull) {
  AccessToken token;
  token.userId = 42;
  token.tokenString = "tok";
  token.permissions = {1, 2, 4};
  token.expirationTimestamp = -5;
  const zvkAccessToken* handle = Wrap(&token);
  EXPECT_TRUE(zvk_AccessToken_IsValid(handle));
  EXPECT_EQ(zvk_AccessToken_GetUserID(handle), 42u);
  EXPECT_EQ(zvk_AccessToken_GetExpirationTimestamp(handle), -5);
  char text[4] = "???";
  // Size 3 equals the length of "tok", so the last letter gives way to the zero byte; only size 4
  // brings the whole text.
  EXPECT_EQ(zvk_AccessToken_GetTokenString(handle, text, 3), 3u);
  EXPECT_STREQ(text, "to");
  EXPECT_EQ(zvk_AccessToken_GetTokenString(handle, text, 4), 3u);
  EXPECT_STREQ(text, "tok");

  // 9 is no scope value, so an element that still holds it was not written. The list needs no
  // terminator, so an array of exactly the count is enough here, unlike for texts. The result is
  // the count in every case.
  zvkLoginScope scopes[3] = {9, 9, 9};
  EXPECT_EQ(zvk_AccessToken_GetPermissions(handle, nullptr, 0), 3u);
  EXPECT_EQ(zvk_AccessToken_GetPermissions(handle, scopes, 2), 3u);
  EXPECT_EQ(scopes[0], 9) << "too small an array receives nothing";
  EXPECT_EQ(zvk_AccessToken_GetPermissions(handle, scopes, 3), 3u);
  EXPECT_EQ(std::vector<zvkLoginScope>(scopes, scopes + 3), (std::vector<zvkLoginScope>{1, 2, 4}));

  EXPECT_FALSE(zvk_AccessToken_IsValid(nullptr));
  EXPECT_EQ(zvk_AccessToken_GetUserID(nullptr), 0u);
  EXPECT_EQ(zvk_AccessToken_GetExpirationTimestamp(nullptr), 0);
  EXPECT_EQ(zvk_AccessToken_GetTokenString(nullptr, text, 4), 0u);
  EXPECT_EQ(zvk_AccessToken_GetPermissions(nullptr, scopes, 3), 0u);
}

// The gap at 4 and the values past the ends have no record type and give null, which callers must
// check for. For a type that has one, even an empty answer gives a message, with its fields at
// their empty values and the request id passed in.
TEST(MessageFactoryTest, TypesWithoutARecordGiveNoMessage) {
  for (int type : {0, 4, 7, -1})
    EXPECT_EQ(CreateResultMessage(type, "<A>1</A>", 9), nullptr) << type;
  auto purchase = CreateResultMessage(3, "", 11);
  ASSERT_NE(purchase, nullptr);
  EXPECT_EQ(zvk_Message_GetType(purchase.get()), 3);
  EXPECT_EQ(purchase->requestId, 11u);
  EXPECT_NE(zvk_Message_Purchase(purchase.get()), nullptr);
}

TEST(MessageExportsTest, WrongKindAndNullHandlesLogTheirLines) {
  LogCapture capture;
  auto purchase = CreateResultMessage(3, "", 1);
  auto share = CreateResultMessage(2, "", 2);
  EXPECT_EQ(zvk_Message_AccessToken(purchase.get()), nullptr);
  EXPECT_EQ(zvk_Message_EmberAccessToken(share.get()), nullptr);
  // A null message gives null here without a log line, while GetType logs one on every call. That
  // is why five calls leave only four lines.
  EXPECT_EQ(zvk_Message_AccessToken(nullptr), nullptr);
  EXPECT_EQ(zvk_Message_GetType(nullptr), 0);
  EXPECT_EQ(zvk_Message_GetType(nullptr), 0);
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{
                "[ZVK_Message] zvk_Message_AccessToken: caught an ZVKPlatformException: message is "
                "of type zvk_Purchase",
                "[ZVK_Message] zvk_Message_EmberAccessToken: caught an ZVKPlatformException: "
                "message is of type zvk_FeedShare",
                "[ZVK_Message] zvk_Message_GetType: got a null handle, returning a zero value",
                "[ZVK_Message] zvk_Message_GetType: got a null handle, returning a zero value"}));
  // Asking twice gives the same address: the accessor does not build a new record for each call.
  EXPECT_EQ(zvk_Message_FeedShare(share.get()), zvk_Message_FeedShare(share.get()));
  EXPECT_NE(zvk_Message_FeedShare(share.get()), nullptr);
}

TEST(MessageExportsTest, EveryKindGivesItsOwnRecordOnly) {
  // The order must match that of the accessors in has below, since has[k] is compared with
  // types[k]. Index 3, for example, stands for type 5 and zvk_Message_AppRequest.
  const int types[] = {1, 2, 3, 5, 6};
  LogCapture capture;
  for (int type : types) {
    // No token in the answer, so no context is needed even for type 1.
    auto message = CreateResultMessage(type, "<R></R>", 1);
    ASSERT_NE(message, nullptr) << type;
    const bool has[] = {zvk_Message_AccessToken(message.get()) != nullptr,
                        zvk_Message_FeedShare(message.get()) != nullptr,
                        zvk_Message_Purchase(message.get()) != nullptr,
                        zvk_Message_AppRequest(message.get()) != nullptr,
                        zvk_Message_EmberAccessToken(message.get()) != nullptr};
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(has[k], types[k] == type) << type << " asked as " << types[k];
    // release() gives up the smart pointer's ownership, so the message is freed once, by the
    // export; passing get() would free it a second time at the end of the loop body.
    zvk_FreeMessage(message.release());
  }
  // Five messages asked through five accessors make 25 calls. Five of them match, and each of the
  // other 20 logs one line.
  EXPECT_EQ(capture.lines().size(), 20u);
}

// The calls that send a request return 0 here. This cannot be mistaken for a request id, as the
// first id a process gives out is 1.
TEST(ExportsBeforeInitialisationTest, ReturnNothingAndRaiseNothing) {
  ASSERT_FALSE(Context::Exists());
  const zvkLoginScope scopes[] = {1};
  EXPECT_EQ(zvk_Login(), 0u);
  EXPECT_EQ(zvk_Login_WithScopes(1, scopes), 0u);
  EXPECT_EQ(zvk_PopMessage(), nullptr);
  EXPECT_FALSE(zvk_IsLoggedIn());
  EXPECT_EQ(zvk_AccessToken_GetActiveAccessToken(), nullptr);
  EXPECT_EQ(zvk_FeedShare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(zvk_PurchaseIAP("p", 1, 0, 0, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(zvk_PayPremium(), 0u);
  EXPECT_EQ(
      zvk_AppRequest(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
      0u);
  EXPECT_EQ(zvk_LogAppEvent("e", nullptr), 0u);
  EXPECT_EQ(zvk_ActivateApp(), 0u);
  EXPECT_EQ(zvk_FetchEmberAccessToken(), 0u);
  zvk_FreeMessage(nullptr);
  EXPECT_FALSE(zvk_IsPlatformInitialized());
}

// The order is that of unsigned bytes: "B" (0x42) comes before "a" (0x61), and 0xE9 comes last.
// Compared as signed characters, 0xE9 would be negative and sort before "B".
TEST(FormDataTest, KeysAreKeptInByteOrderAndSetTwiceReplaces) {
  zvkFormData* form = zvk_FormData_CreateNew();
  for (const char* key : {"b", "a", "B", "ab", ""})
    zvk_FormData_Set(form, key, std::strlen(key), "v", 1);
  zvk_FormData_Set(form, "\xE9", 1, "high", 4);
  // Setting "a" again replaces its value and adds no entry: the list below still has six keys, and
  // the value's length is now 6.
  zvk_FormData_Set(form, "a", 1, "second", 6);
  // The handle is the address of the FormData itself, so the cast reaches the methods that the
  // exports do not offer.
  const auto* data = reinterpret_cast<const FormData*>(form);
  EXPECT_EQ(data->ListKeys(), (std::vector<std::string>{"", "B", "a", "ab", "b", "\xE9"}));
  EXPECT_EQ(zvk_FormData_Get(form, "a", 1, nullptr, 0), 6u);
  // Six bytes hold "second" without its zero byte, so the same rule as in CopyOutText costs the
  // last letter.
  char exact[6];
  EXPECT_EQ(zvk_FormData_Get(form, "a", 1, exact, 6), 6u);
  EXPECT_STREQ(exact, "secon");
  EXPECT_EQ(data->GetValueOrEmpty("missing"), "");
  EXPECT_FALSE(zvk_FormData_Has(form, "missing", 7)) << "reading never adds an entry";
  zvk_FormData_Dispose(form);
}

// Keys and values are stored by the length given, not up to a zero byte, so "k\0x" and "k" are
// different keys. Only the copy out treats a zero byte as the end, and the result still counts all
// three bytes of the value.
TEST(FormDataTest, EmbeddedNulBytesAndTheEmptyKey) {
  zvkFormData* form = zvk_FormData_CreateNew();
  zvk_FormData_Set(form, "k\0x", 3, "a\0b", 3);
  EXPECT_TRUE(zvk_FormData_Has(form, "k\0x", 3));
  EXPECT_FALSE(zvk_FormData_Has(form, "k", 1));
  char buffer[8] = "???????";
  EXPECT_EQ(zvk_FormData_Get(form, "k\0x", 3, buffer, sizeof(buffer)), 3u);
  EXPECT_EQ(std::string(buffer, 2), std::string("a\0", 2)) << "the copy stops at the zero byte";
  // An absent key still writes the terminator, so the earlier text in the buffer is gone. A null
  // form, in the next test, leaves the buffer as it was.
  EXPECT_EQ(zvk_FormData_Get(form, "absent", 6, buffer, sizeof(buffer)), 0u);
  EXPECT_STREQ(buffer, "") << "an absent key reads as the empty text";

  // A null key of length 0 is the same key as "", and an ordinary one: it can be set, read and
  // deleted.
  zvk_FormData_Set(form, nullptr, 0, "e", 1);
  EXPECT_TRUE(zvk_FormData_Has(form, "", 0));
  EXPECT_EQ(zvk_FormData_Get(form, nullptr, 0, nullptr, 0), 1u);
  zvk_FormData_Delete(form, nullptr, 0);
  // Deleting a key that is not there does nothing, and the other entry must survive both
  // deletions.
  zvk_FormData_Delete(form, "absent", 6);
  EXPECT_FALSE(zvk_FormData_Has(form, "", 0));
  EXPECT_TRUE(zvk_FormData_Has(form, "k\0x", 3));
  zvk_FormData_Dispose(form);
}

TEST(FormDataTest, NullFormDataIsANoOp) {
  char buffer[2] = "?";
  zvk_FormData_Set(nullptr, "k", 1, "v", 1);
  zvk_FormData_Delete(nullptr, "k", 1);
  EXPECT_FALSE(zvk_FormData_Has(nullptr, "k", 1));
  EXPECT_EQ(zvk_FormData_Get(nullptr, "k", 1, buffer, 2), 0u);
  EXPECT_STREQ(buffer, "?");
  zvk_FormData_Dispose(nullptr);
}

// Empty pieces at the start and in the middle are kept, so later pieces keep their index, but an
// empty piece at the end is dropped. A lone comma therefore gives one empty piece, not two. Blanks
// stay part of their piece.
TEST(AppRequestRecipientsTest, SplitOnComma) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {"11,22,33", {"11", "22", "33"}},
      {"11,,33", {"11", "", "33"}},
      {"11,22,", {"11", "22"}},
      {",11", {"", "11"}},
      {",", {""}},
      {" a , b", {" a ", " b"}}};
  for (const auto& [text, pieces] : cases) EXPECT_EQ(SplitOnComma(text), pieces) << text;
}

// The size must cover the digits plus the zero byte: the 20 digits of 18446744073709551615 need 21
// bytes. Unlike CopyOutText, one byte too few writes nothing and returns false instead of losing
// the last digit.
TEST(ZvidTest, ToStringNeedsRoomForTheDigitsAndTheNul) {
  struct Case {
    zvid id;
    size_t size;
    bool written;
    const char* text;
  } cases[] = {{0, 2, true, "0"},
               {0, 1, false, ""},
               {9223372036854775807u, 20, true, "9223372036854775807"},
               {18446744073709551615u, 21, true, "18446744073709551615"},
               {18446744073709551615u, 20, false, ""}};
  for (const Case& c : cases) {
    char buffer[32] = "untouched";
    EXPECT_EQ(zvid_ToString(buffer, c.size, c.id), c.written) << c.id << " in " << c.size;
    EXPECT_STREQ(buffer, c.written ? c.text : "untouched") << c.id;
  }
  EXPECT_FALSE(zvid_ToString(nullptr, 32, 5));
}

// The text is read as a signed 64-bit number and stored unsigned, so 18446744073709551615 is
// clamped to 9223372036854775807, while "-1" wraps to 18446744073709551615. Ids above the signed
// maximum thus do not survive zvid_ToString followed by zvid_FromString. The result is false
// whenever 0 is stored, so "0" looks the same as a text without a number.
TEST(ZvidTest, FromStringClampsAndAlwaysStores) {
  struct Case {
    const char* text;
    zvid stored;
    bool result;
  } cases[] = {{"0", 0, false},
               {"abc", 0, false},
               {"9223372036854775807", 9223372036854775807u, true},
               {"18446744073709551615", 9223372036854775807u, true},
               {"-1", 18446744073709551615u, true},
               {"  42x", 42, true},
               {nullptr, 0, false}};
  for (const Case& c : cases) {
    // None of the cases expects this value, so a call that returned false without storing would be
    // noticed.
    zvid id = 12345;
    EXPECT_EQ(zvid_FromString(&id, c.text), c.result) << (c.text ? c.text : "null");
    EXPECT_EQ(id, c.stored) << (c.text ? c.text : "null");
  }
}

// Both fields follow the rules of ReadUInt32: reading stops at the dot of "199.99", 4294967296 is
// out of range and gives 0, and "-1" wraps to 4294967295.
TEST(PurchaseTest, WholeNumbersFollowTheUnsigned32BitConversion) {
  const std::pair<const char*, std::uint32_t> amounts[] = {{"199", 199},      {" 199", 199},
                                                           {"199.99", 199},   {"abc", 0},
                                                           {"4294967296", 0}, {"-1", 4294967295u}};
  for (const auto& [text, value] : amounts) {
    Purchase purchase;
    purchase.Parse(
        (std::string("<Amount>") + text + "</Amount><Quantity>" + text + "</Quantity>").c_str());
    EXPECT_EQ(purchase.amount, value) << text;
    EXPECT_EQ(purchase.quantity, value) << text;
  }
  Purchase empty;
  // An answer without any of the elements still parses successfully, so the result of Parse does
  // not say that a purchase took place.
  ASSERT_TRUE(empty.Parse("<PayResponse></PayResponse>"));
  EXPECT_EQ(zvk_Purchase_GetAmount(Wrap(&empty)), 0u);
  EXPECT_EQ(zvk_Purchase_GetPaymentID(Wrap(&empty), nullptr, 0), 0u);
}

TEST(RecordExportsTest, NullRecordsGiveZeroAndWriteNothing) {
  // All the calls share this buffer and it is compared once at the end. Null records must not even
  // write a terminator, which would turn the text into "".
  char buffer[4] = "???";
  EXPECT_EQ(zvk_Purchase_GetPaymentID(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetAmount(nullptr), 0u);
  EXPECT_EQ(zvk_Purchase_GetCurrency(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetPurchaseTime(nullptr), 0);
  EXPECT_EQ(zvk_Purchase_GetProductId(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetPurchaseToken(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetQuantity(nullptr), 0u);
  EXPECT_EQ(zvk_Purchase_GetRequestId(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetStatus(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetSignedRequest(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_Purchase_GetErrorCode(nullptr), 0);
  EXPECT_EQ(zvk_Purchase_GetErrorMessage(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_AppRequest_GetTo(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_AppRequest_GetRequestObjectId(nullptr, buffer, 4), 0u);
  EXPECT_FALSE(zvk_AppRequest_HasBeenSent(nullptr));
  EXPECT_FALSE(zvk_Error_IsResponseError(nullptr));
  EXPECT_FALSE(zvk_Error_IsResponseCancelled(nullptr));
  EXPECT_EQ(zvk_Error_GetErrorMessage(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_EmberAccessToken_GetTokenString(nullptr, buffer, 4), 0u);
  EXPECT_EQ(zvk_EmberAccessToken_GetAccountType(nullptr, 0), 0);
  EXPECT_EQ(zvk_EmberAccessToken_GetAccountID(nullptr, 0, buffer, 4), 0u);
  EXPECT_STREQ(buffer, "???");
}

TEST(RecordExportsTest, EveryRecordBeginsWithItsResponseBase) {
  AccessToken token;
  FeedShare share;
  Purchase purchase;
  AppRequest request;
  EmberAccessToken ember;
  // The first pointer of each pair is the record's own address, the second its address as a
  // ResponseBase. The compiler would shift the second if the base were not at offset 0, and code
  // that takes a record's untyped address for its base would then read the wrong bytes.
  const std::pair<const void*, const ResponseBase*> records[] = {{&token, &token},
                                                                 {&share, &share},
                                                                 {&purchase, &purchase},
                                                                 {&request, &request},
                                                                 {&ember, &ember}};
  for (const auto& [record, base] : records) EXPECT_EQ(record, static_cast<const void*>(base));
}

TEST(RecordExportsTest, SendingBeforeInitialisationSendsNothingAndKeepsTheRecordUnsent) {
  ASSERT_FALSE(Context::Exists());
  AppRequest request;
  // The 0 means that no request was made, and the flag must stay false so that the record does not
  // claim to have been sent.
  EXPECT_EQ(zvk_AppRequest_Send(Wrap(&request)), 0u);
  EXPECT_FALSE(request.hasBeenSent);
}

}  // namespace
}  // namespace ZVK::Platform

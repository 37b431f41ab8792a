// The C++ layer's values: the names and texts of its enumerations, the form
// data value and its builder, and what Initialize gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/cpp/hosted_layer.h"
#include "zvk/platform.hpp"

namespace ZVK::Testing {
namespace {

// Get() runs while this file's static objects are initialised, ahead of the tests; no test names
// the reference, hence maybe_unused.
[[maybe_unused]] LayerHost& g_host = LayerHost::Get();

TEST(PlatformValuesTest, EveryInitializeResultHasItsOwnNameAndText) {
  struct Case {
    std::int32_t value;
    std::string_view name;
  };
  // The last row casts -7, which must come out under the fallback name "Unknown" and still have a
  // text.
  const Case cases[] = {{0, "Success"},      {-1, "SetupFailed"},      {-10, "InvalidAppId"},
                        {-11, "NoPipeName"}, {-12, "PipeUnavailable"}, {-7, "Unknown"}};
  // Views compare by content, so two values sharing a text would leave five entries here instead
  // of six. The set keeps only views, so each text has to outlive the call that gave it.
  std::set<std::string_view> texts;
  for (const Case& c : cases) {
    const auto result = static_cast<zvk::InitializeResult>(c.value);
    EXPECT_EQ(zvk::ToString(result), c.name) << c.value;
    EXPECT_FALSE(zvk::Describe(result).empty()) << c.value;
    texts.insert(zvk::Describe(result));
  }
  EXPECT_EQ(texts.size(), std::size(cases)) << "one text per value";
}

TEST(PlatformValuesTest, EnumerationsCarryTheLibrarysNumbersAndNames) {
  EXPECT_EQ(zvk::ToString(zvk::MessageType::AccessToken), "zvk_AccessToken");
  EXPECT_EQ(zvk::ToString(zvk::MessageType::AppRequest), "zvk_AppRequest");
  EXPECT_EQ(zvk::ToString(zvk::MessageType::EmberAccessToken), "zvk_EmberAccessToken");
  // The fallback spelling differs by enumeration: "UNKNOWN" here, "unknown" for login scopes and
  // "other" for account types, the last reached with the number 9.
  EXPECT_EQ(zvk::ToString(zvk::MessageType::None), "UNKNOWN");
  EXPECT_EQ(zvk::ToString(zvk::LoginScope::UserFriends), "user_friends");
  EXPECT_EQ(zvk::ToString(zvk::LoginScope::Unknown), "unknown");
  EXPECT_EQ(zvk::ToString(zvk::EmberAccountType::ZorvekKelvane), "ZORVEK_KELVANE");
  EXPECT_EQ(zvk::ToString(static_cast<zvk::EmberAccountType>(9)), "other");
}

TEST(PlatformValuesTest, InitializeReportsTheLibrarysResult) {
  zvk::Platform platform;
  // This process has no "/pn" on its command line (the test set the library
  // up through its internals).
  EXPECT_EQ(platform.Initialize("0"), zvk::InitializeResult::InvalidAppId);
  // The typed zero selects the numeric form; a bare 0 is also a null pointer constant.
  EXPECT_EQ(platform.Initialize(std::uint64_t{0}), zvk::InitializeResult::InvalidAppId);
  // An id of 1234 gets past the id check, so the absent pipe name is reported. With "0" both are
  // wrong and the id wins, which fixes the order of the checks.
  EXPECT_EQ(platform.Initialize("1234"), zvk::InitializeResult::NoPipeName);
  EXPECT_TRUE(zvk::Platform::IsInitialized());
}

// Ids from 2^63 up come out negative, as two's complement reads them: 2^63 itself becomes -2^63,
// and 2^64 - 1 becomes -1.
TEST(PlatformValuesTest, NumericAppIdsAreWrittenAsTheLibraryReadsThemBack) {
  // The library reads a signed 64-bit number and keeps its 64 bits.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "0"},
      {1234, "1234"},
      {9223372036854775807u, "9223372036854775807"},
      {9223372036854775808u, "-9223372036854775808"},
      {18446744073709551615u, "-1"}};
  for (const auto& [id, text] : cases) EXPECT_EQ(zvk::detail::AppIdText(id).text, text) << id;
}

TEST(PlatformValuesTest, FormDataKeepsOneValuePerKeyInByteOrder) {
  // Six Set calls leave five keys, because the second "a" replaces the first one's value. The
  // explicit lengths 2 and 3 carry the zero bytes into the strings; a plain literal would end at
  // the first of them.
  zvk::FormData data = zvk::FormData::Builder()
                           .Set("b", "2")
                           .Set("a", "1")
                           .Set("B", "3")
                           .Set("a", "again")
                           .Set(std::string("z\0", 2), std::string("x\0y", 3))
                           .Set("\xC3\xA9", "e")
                           .Build();
  std::vector<std::string> keys;
  for (const auto& entry : data.entries()) keys.push_back(entry.first);
  // Bytes compare as unsigned: the two-byte UTF-8 key comes last.
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", std::string("z\0", 2), "\xC3\xA9"}));
  EXPECT_EQ(data.Get("a"), "again");
  // A missing key reads as empty text, the same as a key set to an empty value; Has tells the two
  // apart.
  EXPECT_EQ(data.Get("missing"), "");
  EXPECT_TRUE(data.Has("B"));
  data.Remove("B");
  // Removing an absent key changes nothing, so the size below is 5 - 1 = 4.
  data.Remove("missing");
  EXPECT_FALSE(data.Has("B"));
  EXPECT_EQ(data.size(), 4u);

  // The library's copy holds the same bytes.
  const zvk::detail::NativeFormData native = zvk::detail::ToNative(data);
  for (const auto& [key, value] : data.entries()) {
    EXPECT_TRUE(zvk_FormData_Has(native.get(), key.data(), key.size())) << key;
    // With a null buffer of size 0 the call only gives the value's length. For "x\0y" that must be
    // 3, which shows that the zero byte did not cut the copy short.
    EXPECT_EQ(zvk_FormData_Get(native.get(), key.data(), key.size(), nullptr, 0), value.size());
  }
  EXPECT_FALSE(zvk_FormData_Has(native.get(), "B", 1));
  EXPECT_EQ(zvk::detail::ToNative(zvk::FormData()), nullptr) << "an empty one needs none";
}

}  // namespace
}  // namespace ZVK::Testing

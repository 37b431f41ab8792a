// The one comma split of the recipients and the permission words.
#include "client/base/comma_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ZVK::Platform {
namespace {

TEST(CommaListTest, SplitOnComma) {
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

}  // namespace
}  // namespace ZVK::Platform

// Thread names through the OS layer.
#include "os/thread_name.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace ZVK::Os {
namespace {

TEST(ShortThreadNameTest, CutsToTheLimitWithoutSplittingACharacter) {
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"zvk-worker-7", "zvk-worker-7"},
      {"exactly-15-byte", "exactly-15-byte"},
      {"sixteen-bytes-xx", "sixteen-bytes-x"},
      {"a-much-longer-thread-name", "a-much-longer-t"},
      // U+00E9 is two bytes; the 15th and 16th bytes hold one: it goes whole.
      {"fourteen-bytes\xC3\xA9", "fourteen-bytes"},
      // U+1F642 is four bytes, starting at byte 13.
      {"twelve-bytes\xF0\x9F\x99\x82", "twelve-bytes"},
      {"thirteen-byte\xC3\xA9", "thirteen-byte\xC3\xA9"},
  };
  for (const Case& c : cases) {
    const std::string shortName = ShortThreadName(c.name);
    EXPECT_EQ(shortName, c.expected) << c.name;
    EXPECT_LE(shortName.size(), kMaxThreadNameBytes);
  }
}

// What a fresh thread reported after naming itself `name`.
struct Named {
  bool accepted = false;
  std::string reported;
};

Named NameAFreshThread(const std::string& name) {
  Named named;
  std::thread thread([&] {
    named.accepted = SetCurrentThreadName(name);
    named.reported = CurrentThreadName();
  });
  thread.join();
  return named;
}

TEST(ThreadNameTest, ANamedThreadReportsItsShortName) {
  for (const std::string name : {"zvk-worker-3", "zvk-worker-with-a-long-name"}) {
    const Named named = NameAFreshThread(name);
    if (!named.accepted) GTEST_SKIP() << "threads cannot be named here";
    EXPECT_EQ(named.reported, ShortThreadName(name));
  }
}

TEST(ThreadNameTest, NamingOneThreadLeavesTheOthersAlone) {
  const std::string before = CurrentThreadName();
  if (!NameAFreshThread("zvk-other").accepted) GTEST_SKIP() << "threads cannot be named here";
  EXPECT_EQ(CurrentThreadName(), before);
}

}  // namespace
}  // namespace ZVK::Os

// The form data table.
#include "client/base/form_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZVK::Platform {
namespace {

TEST(FormDataTest, KeysAreKeptInByteOrderAndSetTwiceReplaces) {
  FormData form;
  // The keys go in unsorted, so the order of ListKeys() cannot come from the order of insertion.
  for (const char* key : {"b", "a", "B", "ab", ""}) form.Set(key, "v");
  // Where char is signed, this byte is negative. It must still sort last, after "b", so bytes have
  // to be compared as unsigned.
  form.Set("\xE9", "high");
  form.Set("a", "second");
  EXPECT_EQ(form.ListKeys(), (std::vector<std::string>{"", "B", "a", "ab", "b", "\xE9"}));
  EXPECT_EQ(form.GetValueOrEmpty("a"), "second");
  EXPECT_EQ(form.GetValueOrEmpty("\xE9"), "high");
  EXPECT_EQ(form.GetValueOrEmpty("missing"), "");
  EXPECT_FALSE(form.Has("missing")) << "reading never adds an entry";
}

TEST(FormDataTest, EmbeddedNulBytesAndTheEmptyKey) {
  FormData form;
  // The explicit length keeps the bytes after the NUL; built from the bare literal, the key would
  // be just "k", which must stay a different key.
  const std::string key("k\0x", 3);
  form.Set(key, std::string("a\0b", 3));
  EXPECT_TRUE(form.Has(key));
  EXPECT_FALSE(form.Has("k"));
  EXPECT_EQ(form.GetValueOrEmpty(key), std::string("a\0b", 3));
  form.Set("", "e");
  EXPECT_TRUE(form.Has(""));
  form.Delete("");
  // Deleting a key that is not there does nothing.
  form.Delete("absent");
  EXPECT_FALSE(form.Has(""));
  EXPECT_TRUE(form.Has(key));
  EXPECT_EQ(form.ListKeys(), std::vector<std::string>{key});
}

}  // namespace
}  // namespace ZVK::Platform

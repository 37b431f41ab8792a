// The form data exports: byte strings with lengths, null handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/base/form_data.h"
#include "client/exports/record_handles.h"
#include "client/zvk_platform.h"

namespace ZVK::Platform {
namespace {

TEST(FormDataExportsTest, KeysAreKeptInByteOrderAndSetTwiceReplaces) {
  zvkFormData* form = zvk_FormData_CreateNew();
  for (const char* key : {"b", "a", "B", "ab", ""})
    zvk_FormData_Set(form, key, std::strlen(key), "v", 1);
  zvk_FormData_Set(form, "\xE9", 1, "high", 4);
  zvk_FormData_Set(form, "a", 1, "second", 6);
  const FormData* data = Unwrap(form);
  EXPECT_EQ(data->ListKeys(), (std::vector<std::string>{"", "B", "a", "ab", "b", "\xE9"}));
  EXPECT_EQ(zvk_FormData_Get(form, "a", 1, nullptr, 0), 6u);
  char exact[6];
  EXPECT_EQ(zvk_FormData_Get(form, "a", 1, exact, 6), 6u);
  EXPECT_STREQ(exact, "secon");
  EXPECT_EQ(data->GetValueOrEmpty("missing"), "");
  EXPECT_FALSE(zvk_FormData_Has(form, "missing", 7)) << "reading never adds an entry";
  zvk_FormData_Dispose(form);
}

TEST(FormDataExportsTest, EmbeddedNulBytesAndTheEmptyKey) {
  zvkFormData* form = zvk_FormData_CreateNew();
  zvk_FormData_Set(form, "k\0x", 3, "a\0b", 3);
  EXPECT_TRUE(zvk_FormData_Has(form, "k\0x", 3));
  EXPECT_FALSE(zvk_FormData_Has(form, "k", 1));
  char buffer[8] = "???????";
  EXPECT_EQ(zvk_FormData_Get(form, "k\0x", 3, buffer, sizeof(buffer)), 3u);
  EXPECT_EQ(std::string(buffer, 2), std::string("a\0", 2)) << "the copy stops at the zero byte";
  EXPECT_EQ(zvk_FormData_Get(form, "absent", 6, buffer, sizeof(buffer)), 0u);
  EXPECT_STREQ(buffer, "") << "an absent key reads as the empty text";

  zvk_FormData_Set(form, nullptr, 0, "e", 1);
  EXPECT_TRUE(zvk_FormData_Has(form, "", 0));
  EXPECT_EQ(zvk_FormData_Get(form, nullptr, 0, nullptr, 0), 1u);
  zvk_FormData_Delete(form, nullptr, 0);
  zvk_FormData_Delete(form, "absent", 6);
  EXPECT_FALSE(zvk_FormData_Has(form, "", 0));
  EXPECT_TRUE(zvk_FormData_Has(form, "k\0x", 3));
  zvk_FormData_Dispose(form);
}

TEST(FormDataExportsTest, NullFormDataIsANoOp) {
  char buffer[2] = "?";
  zvk_FormData_Set(nullptr, "k", 1, "v", 1);
  zvk_FormData_Delete(nullptr, "k", 1);
  EXPECT_FALSE(zvk_FormData_Has(nullptr, "k", 1));
  EXPECT_EQ(zvk_FormData_Get(nullptr, "k", 1, buffer, 2), 0u);
  EXPECT_STREQ(buffer, "?");
  zvk_FormData_Dispose(nullptr);
}

}  // namespace
}  // namespace ZVK::Platform

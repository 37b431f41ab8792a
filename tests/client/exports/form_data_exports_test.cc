// The form data exports: keys and values are the bytes their lengths say,
// null pointers with length 0 are the empty text, and a null form data
// makes the changing calls no-ops. The table's own rules (byte order,
// replacing) are tested at the unit (tests/client/base/form_data_test.cc);
// Get and Has are in the accessors' table (record_exports_test.cc).
#include <gtest/gtest.h>

#include <string>

#include "client/zvk_platform.h"

namespace {

TEST(FormDataExportsTest, KeysAndValuesAreTheBytesTheirLengthsSay) {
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
  EXPECT_FALSE(zvk_FormData_Has(form, "", 0));
  zvk_FormData_Set(form, "v", 1, nullptr, 0);
  EXPECT_TRUE(zvk_FormData_Has(form, "v", 1));
  EXPECT_EQ(zvk_FormData_Get(form, "v", 1, nullptr, 0), 0u) << "a null value is the empty text";
  zvk_FormData_Dispose(form);
}

TEST(FormDataExportsTest, ChangingANullFormDataIsANoOp) {
  zvk_FormData_Set(nullptr, "k", 1, "v", 1);
  EXPECT_FALSE(zvk_FormData_Has(nullptr, "k", 1)) << "the value went nowhere";
  zvk_FormData_Delete(nullptr, "k", 1);
  zvk_FormData_Dispose(nullptr);
}

}  // namespace

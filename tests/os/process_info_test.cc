// The running process as the OS layer reports it.
#include "os/process_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ZVK::Os {
namespace {

TEST(ProcessInfoTest, ExecutablePathNamesThisTestProgram) {
  const std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  const std::string fileName = ProgramFileName("os_system_test");
  // Without this stop, a path shorter than the name would make the subtraction below wrap around,
  // and substr would throw std::out_of_range.
  ASSERT_GE(path.size(), fileName.size());
  EXPECT_EQ(path.substr(path.size() - fileName.size()), fileName) << path;
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(path))) << path;
}

TEST(ProcessInfoTest, ExecutableDirectoryIsThePathUpToItsLastSeparator) {
  const std::string path = ExecutablePath();
  const std::string directory = ExecutableDirectory();
  // Has to end the test when empty, because back() on an empty string is undefined.
  ASSERT_FALSE(directory.empty());
  EXPECT_TRUE(directory.back() == '/' || directory.back() == '\\') << directory;
  EXPECT_EQ(path.compare(0, directory.size(), directory), 0) << path << " vs " << directory;
  // Being a prefix is not enough: for "/a/b/prog", "/a/" is one too, but the search from index 3
  // finds the slash after "b". Only "/a/b/" passes both checks.
  EXPECT_EQ(path.find_first_of("\\/", directory.size()), std::string::npos) << path;
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(directory))) << directory;
}

// The two names are joined without a separator, so this relies on the directory's trailing one.
TEST(ProcessInfoTest, ProgramsOfTheBuildAreFoundBesideTheRunningOne) {
  // The probe game is built into the same directory as every test program.
  const std::string probe = ExecutableDirectory() + ProgramFileName("zvk_probe");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(probe))) << probe;
}

TEST(ProcessInfoTest, ProcessIdIsStableAndNotZero) {
  const std::uint32_t id = CurrentProcessId();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(CurrentProcessId(), id);
}

}  // namespace
}  // namespace ZVK::Os

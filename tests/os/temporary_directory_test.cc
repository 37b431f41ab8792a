// The system's temporary directory as the OS layer reports it.
#include "os/temporary_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/process_info.h"

namespace ZVK::Os {
namespace {

TEST(TemporaryDirectoryTest, IsAnExistingDirectoryWithATrailingSeparator) {
  const std::string directory = SystemTemporaryDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_TRUE(directory.back() == '/' || directory.back() == '\\') << directory;
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(directory))) << directory;
}

TEST(TemporaryDirectoryTest, FilesCanBeCreatedThere) {
  // The process id keeps test programs that run at the same time from writing the same file.
  const std::string path =
      SystemTemporaryDirectory() + "zvk-os-test-" + std::to_string(CurrentProcessId());
  {
    // The inner block closes the stream before the size is read; until then the "x" may still sit
    // in its buffer.
    std::ofstream file(std::filesystem::u8path(path));
    ASSERT_TRUE(file) << path;
    file << "x";
  }
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::u8path(path)), 1u);
  // Reached even after a wrong size, since EXPECT_EQ does not end the test.
  std::filesystem::remove(std::filesystem::u8path(path));
}

}  // namespace
}  // namespace ZVK::Os

// chunk-scan's units: table files read and written, folders listed, and
// files scanned on a pool, with a file that cannot be opened among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/solstice/scan_fixture.h"
#include "tools/chunk_scan/chunk_list.h"
#include "tools/chunk_scan/file_scan.h"
#include "tools/chunk_scan/progress_meter.h"

namespace ZVK::Testing {
namespace {

using Tools::ChunkList;
using Tools::ListError;

// Calls chunk-scan's parts directly, without starting the program. A basis file is cut into a
// ChunkList, which goes through a table file and back or serves as the set to scan for. The pool
// test shows the order of calls: cut the list, hand its records to InitializeWithChunks, list the
// files, start the meter with their total size, scan, stop the meter. The fixture gives each test
// a folder named after it.
class ChunkScanUnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("chunk_scan_units_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was killed never reached TearDown, so its folder may still be there; stale files
    // would change what a listing finds.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Built from the iterator range, as random bytes may hold zeros, at which a C string would end.
  std::string Write(const std::string& name, const Bytes& bytes) {
    return Write(name, std::string(bytes.begin(), bytes.end()));
  }

  std::filesystem::path dir_;
};

TEST_F(ChunkScanUnitsTest, TableFileGivesBackTheBasisChunksInOrder) {
  const std::string basis = Write("basis.bin", RandomBytes(41, 5000));
  ChunkList cut;
  ASSERT_EQ(Tools::CutBasisFile(basis, 1024, &cut).kind, ListError::Kind::kNone);
  ASSERT_EQ(cut.size(), 5u);  // four of 1024 bytes and one of 904
  std::string message;
  const std::string table = (dir_ / "basis.table").string();
  ASSERT_TRUE(Tools::WriteTableFile(table, cut, &message)) << message;
  ChunkList read;
  ASSERT_EQ(Tools::ReadTableFile(table, &read).kind, ListError::Kind::kNone);
  ASSERT_EQ(read.size(), cut.size());
  for (std::size_t i = 0; i < cut.size(); ++i) {
    EXPECT_EQ(read.records()[i].weakKey, cut.records()[i].weakKey) << i;
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(read.records()[i].digest, cut.records()[i].digest) << i;
    EXPECT_EQ(read.records()[i].length, cut.records()[i].length) << i;
  }
  EXPECT_EQ(read.records()[4].length, 904u);
}

TEST_F(ChunkScanUnitsTest, MalformedTableLineIsNamedByItsNumber) {
  const std::string digest(64, 'a');
  // A comment, an empty line and a valid line come first, so the bad line is number 4 and the
  // reader must count the lines that it skips.
  const std::string good = "# comment\n\n7 " + digest + " 100\n";
  const std::string badLines[] = {
      "7 " + digest,                          // no length
      "x7 " + digest + " 100",                // key not a number
      "281474976710656 " + digest + " 100",   // key of 49 bits
      "7 " + digest + " 100 more",            // a fourth field
      "7 " + digest + " -100",                // negative length
      "7 " + std::string(64, 'A') + " 100",   // upper case: never matches
      "7 " + std::string(63, 'a') + "g 100",  // not hexadecimal
      "7 " + digest.substr(1) + " 100",       // 63 digits
      "7 " + digest + "a 100",                // 65 digits
  };
  for (const std::string& bad : badLines) {
    // A valid line follows the bad one, so a reader that skipped the bad line and went on would
    // return no error and be caught.
    const std::string table = Write("bad.table", good + bad + "\n8 " + digest + " 100\n");
    ChunkList list;
    const ListError error = Tools::ReadTableFile(table, &list);
    EXPECT_EQ(error.kind, ListError::Kind::kMalformed) << bad;
    EXPECT_NE(error.message.find("bad.table:4: malformed table line"), std::string::npos)
        << error.message;
  }
  ChunkList list;
  const ListError missing = Tools::ReadTableFile((dir_ / "none.table").string(), &list);
  // A missing file has its own kind, so a caller can tell it from a table with a faulty line.
  EXPECT_EQ(missing.kind, ListError::Kind::kUnreadable);
  EXPECT_NE(missing.message.find("cannot open '"), std::string::npos) << missing.message;
}

TEST_F(ChunkScanUnitsTest, PoolScansEveryFileOnceAndSkipsOneThatCannotBeOpened) {
  const Bytes a = RandomBytes(51, 2048), b = RandomBytes(52, 2048);
  const std::string basis = Write("basis.bin", Concat({a, b}));
  ChunkList list;
  ASSERT_EQ(Tools::CutBasisFile(basis, 2048, &list).kind, ListError::Kind::kNone);
  const auto& records = list.records();
  InitializeWithChunks(static_cast<std::int32_t>(records.size()), records.data());

  // The 100 random bytes put the second chunk at 2048 + 100 = 2148, off the multiples of the chunk
  // length; its offset is checked below.
  Write("folder/one.bin", Concat({a, RandomBytes(53, 100), b}));
  // The same chunk three times over: each occurrence counts, not just the first.
  Write("folder/deep/two.bin", Concat({b, b, b}));
  Write("folder/three.bin", RandomBytes(54, 5000));
  std::vector<Tools::FileScan> files;
  std::string error;
  std::vector<Tools::UnreadableFolder> unreadable;
  ASSERT_TRUE(Tools::ListFolder((dir_ / "folder").string(), &files, &unreadable, &error)) << error;
  EXPECT_TRUE(unreadable.empty());
  ASSERT_EQ(files.size(), 3u);
  // A file listed but gone by the time it is scanned.
  files.push_back({(dir_ / "folder" / "vanished.bin").string(), 10});
  // 6144 + 4196 + 5000 bytes, and the 10 claimed for the file that does not exist, make 15,350.
  // The meter must reach this sum, so a file that cannot be opened still has to be counted off in
  // full.
  std::uint64_t total = 0;
  for (const auto& file : files) total += file.size;

  Tools::ProgressMeter meter;
  meter.Start(total, false);
  Tools::ScanFiles(&files, list, 2048, false, 3, true, &meter);
  meter.Stop();
  EXPECT_EQ(meter.scanned(), total);
  struct Expected {
    const char* suffix;
    bool scanned;
    std::int32_t chunks;
    std::uint64_t found;
  } expected[] = {
      {"two.bin", true, 3, 3 * 2048},
      {"one.bin", true, 2, 2 * 2048},
      {"three.bin", true, 0, 0},
      {"vanished.bin", false, 0, 0},
  };
  // Results stay in the entries of the vector, whichever thread finishes first. The listing is in
  // path order, so deep/two.bin comes before one.bin, and the entry added by hand stays last.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& file = files[i];
    const auto& want = expected[i];
    EXPECT_NE(file.path.find(want.suffix), std::string::npos) << file.path;
    EXPECT_EQ(file.scanned, want.scanned) << file.path;
    EXPECT_EQ(file.chunks, want.chunks) << file.path;
    EXPECT_EQ(file.bytesFound, want.found) << file.path;
  }
  EXPECT_EQ(files[1].matches[1].first, 2048u + 100u);
  EXPECT_EQ(files[3].error, "cannot open it: system error 2: the file does not exist");

  std::vector<Tools::FileScan> none;
  // When the top folder itself is missing the call fails with an error text, unlike a file that
  // vanishes, which costs only its own entry.
  EXPECT_FALSE(Tools::ListFolder((dir_ / "no_such_folder").string(), &none, &unreadable, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace ZVK::Testing

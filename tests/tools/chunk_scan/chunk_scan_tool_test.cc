// chunk-scan as people and programs run it: its exit statuses and what it
// prints, a table written only where it cannot destroy an input, malformed
// tables, folders that cannot be read, names that are no plain text, --json,
// and a folder of 100,000 empty files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "os/process_info.h"
#include "tests/support/child_output.h"
#include "tests/tools/host_runs.h"

namespace ZVK::Testing {
namespace {

namespace fs = std::filesystem;

// Runs the built chunk-scan program as a child process and judges it by its exit status, the text
// it prints and the files it leaves. RunTool starts the program that lies beside the test
// executable and gathers both streams with plain line ends. The fixture lays out a small tree
// whose sizes the expected numbers follow from; tests add their own files to it before a run, and
// TearDown removes it. Tests that need POSIX behaviour skip themselves on Windows, which is told
// by whether a program's file name gains a suffix.
bool OnWindows() { return Os::ProgramFileName("x") != "x"; }

// The streams stay apart because several tests demand that a message is on standard error; Text
// joins them where the stream does not matter.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs chunk-scan with `arguments`, or, with `wrapper`, the wrapper with
// chunk-scan and the arguments after it.
ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::vector<std::string>& wrapper = {}) {
  const std::string tool = Os::ExecutableDirectory() + Os::ProgramFileName("chunk-scan");
  std::vector<std::string> all = arguments;
  std::string program = tool;
  // The wrapper's first word becomes the program, and chunk-scan's path moves into the arguments.
  // The wrapper's other words must come before that path, or chunk-scan would take them for its
  // own: {setpriv, X} runs as "setpriv X chunk-scan ARGUMENTS".
  if (!wrapper.empty()) {
    program = wrapper.front();
    all = std::vector<std::string>(wrapper.begin() + 1, wrapper.end());
    all.push_back(tool);
    all.insert(all.end(), arguments.begin(), arguments.end());
  }
  ToolRun run;
  const ChildOutput output = RunProbe(all, program, &run.err, 300000);
  run.status = output.exitCode;
  run.out = UnixLineEnds(output.text);
  run.err = UnixLineEnds(run.err);
  return run;
}

std::string Text(const ToolRun& run) { return run.out + run.err; }

// The tree that the tests start from. At a chunk length of 1000, file.txt with its 10,004 bytes is
// cut into ten full chunks and one of 4 bytes, hence the 11 chunks expected of it and of each
// copy.
class ChunkScanToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TempPath("zvk-chunk-scan"));
    fs::create_directories(dir_);
    // Ten distinct pieces of 1000 bytes and a short tail: the tool scans the
    // file against itself, and a folder that holds a copy of it, the file
    // behind three more bytes in a subfolder, and an empty file.
    for (int i = 0; i < 10; ++i) {
      std::string piece;
      while (piece.size() < 1000) piece += std::to_string(i) + "abcdefghijklmnopqrstuvwxyz";
      // A round adds 27 characters, so 37 rounds give 999 and the loop makes a 38th, to 1026,
      // which is cut back here. The leading digit makes the ten pieces differ, so no chunk of one
      // piece matches inside another.
      content_ += piece.substr(0, 1000);
    }
    content_ += "tail";
    file_ = Write("file.txt", content_);
    Write("folder/copy.txt", content_);
    // Three leading bytes push the chunks off the multiples of 1000, so they are found only by a
    // scan that also tries the offsets between. Those three bytes are the "bytes unmatched" of the
    // folder case, and its 22 chunks are 11 here and 11 in the copy.
    Write("folder/sub/shifted.txt", "xyz" + content_);
    Write("folder/empty.txt", "");
    // The faulty line is the second, after a comment, so the reported number must count comment
    // lines too.
    badTable_ = Write("bad.table", "# comment\n12 0123 1000 extra\n");
  }
  void TearDown() override {
    std::error_code ignored;
    // Permissions come back first, since an ordinary user cannot empty a folder that has none. In
    // tests that made no locked folder this call fails, and the error code keeps that from
    // throwing.
    fs::permissions(dir_ / "folder" / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  // Returns the path, so that a case can create its input within its argument list. Parent folders
  // are made first because a stream creates none, and binary mode keeps each byte as given. The
  // temporary stream closes at the end of its statement, so the text is on disk before a run reads
  // it.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Folder() const { return Path("folder"); }

  fs::path dir_;
  std::string content_;
  std::string file_;
  std::string badTable_;
};

TEST_F(ChunkScanToolTest, ExitStatusesAndOutput) {
  const std::string table = Path("file.table");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string output;  // a regular expression over standard output and error
  };
  // Each pattern is searched for in standard output followed by standard error, so it names just
  // the part that matters. [\s\S]* bridges lines, which a dot does not cross in this grammar.
  const std::vector<Case> cases = {
      {"missing file",
       {"-b", "4k", Path("no_such_file"), Path("no_such_file")},
       1,
       "cannot open '[^']*no_such_file': "},
      {"bad block size", {"-b", "12x", "a", "b"}, 2, "bad block size '12x'.*\\(see --help\\)"},
      {"zero block size", {"-b", "0", "a", "b"}, 2, "bad block size '0'"},
      {"unknown option",
       {"-b", "4k", "--frobnicate", "a", "b"},
       2,
       "--frobnicate.*\\(see --help\\)"},
      {"help",
       {"--help"},
       0,
       "--write-table FILE[\\s\\S]*--threads N[\\s\\S]*--json[\\s\\S]*Exit status"},
      {"summary",
       {"-b", "1000", "--summary", file_, file_},
       0,
       "chunks found: +11[\\s\\S]*bytes unmatched: +0"},
      {"aligned matches",
       {"-b", "1000", "--aligned", file_, file_},
       0,
       "0 [0-9a-f]{64}\n1000 [0-9a-f]{64}\n[\\s\\S]*10000 [0-9a-f]{64}\n"},
      {"folder",
       {"-b", "1000", "-j", "2", file_, Folder()},
       0,
       "10004 +0 +11  [^\n]*copy.txt\n +0 +0 +0  [^\n]*empty.txt\n +10004 +3 +11  "
       "[^\n]*shifted.txt\n[\\s\\S]*files scanned: +3\nfiles unreadable: +0\nfolders unreadable: "
       "0\n"
       "[\\s\\S]*chunks found: +22\n[\\s\\S]*bytes unmatched: +3\n"},
      {"missing folder",
       {"-b", "1000", file_, Path("no_such_folder")},
       1,
       "cannot open '[^']*no_such_folder': no such file or folder"},
      {"table written", {"-b", "1000", file_, "--write-table", table}, 0, "^$"},
      {"table read",
       {"--table", table, "--summary", file_},
       0,
       "chunks found: +11[\\s\\S]*bytes unmatched: +0"},
      {"malformed table",
       {"-b", "1000", "--table", badTable_, file_},
       3,
       "bad.table:2: malformed table line: expected three fields"},
      // A digest that could never match is a malformed line too.
      {"upper-case digest",
       {"--table", Write("upper.table", "1 " + std::string(64, 'A') + " 5\n"), file_},
       3,
       "upper.table:1: malformed table line: the digest text must be 64 lowercase "
       "hexadecimal digits"},
      // The system's reason for a table that cannot be written.
      {"table into a missing folder",
       {"-b", "1000", file_, "--write-table", Path("no_such_folder/t.table")},
       1,
       "cannot write the table to '[^']*t.table': No such file or directory"},
  };
  // The order of the cases counts: "table read" uses the file that "table written" has just made.
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << Text(run);
    EXPECT_TRUE(std::regex_search(Text(run), std::regex(c.output))) << c.what << "\n" << Text(run);
  }
  EXPECT_FALSE(fs::exists(table + ".partial-0"));  // no file is left beside the table
  // The check above knows one possible name; this one catches a leftover under another number,
  // from the refused and failed runs as well.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().string().find(".partial-"), std::string::npos) << entry.path();
  }
}

// An output can hit an input in two ways: it is the same file, perhaps under another spelling or
// link, or it lies in the folder being scanned. Both must end in status 2 with the inputs
// unchanged, so the tool has to compare files and not path texts.
TEST_F(ChunkScanToolTest, ATableIsNeverWrittenOverAnInput) {
  const std::string basis = Write("basis.bin", content_);
  const std::string target = Write("target.bin", content_);
  std::vector<std::pair<std::string, std::string>> outputs = {
      {"the basis", basis},
      {"the target", target},
      {"the basis by another path", (dir_ / "folder" / ".." / "basis.bin").string()},
      {"a file in the target folder", (dir_ / "folder" / "new.table").string()},
  };
  // Links are extra cases: where the system refuses to make one, the case is dropped and the test
  // does not fail. The variable can serve twice because each call clears it on success.
  std::error_code linkError;
  fs::create_hard_link(basis, dir_ / "hard-link.bin", linkError);
  if (!linkError) outputs.push_back({"a hard link to the basis", Path("hard-link.bin")});
  fs::create_symlink(target, dir_ / "soft-link.bin", linkError);
  if (!linkError) outputs.push_back({"a symbolic link to the target", Path("soft-link.bin")});
  for (const auto& [what, output] : outputs) {
    // new.table collides with nothing unless its folder is what gets scanned, so this one case
    // swaps the target.
    const std::string scanned =
        what == std::string("a file in the target folder") ? Folder() : target;
    const ToolRun run = RunTool({"-b", "1000", basis, scanned, "--write-table", output});
    EXPECT_EQ(run.status, 2) << what << "\n" << Text(run);
    EXPECT_NE(run.err.find("it would"), std::string::npos) << what << "\n" << Text(run);
    EXPECT_EQ(ReadFile(basis), content_) << what;
    EXPECT_EQ(ReadFile(target), content_) << what;
  }
  EXPECT_FALSE(fs::exists(dir_ / "folder" / "new.table"));

  // A table written over an older one replaces it whole.
  const std::string table = Write("old.table", "# an older table\n");
  const ToolRun run = RunTool({"-b", "1000", basis, "--write-table", table});
  ASSERT_EQ(run.status, 0) << Text(run);
  const std::string written = ReadFile(table);
  // rfind from position 0 can match only at the very start, so this is a prefix test, and the
  // older comment line cannot still stand before the heading.
  EXPECT_EQ(written.rfind("# chunk table: weak key, digest text, length\n", 0), 0u) << written;
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 12);  // the comment and 11 chunks
}

// Takes all permissions from one folder inside the scanned tree. The run must go on with the rest,
// yet end in status 1.
TEST_F(ChunkScanToolTest, AFolderThatCannotBeReadIsReportedWithTheSystemsReason) {
  if (OnWindows()) GTEST_SKIP() << "folder permissions are POSIX ones";
  const fs::path locked = dir_ / "folder" / "locked";
  Write("folder/locked/inside.txt", content_);
  fs::permissions(locked, fs::perms::none);
  // Root reads any folder; without the capability that lets it, it is
  // refused like anyone else.
  std::vector<std::string> wrapper;
  // Asks the system whether the folder can be listed instead of looking at the user id, so a root
  // that already lacks the capabilities runs without the wrapper. Dropping them from the bounding
  // set keeps the program that setpriv starts from gaining them again.
  std::error_code code;
  fs::directory_iterator probe(locked, code);
  if (!code) wrapper = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"};
  for (const bool json : {false, true}) {
    std::vector<std::string> arguments = {"-b", "1000", file_, Folder()};
    if (json) arguments.insert(arguments.begin(), "--json");
    const ToolRun run = RunTool(arguments, wrapper);
    EXPECT_EQ(run.status, 1) << Text(run);
    // The message is due on standard error in both modes; with --json an object on standard output
    // repeats the reason for programs.
    EXPECT_NE(run.err.find("chunk-scan: cannot read the folder '" + locked.string() +
                           "': Permission denied (skipped)"),
              std::string::npos)
        << Text(run);
    if (json) {
      EXPECT_NE(
          run.out.find("{\"path\":\"" + locked.string() + "\",\"error\":\"Permission denied\"}"),
          std::string::npos)
          << run.out;
    } else {
      EXPECT_NE(run.out.find("folders unreadable: 1\n"), std::string::npos) << run.out;
      // The three are the fixture's copy, shifted and empty files; inside.txt is out of reach and
      // must not be counted.
      EXPECT_NE(run.out.find("files scanned:    3\n"), std::string::npos) << run.out;
    }
  }
}

TEST_F(ChunkScanToolTest, EveryFileIsOneLineAndJsonGivesTheExactName) {
  if (OnWindows())
    GTEST_SKIP() << "Windows file names hold neither line breaks nor non-UTF-8 bytes";
  Write("folder/two\nlines.txt", content_);
  // A lone E9 byte before a dot is not valid UTF-8. The dot also ends the escape in the source: a
  // hexadecimal digit there would be read as part of it.
  Write("folder/latin1-caf\xE9.txt", "x");
  Write("folder/\"quoted\".txt", "");
  const ToolRun lines = RunTool({"-b", "1000", file_, Folder()});
  ASSERT_EQ(lines.status, 0) << Text(lines);
  const std::string folder = Folder();
  // A line break or an invalid byte makes the tool quote and escape the whole path, while
  // quotation marks alone do not. The two leading spaces belong to the expected text, so a plain
  // name that got quoted would fail.
  for (const std::string& expected :
       {"  " + folder + "/\"quoted\".txt\n", "\"" + folder + "/latin1-caf\\xE9.txt\"\n",
        "\"" + folder + "/two\\nlines.txt\"\n", "  " + folder + "/copy.txt\n"}) {
    EXPECT_NE(lines.out.find(expected), std::string::npos) << expected << "\n" << lines.out;
  }
  // Three files from the fixture and the three made here.
  EXPECT_NE(lines.out.find("files scanned:    6\n"), std::string::npos) << lines.out;

  const ToolRun json = RunTool({"--json", "-b", "1000", file_, Folder()});
  ASSERT_EQ(json.status, 0) << Text(json);
  std::vector<nlohmann::json> objects;
  // parse throws on anything but one whole value, so a raw line break in a name, which would split
  // an object over two lines, fails the test here.
  for (const std::string& line : Lines(json.out)) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 6u) << json.out;
  std::map<std::string, nlohmann::json> byPath;
  for (const auto& object : objects) byPath[object["path"]] = object;
  const auto& twoLines = byPath.at(folder + "/two\nlines.txt");
  EXPECT_EQ(twoLines["size"], 10004);
  EXPECT_EQ(twoLines["chunks"], 11);
  EXPECT_EQ(twoLines["bytes_found"], 10004);
  EXPECT_EQ(twoLines["bytes_not_found"], 0);
  // JSON text has to be valid Unicode, so the bad byte arrives as a replacement character and the
  // name can no longer be used to open the file. That is why path_hex must carry the exact bytes.
  const auto& latin1 = byPath.at(folder + "/latin1-caf\xEF\xBF\xBD.txt");  // U+FFFD in the text
  std::string hex;
  // The unsigned type matters: a signed E9 would be negative and so would the table index. Here it
  // gives 14 and 9, that is "e9".
  for (const unsigned char c : folder + "/latin1-caf\xE9.txt") {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  EXPECT_EQ(latin1["path_hex"], hex);

  // File mode: the offsets and digests as well.
  const ToolRun one = RunTool({"--json", "-b", "1000", file_, file_});
  ASSERT_EQ(one.status, 0) << Text(one);
  // Parsing the whole output at once also shows that file mode prints a single object.
  const auto object = nlohmann::json::parse(one.out);
  EXPECT_EQ(object["chunks"], 11);
  ASSERT_EQ(object["matches"].size(), 11u);
  EXPECT_EQ(object["matches"][1]["offset"], 1000);
  EXPECT_EQ(object["matches"][1]["digest"].get<std::string>().size(), 64u);
}

TEST_F(ChunkScanToolTest, AFullDeviceIsReportedWithTheSystemsReason) {
  if (!fs::exists("/dev/full") || OnWindows()) GTEST_SKIP() << "no /dev/full here";
  // This device can be opened but fails each write for lack of space, so the failure comes later
  // than in the missing-folder case, where the file cannot even be created.
  const ToolRun run = RunTool({"-b", "1000", file_, "--write-table", "/dev/full"});
  EXPECT_EQ(run.status, 1) << Text(run);
  EXPECT_NE(run.err.find("chunk-scan: cannot write the table to '/dev/full': No space left on "
                         "device"),
            std::string::npos)
      << Text(run);
  // A tool that renamed a finished temporary file over its target would leave a regular file here
  // when it runs as root.
  EXPECT_TRUE(fs::exists("/dev/full") && !fs::is_regular_file("/dev/full"));  // not replaced
}

// What a folder of nothing but empty files gives: one line per file with no
// bytes and no chunks, in path order, and a summary of no bytes; a table
// that holds the empty chunk finds it once in each. 100,000 files, or as the
// build says (ZVK_EMPTY_FILES: fewer under the sanitizers and Wine, where
// making them is slow).
TEST_F(ChunkScanToolTest, AFolderOfManyEmptyFiles) {
  const char* setting = std::getenv("ZVK_EMPTY_FILES");
  // atoi gives 0 for text that is no number, and the next check then stops the test instead of
  // letting it pass on an empty folder.
  const int count = setting != nullptr ? std::atoi(setting) : 100000;
  ASSERT_GT(count, 0);
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  for (int i = 0; i < count; ++i) {
    char name[16];
    // Zero padding makes the order of the names the order of the numbers, so file i is due on
    // output line i + 1, after the header.
    std::snprintf(name, sizeof name, "f%06d", i);
    std::ofstream(empty / name);
  }
  const ToolRun run = RunTool({"-b", "1000", "-j", "4", file_, empty.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  // One header, count files and eight summary lines. This has to be an assertion that ends the
  // test, because the checks below index into the lines.
  ASSERT_EQ(lines.size(), static_cast<size_t>(count) + 9) << run.err;  // header, files, summary
  const auto line = [&](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%06d", i);
    return "             0              0        0  " + (empty / name).string();
  };
  // The first and last file stand for the order of all: with four threads the files may finish in
  // another order than they are printed.
  EXPECT_EQ(lines[1], line(0));
  EXPECT_EQ(lines[static_cast<size_t>(count)], line(count - 1));
  EXPECT_EQ(lines[static_cast<size_t>(count) + 1], "files scanned:    " + std::to_string(count));
  EXPECT_EQ(lines[static_cast<size_t>(count) + 5], "chunks found:     0");
  EXPECT_EQ(lines[static_cast<size_t>(count) + 6], "bytes matched:    0");
  EXPECT_EQ(lines[static_cast<size_t>(count) + 7], "bytes unmatched:  0");

  const std::string table =
      Write("empty-chunk.table",
            "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 0\n");
  // Scans the fixture's small folder and not the large one, so that files with bytes are tried
  // against the empty chunk too.
  const ToolRun withEmpty = RunTool({"-b", "1000", "--table", table, Folder()});
  ASSERT_EQ(withEmpty.status, 0) << Text(withEmpty);
  // Found in the empty file, and at the end of the one whose last bytes
  // match nothing.
  for (const std::string& line :
       {"             0              0        1  " + (dir_ / "folder" / "empty.txt").string(),
        "             0          10004        1  " + (dir_ / "folder" / "copy.txt").string()}) {
    EXPECT_NE(withEmpty.out.find(line), std::string::npos) << line << "\n" << withEmpty.out;
  }
}

}  // namespace
}  // namespace ZVK::Testing

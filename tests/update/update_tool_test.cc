// zvk-update as a launcher runs it, against a real nginx on 127.0.0.1: the
// update trial in place and to a new folder (from the server and from a
// folder), a server that drops connections, answers 500, ignores ranges or
// sends wrong bytes, runs killed at random points and run again, hostile
// manifests, and a symbolic link on the way out of the target.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "os/child_process.h"
#include "os/process_info.h"
#include "tests/update/web_server.h"
#include "tools/zvk_update/manifest.h"
#include "tools/zvk_update/update_paths.h"

namespace ZVK::Testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Tree = std::map<std::string, Bytes>;  // relative path -> content

// Runs the update tool as a child process and judges it by exit status, output and the files it
// leaves. The fixture writes two versions of a small game once per suite and serves the second
// through WebServer; a test then copies version 1 into its own folder, has Tool or Apply work on
// it, and compares trees with ReadTree and Differences. Apply names the manifest of version 2
// without making it, so a test calls Manifest() first. The chunk length here goes into that
// manifest, and the fetch limits in the plan test are counted in it.
constexpr std::uint32_t kChunk = 4096;

// The standard fixes the output of mt19937, so one seed and size give the same bytes in every run.
// Expected content can therefore be made again from its seed instead of being kept.
Bytes Random(std::uint32_t seed, std::size_t size) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// The range must lie inside the source, as from + count is not checked here.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void WriteTree(const fs::path& root, const Tree& tree) {
  // Empties the root first, so nothing from an earlier case in the same folder can pass for a
  // result of the next one.
  fs::remove_all(root);
  fs::create_directories(root);
  for (const auto& [path, content] : tree) {
    const fs::path file = root / path;
    // Keys such as "data/level1.pak" name folders that the stream would not create by itself.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
  }
}

Tree ReadTree(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Folders are left out, so an empty folder left behind by an update does not count as a
    // difference. Partial files are regular files and do count.
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // generic_string puts '/' between the parts on Windows too, which the keys of the expected
    // trees use.
    tree[entry.path().lexically_relative(root).generic_string()] =
        Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return tree;
}

// The paths whose contents differ between two trees (or that only one
// has), for a short failure message; empty when the trees are equal.
std::string Differences(const Tree& actual, const Tree& expected) {
  // Two passes are needed: the first cannot see a path that only the expected tree has. Actual {a,
  // b} against expected {a, c}, with equal a, gives " extra:b missing:c".
  std::string text;
  for (const auto& [path, content] : actual) {
    const auto it = expected.find(path);
    if (it == expected.end()) {
      text += " extra:" + path;
    } else if (it->second != content) {
      text += " differs:" + path;
    }
  }
  for (const auto& [path, content] : expected) {
    if (actual.count(path) == 0) text += " missing:" + path;
  }
  return text;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The trial: version 1 and version 2 of a small game.
struct Trial {
  Tree v1, v2;
  Trial() {
    // Different seeds keep the files from sharing chunks by chance, so what the plan finds in the
    // old folder comes from the slices below. Of the five, d goes into gone.bin alone, which
    // version 2 lacks.
    const Bytes a = Random(1, 200 * 1024), b = Random(2, 150 * 1024), c = Random(3, 10 * 1024),
                d = Random(4, 30 * 1024), e = Random(5, 100 * 1024);
    v1 = {{"data/level1.pak", a}, {"data/level2.pak", b}, {"readme.txt", c},
          {"gone.bin", d},        {"shift.bin", e},       {"tiny.cfg", Random(6, 100)}};
    // Every edit keeps long runs of old bytes at new offsets. level1.pak loses nothing: 5000 +
    // 60000 + 139800 old bytes are the whole 204800, with 510 new ones between. level2.pak drops
    // 20000 bytes. The old part of combined.bin is 122880 bytes, exactly 30 chunks of 4096, so its
    // 50 new bytes stand alone in the 31st.
    v2 = {
        // Inserts.
        {"data/level1.pak", Join({Slice(a, 0, 5000), Random(7, 10), Slice(a, 5000, 60000),
                                  Random(8, 500), Slice(a, 65000, a.size() - 65000)})},
        // A removal from the middle.
        {"data/level2.pak", Join({Slice(b, 0, 50000), Slice(b, 70000, b.size() - 70000)})},
        {"readme.txt", c},  // unchanged
        // A one-byte shift.
        {"shift.bin", Join({Slice(e, 0, 3000), Bytes{0x42}, Slice(e, 3000, e.size() - 3000)})},
        {"fresh.dat", Random(9, 60 * 1024)},  // all new
        // Made of a piece of another file (at an offset that is no chunk
        // place there) and a little new.
        {"copy/combined.bin", Join({Slice(a, 777, 120 * 1024), Random(10, 50)})},
        {"empty.txt", {}},
        {"tiny.cfg", Random(11, 100)},  // shorter than a chunk
        // A name that the URL must carry percent-encoded.
        {"docs/read me \xC3\xA4+%.txt", Random(14, 3000)},
    };
  }
};

struct ToolRun {
  // Stays -1 when the child could not be started, which equals no exit status that the tests
  // expect.
  int status = -1;
  std::string out;
  std::string err;
};

class UpdateToolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps two runs of this program at the same time out of each
    // other's folders.
    base_ = new fs::path(fs::temp_directory_path() /
                         ("zvk_update_tool_test_" + std::to_string(Os::CurrentProcessId())));
    fs::remove_all(*base_);
    trial_ = new Trial;
    WriteTree(*base_ / "v1", trial_->v1);
    WriteTree(*base_ / "v2", trial_->v2);
    server_ = new WebServer;
    std::string error;
    // The second start is tried only if the first worked. A failure is stored, not reported here,
    // so that SetUp can fail each test with the reason.
    if (!server_->Start(*base_ / "v2", *base_ / "nginx", "48k", &error) ||
        !server_->StartFront(ZVK_FLAKY_PROXY, &error)) {
      startError_ = new std::string(error);
    }
  }
  static void TearDownTestSuite() {
    // The server goes first, because its document root and working folder lie under the folder
    // removed next.
    delete server_;
    fs::remove_all(*base_);
    delete base_;
    delete trial_;
    delete startError_;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // against a server that is not there.
    if (startError_ != nullptr) FAIL() << *startError_;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Each test gets a folder named after itself, emptied in case something is left in it.
    dir_ = *base_ / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  static ToolRun Tool(const std::vector<std::string>& arguments, int timeoutMs = 60000) {
    ToolRun run;
    // Counts across the whole suite, so each run has its own pair of output files. The second name
    // uses the counter without raising it, which gives .out and .err of one run the same number.
    static int counter = 0;
    const fs::path out = *base_ / ("run" + std::to_string(++counter) + ".out");
    const fs::path err = *base_ / ("run" + std::to_string(counter) + ".err");
    Os::ChildProcessOptions options;
    options.stdoutPath = out.string();
    options.stderrPath = err.string();
    std::uint32_t code = 0;
    auto child = Os::ChildProcess::Start(ZVK_UPDATE_TOOL, arguments, options, &code);
    // EXPECT is used because ASSERT needs a function that returns void. The early return below
    // then keeps the null child from being used.
    EXPECT_TRUE(child) << code;
    if (!child) return run;
    EXPECT_TRUE(child->Wait(timeoutMs, &run.status)) << "the tool did not end";
    child.reset();
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
  }

  // The manifest of version 2.
  fs::path Manifest() {
    const fs::path manifest = *base_ / "v2.manifest";
    // Made by the first test that asks and shared by the later ones; this works because version 2
    // is not changed by the tests. The path is the one that Apply passes to the tool.
    if (!fs::exists(manifest)) {
      const ToolRun run = Tool({"manifest", (*base_ / "v2").string(), "-o", manifest.string(), "-b",
                                std::to_string(kChunk), "-q"});
      EXPECT_EQ(run.status, 0) << run.err;
    }
    return manifest;
  }

  // A fresh copy of version 1 in this test's folder.
  fs::path FreshV1(const std::string& name = "game") {
    // WriteTree deletes the folder first, so calling this again with the same name, as the table
    // tests do, discards what the previous case did to it.
    const fs::path folder = dir_ / name;
    WriteTree(folder, trial_->v1);
    return folder;
  }

  static ToolRun Apply(const fs::path& old, const std::string& source, const fs::path& target,
                       std::vector<std::string> more = {}) {
    // An update in place is asked for by passing the same folder as old and target. The 3 tries
    // are what the message "after 3 tries" in the server test counts on.
    std::vector<std::string> arguments = {"apply",
                                          old.string(),
                                          (*base_ / "v2.manifest").string(),
                                          "--source",
                                          source,
                                          "--out",
                                          target.string(),
                                          "-q",
                                          "--tries",
                                          "3"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Tool(arguments);
  }

  // Every file of `folder` is its version 1 or version 2, whole, or a
  // partial file of the tool.
  void ExpectEachFileOldOrNew(const fs::path& folder) {
    for (const auto& [path, content] : ReadTree(folder)) {
      // The suffix is 16 characters long, so the length test demands a name in front of it; a file
      // called just like the suffix would have to match a version.
      if (path.size() > 16 && path.ends_with(Update::kPartSuffix)) continue;
      const auto old = trial_->v1.find(path);
      const auto fresh = trial_->v2.find(path);
      // A path that a version lacks cannot match it: gone.bin passes only with its old content,
      // fresh.dat only with its new.
      const bool isOld = old != trial_->v1.end() && old->second == content;
      const bool isNew = fresh != trial_->v2.end() && fresh->second == content;
      EXPECT_TRUE(isOld || isNew) << path << " is neither its old nor its new version";
    }
  }

  // Static because the suite's setup and teardown are static and the tests share what they make.
  // Raw pointers leave the moment of destruction to TearDownTestSuite. startError_ stays null when
  // both servers started.
  static fs::path* base_;
  static Trial* trial_;
  static WebServer* server_;
  static std::string* startError_;
  fs::path dir_;
};

fs::path* UpdateToolTest::base_ = nullptr;
Trial* UpdateToolTest::trial_ = nullptr;
WebServer* UpdateToolTest::server_ = nullptr;
std::string* UpdateToolTest::startError_ = nullptr;

TEST_F(UpdateToolTest, ThePlanFindsWhatTheOldFolderHolds) {
  const ToolRun run = Tool({"plan", FreshV1().string(), Manifest().string(), "--json", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto plan = nlohmann::json::parse(run.out);
  std::map<std::string, nlohmann::json> files;
  // Indexed by path, so the checks do not depend on the order in which the plan lists files. A
  // path the plan lacks would read as a null value and fail its comparison.
  for (const auto& file : plan["files"]) files[file["path"]] = file;
  EXPECT_EQ(files["readme.txt"]["state"], "unchanged");
  EXPECT_EQ(files["readme.txt"]["fetch"], 0);
  EXPECT_EQ(files["fresh.dat"]["fetch"], 60 * 1024);
  EXPECT_EQ(files["fresh.dat"]["state"], "new");
  EXPECT_EQ(files["data/level1.pak"]["state"], "changed");
  // An insert costs the chunk it falls in: two inserts, two chunks at most
  // each side.
  EXPECT_LE(files["data/level1.pak"]["fetch"], 4 * kChunk);
  // The cut joins old bytes 49999 and 70000 at offset 50000, inside the chunk from 49152 to 53247.
  // That chunk exists nowhere in the old file; its neighbours do, at other offsets.
  EXPECT_LE(files["data/level2.pak"]["fetch"], 2 * kChunk);
  // The byte goes in at 3000, inside the first chunk. The next chunk, 4096 to 8191, equals old
  // bytes 4095 to 8190, so it is found only if the old file is searched at offsets that are not
  // multiples of the chunk length.
  EXPECT_LE(files["shift.bin"]["fetch"], kChunk);
  // The piece of another file, at an offset that is no chunk place there,
  // is found: only the chunk with the new bytes is fetched.
  EXPECT_LE(files["copy/combined.bin"]["fetch"], kChunk);
  // Old and new tiny.cfg have nothing in common, and a short file is fetched at its own size, not
  // at a whole chunk.
  EXPECT_EQ(files["tiny.cfg"]["fetch"], 100);
  EXPECT_EQ(plan["removed"], nlohmann::json::array({"gone.bin"}));
}

TEST_F(UpdateToolTest, AppliesInPlaceAndToANewFolderFromTheServerOrAFolder) {
  Manifest();
  struct Case {
    const char* what;
    bool inPlace;
    std::string source;
  };
  const Case cases[] = {{"in place from the server", true, server_->url()},
                        {"to a new folder from the server", false, server_->url()},
                        {"in place from a folder", true, (*base_ / "v2").string()}};
  for (const Case& c : cases) {
    const fs::path old = FreshV1();
    // In place, old and target are one folder, so the tool reads old bytes from the files that it
    // is replacing.
    const fs::path target = c.inPlace ? old : dir_ / "new";
    fs::remove_all(dir_ / "new");
    const ToolRun run = Apply(old, c.source, target);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
    // An exact match also proves that gone.bin was removed and that no partial file remains, as
    // either would show up as extra.
    EXPECT_EQ(Differences(ReadTree(target), trial_->v2), "") << c.what;
    if (!c.inPlace) {
      EXPECT_EQ(Differences(ReadTree(old), trial_->v1), "") << c.what << ": the old folder changed";
    }
    // Nothing is left to do.
    const ToolRun again = Tool({"plan", target.string(), Manifest().string(), "--json", "-q"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(nlohmann::json::parse(again.out)["total"]["fetch"], 0) << c.what;
  }
}

TEST_F(UpdateToolTest, ServerFaults) {
  Manifest();
  struct Case {
    const char* what;
    std::string source;
    int status;
    std::string message;  // a regular expression for standard error
  };
  // The faults that happen once must be overcome within the tries and end in a full update with
  // status 0; their message is empty because it is not looked at. The lasting ones must end with
  // status 4 and name the cause.
  const Case cases[] = {
      {"a connection dropped mid-range", server_->frontUrl("droponce"), 0, ""},
      {"a 500 that passes", server_->frontUrl("erroronce"), 0, ""},
      {"a wrong byte, once", server_->frontUrl("fliponce"), 0, ""},
      {"a 500 that stays", server_->url() + "/error500", 4,
       "http://127\\.0\\.0\\.1:[0-9]+/error500/[^ ]+: HTTP status 500 \\(after 3 tries\\)"},
      {"200 without ranges", server_->url() + "/noranges", 4,
       "/noranges/[^ ]+: the server answered 200 instead of 206 .*byte ranges"},
      {"a wrong byte, always", server_->frontUrl("flip"), 4, "failed their SHA-256 check"},
      {"a file the server does not have", server_->url() + "/nothing", 4, "HTTP status 404"},
  };
  for (const Case& c : cases) {
    const fs::path game = FreshV1();
    const ToolRun run = Apply(game, c.source, game);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    if (c.status == 0) {
      EXPECT_EQ(Differences(ReadTree(game), trial_->v2), "") << c.what;
    } else {
      EXPECT_TRUE(std::regex_search(run.err, std::regex(c.message))) << c.what << ": " << run.err;
      // Nothing was renamed or removed: the old version, whole, beside
      // the partial files.
      ExpectEachFileOldOrNew(game);
      EXPECT_TRUE(fs::exists(game / "gone.bin")) << c.what;
      // level1.pak differs between the versions, so its old content shows that the failed run did
      // not put a new file in its place, even if that file had been completed.
      EXPECT_TRUE(ReadTree(game).at("data/level1.pak") == trial_->v1.at("data/level1.pak"))
          << c.what;
    }
  }
}

TEST_F(UpdateToolTest, KilledAtRandomPointsThenRunAgain) {
  const fs::path manifest = Manifest();
  const std::string slow = server_->url() + "/slow";
  // Starts an update in place and returns at once, so the caller decides whether to wait or to
  // kill. The runs share one pair of output files, which is enough as they follow each other.
  const auto start = [&](const fs::path& game) {
    Os::ChildProcessOptions quiet;
    quiet.stdoutPath = (dir_ / "slow.out").string();
    quiet.stderrPath = (dir_ / "slow.err").string();
    std::uint32_t code = 0;
    return Os::ChildProcess::Start(
        ZVK_UPDATE_TOOL,
        {"apply", game.string(), manifest.string(), "--source", slow, "--out", game.string(), "-q"},
        quiet, &code);
  };
  // One slow run to the end: how long it takes, and what it fetches.
  const ToolRun plan = Tool({"plan", FreshV1().string(), manifest.string(), "--json", "-q"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  // What a fresh version 1 needs, in bytes: the upper limit for what may be left after any kill.
  const std::uint64_t wholeFetch = nlohmann::json::parse(plan.out)["total"]["fetch"];
  const auto began = std::chrono::steady_clock::now();
  {
    // The copy of version 1 is made after the clock starts, so its time counts too. The braces end
    // the child's life before the time is taken.
    auto whole = start(FreshV1("whole"));
    ASSERT_TRUE(whole);
    int status = -1;
    ASSERT_TRUE(whole->Wait(60000, &status));
    ASSERT_EQ(status, 0) << ReadText(dir_ / "slow.err");
  }
  const auto wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - began)
                           .count();
  // Kills spread over the run (most land in the fetches, the longest part;
  // the next test makes the states of the short parts at the end).
  std::mt19937 random(20261225);
  std::uint64_t leastLeft = wholeFetch;
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path game = FreshV1("game" + std::to_string(round));
    auto child = start(game);
    ASSERT_TRUE(child);
    // Divides the run into fifths and kills in the second to the last of them, at a random point.
    // If the whole took 5000 ms, round 0 strikes between 1000 and 2000 ms and round 3 between 4000
    // and 5000. The last + 1 keeps the modulus above zero for a very short run.
    const auto at =
        wholeMs * (round + 1) / (kRounds + 1) +
        static_cast<long>(random() % static_cast<unsigned>(wholeMs / (kRounds + 1) + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(at));
    child->Kill();
    child.reset();
    // Checked before the second run, which would hide a file that the kill left half written under
    // its final name.
    ExpectEachFileOldOrNew(game);
    const ToolRun left = Tool({"plan", game.string(), manifest.string(), "--json", "-q"});
    ASSERT_EQ(left.status, 0) << left.err;
    const std::uint64_t toFetch = nlohmann::json::parse(left.out)["total"]["fetch"];
    EXPECT_LE(toFetch, wholeFetch) << "round " << round;
    // The least over all rounds is kept because a single kill may come before anything was
    // completed; at least one round must have saved some fetching.
    leastLeft = std::min(leastLeft, toFetch);
    // The second run uses the plain address, not the slow one, since only its result matters.
    const ToolRun again = Apply(game, server_->url(), game);
    ASSERT_EQ(again.status, 0) << "round " << round << ": " << again.err;
    EXPECT_EQ(Differences(ReadTree(game), trial_->v2), "") << "round " << round;
  }
  // What was fetched and verified before a kill was kept.
  EXPECT_LT(leastLeft, wholeFetch);
}

// The states that a run cut off in its last steps leaves, made by hand: a
// second run finishes from each and fetches only what is not on the disk.
TEST_F(UpdateToolTest, ARunAgainFinishesFromWhatACutOffRunLeaves) {
  Manifest();
  const auto part = [](const fs::path& game, const std::string& path) {
    return game / (path + Update::kPartSuffix);
  };
  // Creates no folders, so the states below make the parent first for paths that version 1 does
  // not have.
  const auto write = [](const fs::path& file, const Bytes& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
  };
  // The files that an update writes: those that are not unchanged.
  std::vector<std::string> written;
  // That is every path of version 2 except readme.txt, in the order of the map, which makes the
  // split by even and odd index below the same in each run.
  for (const auto& [path, content] : trial_->v2) {
    const auto old = trial_->v1.find(path);
    if (old == trial_->v1.end() || old->second != content) written.push_back(path);
  }
  struct State {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool fetchesNothing;
  };
  const State states[] = {
      {"partial files with every other chunk missing",
       [&](const fs::path& game) {
         for (const std::string& path : written) {
           fs::create_directories((game / path).parent_path());
           Bytes content = trial_->v2.at(path);
           // Steps over two chunks and blanks the first: bytes 0 to 4095 become zero, 4096 to 8191
           // stay, and so on. The min stops at the end of a short file, so tiny.cfg loses all of
           // its 100 bytes, and for empty.txt the loop does not run.
           for (std::size_t at = 0; at < content.size(); at += 2 * kChunk) {
             std::fill(content.begin() + at,
                       content.begin() + std::min(content.size(), at + kChunk), 0);
           }
           write(part(game, path), content);
         }
       },
       false},
      {"cut off in the renames",
       [&](const fs::path& game) {
         for (std::size_t i = 0; i < written.size(); ++i) {
           const std::string& path = written[i];
           fs::create_directories((game / path).parent_path());
           // Half of the files have their final name and half are complete partial files, so all
           // the content is present and the run has only renames and removals left.
           write(i % 2 == 0 ? game / path : part(game, path), trial_->v2.at(path));
         }
       },
       true},
      {"cut off in the removals",
       [&](const fs::path& game) {
         // The new files are all in place and gone.bin is still there, so removing it is what
         // remains.
         for (const std::string& path : written) {
           fs::create_directories((game / path).parent_path());
           write(game / path, trial_->v2.at(path));
         }
       },
       true},
      {"a partial file of something else",
       [&](const fs::path& game) { write(part(game, "shift.bin"), Random(13, 777)); }, false},
  };
  for (const State& state : states) {
    const fs::path game = FreshV1();
    state.make(game);
    // Holds the states made by hand to the same rule as those that real kills leave.
    ExpectEachFileOldOrNew(game);
    const ToolRun run = Apply(game, server_->url(), game);
    ASSERT_EQ(run.status, 0) << state.what << ": " << run.err;
    EXPECT_EQ(Differences(ReadTree(game), trial_->v2), "") << state.what;
    std::smatch fetched;
    // The match refers to characters inside run.out, so run has to live as long as fetched is
    // read. The summary is expected although -q is given.
    ASSERT_TRUE(std::regex_search(run.out, fetched, std::regex("bytes fetched: +([0-9]+)")));
    if (state.fetchesNothing) {
      EXPECT_EQ(fetched[1].str(), "0") << state.what;
    } else {
      // Zeroed chunks and foreign bytes must not be taken for finished work: something has to be
      // fetched for them.
      EXPECT_NE(fetched[1].str(), "0") << state.what;
    }
  }
}

TEST_F(UpdateToolTest, HostileManifestsAreRefusedAndNothingIsWritten) {
  using Update::Manifest;
  // A consistent manifest of one file, then each case spoils it; the
  // manifest's own digest is made right again unless the case is damage.
  const auto base = [] {
    // Six bytes in chunks of 4 need two chunks, of 4 and 2 bytes. In this test Manifest names the
    // manifest type, which hides the fixture's method of that name.
    Manifest m;
    m.chunkLength = 4;
    m.files.push_back({"a.txt", 6, {}, 0, 2});
    m.chunks.resize(2);
    return m;
  };
  // Takes a copy, because EncodeManifest wants a pointer to an object that it may change.
  const auto encode = [](Manifest m) { return Update::EncodeManifest(&m); };
  const auto withPaths = [&](std::vector<std::string> paths) {
    Manifest m = base();
    m.files.clear();
    m.chunks.clear();
    for (const std::string& path : paths) {
      // The chunk count is read before the resize, so the second path starts at chunk 2 and the
      // third would at 4. Sizes and chunks agree, which leaves the paths as the only fault.
      m.files.push_back({path, 6, {}, m.chunks.size(), 2});
      m.chunks.resize(m.chunks.size() + 2);
    }
    return encode(m);
  };
  // The last 32 bytes are the SHA-256 of everything before them. Making them right again gets a
  // spoiled manifest past the digest check, so that the check under test is the one that refuses
  // it.
  const auto refresh = [](Bytes bytes) {
    const Update::Digest digest = Update::Sha256Of(bytes.data(), bytes.size() - 32);
    std::copy(digest.begin(), digest.end(), bytes.end() - 32);
    return bytes;
  };
  const auto patched = [&](std::size_t at, std::uint64_t value, int width) {
    Bytes bytes = encode(base());
    // Writes the value lowest byte first: patched(40, 7, 8) puts 07 and seven zero bytes at offset
    // 40. The width must not exceed the 8 bytes of the value.
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return refresh(bytes);
  };
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  Bytes truncated = encode(base());
  // Forty bytes take away the digest and 8 bytes before it. The digest is not made again here, and
  // the message expected is about length.
  truncated.resize(truncated.size() - 40);
  Bytes damaged = encode(base());
  damaged[70] ^= 1;
  Bytes trailing = encode(base());
  // Refreshed in the table, so the digest covers the longer content and the extra byte is the one
  // thing left to object to.
  trailing.push_back(0);
  Manifest badRepeat = base();
  badRepeat.repeats.push_back({0, 0, 5});  // 4 bytes at 5 of a file of 6
  Manifest sizeDisagrees = base();
  sizeDisagrees.files[0].size = 9;  // needs 3 chunks, 2 are listed
  const Case cases[] = {
      {"truncated", truncated, "truncated: the header describes [0-9]+ bytes, there are"},
      {"damaged", damaged, "SHA-256 does not match"},
      {"trailing bytes", refresh(trailing), "1 bytes more than the header describes"},
      {"a file count that overflows", patched(16, 0xFFFFFFFF, 4), "truncated|overflow"},
      {"a chunk count that overflows", patched(24, 0x7FFFFFFFFFFFFFFF, 8), "above the limit"},
      {"a repeat count that overflows", patched(32, 0x7FFFFFFFFFFFFFFF, 8), "overflow"},
      {"sizes that disagree with the chunks", encode(sizeDisagrees),
       "need more chunks of 4 bytes than the 2"},
      {"a total size that disagrees", patched(40, 7, 8), "add up to 6 bytes, the header says 7"},
      {"an unknown version", patched(8, 2, 4), "format version 2"},
      {"not a manifest", patched(0, 0x4d5a, 2), "not a manifest"},
      {"an absolute path", withPaths({"/etc/evil"}), "'/etc/evil': an absolute path"},
      {"a '..' path", withPaths({"../evil"}), "'../evil': a \".\" or \"..\" component"},
      {"a '..' inside", withPaths({"a/../../evil"}), "a \".\" or \"..\" component"},
      {"an empty path", withPaths({""}), "an empty path"},
      {"a drive", withPaths({"C:evil"}), "a colon"},
      {"a backslash", withPaths({"a\\..\\evil"}), "a backslash"},
      {"duplicate paths", withPaths({"a", "a"}), "'a' is listed twice"},
      {"paths that differ in case only", withPaths({"Data/X", "data/x"}), "differ only in case"},
      {"a file that is also a folder", withPaths({"a", "a/b"}), "'a' is a file, and a folder"},
      {"a repeat past a file's end", encode(badRepeat), "repeat 1 lies past the end"},
  };
  const fs::path outside = dir_ / "outside";
  for (const Case& c : cases) {
    // The game lies one level down so that a file written to "../evil" would land in "area", which
    // is compared as a whole below.
    const fs::path game = dir_ / "area" / "game";
    fs::remove_all(dir_ / "area");
    WriteTree(game, {{"keep.txt", Random(12, 10)}});
    const fs::path manifest = dir_ / "hostile.manifest";
    std::ofstream(manifest, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()),
               static_cast<std::streamsize>(c.bytes.size()));
    const ToolRun run = Tool({"apply", game.string(), manifest.string(), "--source",
                              (*base_ / "v2").string(), "--out", game.string(), "-q"});
    // Status 3 stands for a refused manifest, apart from 2 for a bad command line and 4 for a
    // failing source.
    EXPECT_EQ(run.status, 3) << c.what << ": " << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(c.message))) << c.what << ": " << run.err;
    // Nothing new anywhere: not in the game, not beside it.
    EXPECT_EQ(Differences(ReadTree(dir_ / "area"), Tree{{"game/keep.txt", Random(12, 10)}}), "")
        << c.what;
    EXPECT_FALSE(fs::exists(outside)) << c.what;
    // dump applies nothing, yet it must refuse the same bytes, so the checks belong to reading a
    // manifest and not to applying one.
    const ToolRun dump = Tool({"dump", manifest.string()});
    EXPECT_EQ(dump.status, 3) << c.what;
  }
}

TEST_F(UpdateToolTest, ASymbolicLinkOutOfTheTargetIsNotFollowed) {
  const fs::path game = FreshV1();
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  // The old version's "data" folder is a link to a folder outside the game.
  fs::remove_all(game / "data");
  // Version 2 changes two files under data, so the update has to write through this name;
  // following the link would put them into the outside folder.
  fs::create_directory_symlink(outside, game / "data");
  const ToolRun run = Apply(game, (*base_ / "v2").string(), game);
  // The manifest and the source are in order here, so the failure is reported as status 1 and not
  // as 3 or 4.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("data' is a symbolic link"))) << run.err;
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(UpdateToolTest, TheManifestIsTheSameForTheSameFolderAndDumpsAsJson) {
  const fs::path first = dir_ / "first.manifest", second = dir_ / "second.manifest";
  // The two runs differ in their output file and in the value of -j, so equal bytes show that -j
  // has no influence on the manifest.
  const ToolRun one = Tool(
      {"manifest", (*base_ / "v2").string(), "-o", first.string(), "-b", "4k", "-j", "1", "-q"});
  const ToolRun many = Tool(
      {"manifest", (*base_ / "v2").string(), "-o", second.string(), "-b", "4k", "-j", "7", "-q"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(ReadText(first), ReadText(second));
  EXPECT_FALSE(fs::exists(dir_ / ("first.manifest" + std::string(Update::kPartSuffix))));
  const ToolRun dump = Tool({"dump", first.string()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const auto json = nlohmann::json::parse(dump.out);
  EXPECT_EQ(json["chunk_length"], 4096);
  EXPECT_EQ(json["files"].size(), trial_->v2.size());
  // Files are listed in path order: copy/combined.bin, the two under data, then docs/read me at
  // index 3.
  EXPECT_EQ(json["files"][0]["path"], "copy/combined.bin");
  EXPECT_EQ(json["files"][3]["path"], "docs/read me \xC3\xA4+%.txt");
  // The piece of level1.pak in combined.bin is a repeat of level1's chunks.
  EXPECT_FALSE(json["repeats"].empty());
  std::smatch digest;
  // The digest printed while writing must be the one that dump reads back from the file.
  ASSERT_TRUE(std::regex_search(one.out, digest, std::regex("sha256: +([0-9a-f]{64})")));
  EXPECT_EQ(json["sha256"], digest[1].str());
}

TEST_F(UpdateToolTest, UsageErrorsAndHelp) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;
  };
  // The outputs are regular expressions; [\s\S]* is used where the text between spans several
  // lines, which a dot would not match. Faults of the command line give status 2, a manifest that
  // cannot be opened gives 1.
  const Case cases[] = {
      {{"--help"}, 0, "Exit status:[\\s\\S]*3  the manifest is refused"},
      {{"apply", "a", "b"}, 2, "--source is required|--source.*required"},
      {{"manifest", "a", "-o", "b", "-b", "0"}, 2, "bad chunk length '0'"},
      {{"frobnicate"}, 2, "frobnicate"},
      {{"plan", (dir_ / "none").string(), (dir_ / "none.manifest").string()},
       1,
       "cannot open the manifest"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments[0] << ": " << run.err;
    // Help goes to standard output and errors to standard error, so both are searched together.
    EXPECT_TRUE(std::regex_search(run.out + run.err, std::regex(c.output)))
        << c.arguments[0] << ": " << run.out << run.err;
  }
}

}  // namespace
}  // namespace ZVK::Testing

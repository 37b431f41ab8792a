// The library's end of the pipe: NamedPipeStream and NamedPipeConnection
// against a real pipe served by our host, with their thrown texts.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "client/transport/named_pipe_connection.h"
#include "client/transport/named_pipe_stream.h"
#include "os/named_pipe.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Platform {
namespace {

constexpr int kWaitMs = 10000;

// What a call threw: the pipe layer throws plain texts, fixed ones as
// `const char*` and composed ones as `std::string`.
template <typename Call>
std::string ThrownText(Call&& call) {
  try {
    call();
  } catch (const char* text) {
    // The prefix records the thrown type, so an expected text fails to match if the same words
    // arrive as the other string type.
    return std::string("const char*:") + text;
  } catch (const std::string& text) {
    return "string:" + text;
  } catch (...) {
    return "other";
  }
  return "nothing";
}

class PipeStreamTest : public ::testing::Test {
 protected:
  // Serves a fresh pipe and opens a stream to it.
  void Open() {
    host_ = std::make_unique<Host::PlatformHost>(Host::UniquePipeName("stream"));
    // The accept runs on its own thread because this one has to open the client end meanwhile. If
    // that open throws, the future's destructor still waits for the task, which uses this fixture.
    auto accepted = std::async(std::launch::async, [&] { return host_->WaitForGame(kWaitMs); });
    stream_ = std::make_unique<NamedPipeStream>(Os::PipePathForName(host_->pipeName()));
    ASSERT_TRUE(accepted.get());
  }

  // Declared before the stream, so the stream is destroyed while the host still exists.
  std::unique_ptr<Host::PlatformHost> host_;
  std::unique_ptr<NamedPipeStream> stream_;
};

TEST_F(PipeStreamTest, OpenedStreamAllowsReadingAndWritingAndIsNotDrained) {
  Open();
  EXPECT_EQ(stream_->access(), 3u);
  EXPECT_FALSE(stream_->drained());
}

TEST_F(PipeStreamTest, ReadOfExactlyTheWaitingBytesDrainsThePipe) {
  Open();
  ASSERT_TRUE(host_->Answer("<Answer>1</Answer>"));
  char buffer[NamedPipeStream::kReadSize];
  // 18 is the whole answer: 8 bytes of opening tag, 1 digit and 9 bytes of closing tag.
  EXPECT_EQ(stream_->Read(buffer), 18);
  EXPECT_EQ(std::string(buffer, 18), "<Answer>1</Answer>");
  EXPECT_TRUE(stream_->drained());
}

TEST_F(PipeStreamTest, LongAnswerIsReadIn1024BytePieces) {
  Open();
  std::string answer(3000, 'a');
  // Each piece starts on a different letter, since 1024 % 26 is 10 and 2048 % 26 is 20: 'a', 'k',
  // 'u'. A piece that is repeated or out of order therefore changes the gathered text.
  for (size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(host_->Answer(answer));
  char buffer[NamedPipeStream::kReadSize];
  std::string gathered;
  std::vector<int> counts;
  std::vector<bool> drained;
  // Of the 3000 bytes, 1976 and then 952 are left after the first two reads, so only the third
  // reports the pipe drained. A failed read leaves drained() as it was, so it is ASSERT_GT that
  // ends the loop in that case.
  do {
    const int n = stream_->Read(buffer);
    ASSERT_GT(n, 0);
    counts.push_back(n);
    drained.push_back(stream_->drained());
    gathered.append(buffer, static_cast<size_t>(n));
  } while (!stream_->drained());
  EXPECT_EQ(counts, (std::vector<int>{1024, 1024, 952}));
  EXPECT_EQ(drained, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(gathered, answer);
}

TEST_F(PipeStreamTest, WritePutsExactlyTheBytesOnThePipe) {
  Open();
  const std::string document = "<LoginRequest><AppId>1</AppId></LoginRequest>";
  stream_->Write(document.data(), static_cast<std::int32_t>(document.size()));
  EXPECT_EQ(host_->ReadRequest(kWaitMs).value_or("<none>"), document);
}

TEST_F(PipeStreamTest, ZeroByteWriteReturnsNormally) {
  Open();
  // The empty literal is a non-null pointer, so the count of 0 is the only unusual argument here.
  EXPECT_EQ(ThrownText([&] { stream_->Write("", 0); }), "nothing");
}

// The second case breaks both rules at once, and getting the null text shows that the pointer is
// checked before the count. The count is composed into its text, which is why that one arrives as
// a std::string.
TEST_F(PipeStreamTest, ArgumentChecksThrowTheirTextsInOrder) {
  Open();
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string text;
  } cases[] = {
      {"null read buffer", [&] { stream_->Read(nullptr); },
       "const char*:The buffer to read cannot be null"},
      {"null write buffer before the count", [&] { stream_->Write(nullptr, -1); },
       "const char*:The buffer to write into cannot be null"},
      {"negative count", [&] { stream_->Write("x", -5); }, "string:Count -5 cannot be negative"},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.call), c.text) << c.what;
}

TEST_F(PipeStreamTest, ReadFailsWithMinusOneOnceTheHostIsGone) {
  Open();
  host_.reset();
  char buffer[NamedPipeStream::kReadSize];
  EXPECT_EQ(stream_->Read(buffer), -1);
  EXPECT_FALSE(stream_->drained());  // left as it was
}

TEST_F(PipeStreamTest, WriteToAClosedPipeThrowsTheCodeText) {
  Open();
  host_.reset();
  const std::string text = ThrownText([&] {
    // ThrownText returns at the first throw, so of the four 1 MiB writes, those after the failing
    // one never run.
    const std::string data(1 << 20, 'w');
    for (int i = 0; i < 4; ++i) stream_->Write(data.data(), static_cast<std::int32_t>(data.size()));
  });
  // Searching back from position 0 can match only at the start, which makes this a prefix test.
  // The error code itself is left open.
  EXPECT_EQ(text.rfind("string:", 0), 0u) << text;
  EXPECT_NE(text.find(" writing to the stream failed"), std::string::npos) << text;
}

TEST(PipeStreamOpenTest, MissingPipeThrowsTheOpenFailureText) {
  const std::string path = Os::PipePathForName(Host::UniquePipeName("missing"));
  EXPECT_EQ(ThrownText([&] { NamedPipeStream stream(path); }),
            "string:NamedPipeStream.Open failed, win32 error code 2, pipename '" + path + "'");
}

TEST(PipeStreamOpenTest, NameWithSeparatorNeverOpensEvenWhenSomethingListens) {
  const std::string path = std::string(Os::kPipePathPrefix) + "..\\evil";
  // Code 123 is Win32's ERROR_INVALID_NAME, distinct from the 2 (ERROR_FILE_NOT_FOUND) of a
  // missing pipe, so the open fails because of the name itself.
  EXPECT_EQ(ThrownText([&] { NamedPipeStream stream(path); }),
            "string:NamedPipeStream.Open failed, win32 error code 123, pipename '" + path + "'");
}

TEST(PipeConnectionTest, EmptyNameIsRefused) {
  EXPECT_EQ(ThrownText([] { NamedPipeConnection connection(""); }),
            "const char*:Pipename cannot be empty");
}

TEST(PipeConnectionTest, ConnectToAMissingPipeFailsAndKeepsNoStream) {
  NamedPipeConnection connection(Host::UniquePipeName("missing"));
  // The connection reports the missing pipe as false, where constructing a NamedPipeStream on such
  // a path throws.
  EXPECT_FALSE(connection.Connect());
  EXPECT_EQ(connection.stream(), nullptr);
  EXPECT_FALSE(connection.EnsureConnected());
}

TEST(PipeConnectionTest, ConnectToABusyPipeFailsAtOnce) {
  Host::PlatformHost host(Host::UniquePipeName("busy"));
  NamedPipeConnection first(host.pipeName());
  ASSERT_TRUE(first.Connect());
  ASSERT_TRUE(host.WaitForGame(kWaitMs));
  // The first connection stays in scope to the end of the test, so the host's pipe is still taken
  // when this one tries.
  NamedPipeConnection second(host.pipeName());
  EXPECT_FALSE(second.Connect());
  EXPECT_EQ(second.stream(), nullptr);
}

TEST(PipeConnectionTest, NameWithSeparatorsNeverConnects) {
  for (const char* name : {"..\\x", "a/b", "sub\\name"}) {
    NamedPipeConnection connection(name);
    EXPECT_FALSE(connection.Connect()) << name;
  }
}

TEST(PipeConnectionTest, EnsureConnectedTriesAgainUntilThePipeExists) {
  const std::string name = Host::UniquePipeName("later");
  NamedPipeConnection connection(name);
  EXPECT_FALSE(connection.EnsureConnected());
  Host::PlatformHost host(name);
  EXPECT_TRUE(connection.EnsureConnected());
  NamedPipeStream* stream = connection.stream();
  // Without this check, two null streams would pass the comparison below as equal.
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(connection.EnsureConnected());
  EXPECT_EQ(connection.stream(), stream);  // kept, not reopened
}

TEST(PipeConnectionTest, SuccessfulConnectReplacesTheEarlierStream) {
  Host::PlatformHost host(Host::UniquePipeName("again"));
  NamedPipeConnection connection(host.pipeName());
  ASSERT_TRUE(connection.Connect());
  ASSERT_TRUE(host.WaitForGame(kWaitMs));
  // The connection still holds its first stream here, and Connect opens a new one regardless. The
  // host then has to accept again before it can read a request.
  host.DisconnectGame();
  ASSERT_TRUE(connection.Connect());
  ASSERT_TRUE(host.WaitForGame(kWaitMs));
  // The new stream is the one the host now serves.
  const std::string document = "<PayPremiumRequest></PayPremiumRequest>";
  connection.stream()->Write(document.data(), static_cast<std::int32_t>(document.size()));
  EXPECT_EQ(host.ReadRequest(kWaitMs).value_or("<none>"), document);
}

}  // namespace
}  // namespace ZVK::Platform

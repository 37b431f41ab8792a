// Named pipes through the OS layer: the client end against our server end,
// with the error codes that callers put into their texts.
#include "os/named_pipe.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/system_error_codes.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Os {
namespace {

// Drives the client and server ends of a pipe against each other inside one process, and checks
// the results together with the error codes that come back through out-parameters. Accepting a
// client blocks, so most tests wait for it on a second thread while the test thread opens the
// client; Connect packs that sequence for the tests that only need a joined pair. The listener
// tests instead open first and accept afterwards on the same thread. This constant bounds waits
// that are expected to succeed, so a fault ends in a failed check instead of a hang.
constexpr int kWaitMs = 10000;

// A served pipe with its one client connected.
struct ConnectedPair {
  // The pair owns both ends separately, so a test can reset one of them to play a peer that goes
  // away while the other end lives on.
  std::unique_ptr<PipeServer> server;
  std::unique_ptr<PipeClient> client;
};

// Reports failures with EXPECT because ASSERT cannot be used in a function that returns a value.
// The pair may therefore come back with a null end, and callers assert on the client before they
// use it.
ConnectedPair Connect() {
  ConnectedPair pair;
  std::uint32_t error = 0;
  pair.server = PipeServer::Create(Host::UniquePipeName("pipe-test"), &error);
  EXPECT_NE(pair.server, nullptr) << error;
  if (!pair.server) return pair;
  // The accept runs on its own thread with its own error variable, since this thread writes to
  // error at the same time. The lambda refers to the local pair, so it has to finish before the
  // function returns; get() below sees to that.
  auto accepted = std::async(std::launch::async, [&] {
    std::uint32_t e = 0;
    return pair.server->WaitForClient(kWaitMs, &e);
  });
  pair.client = PipeClient::Open(PipePathForName(pair.server->name()), &error);
  EXPECT_NE(pair.client, nullptr) << error;
  EXPECT_TRUE(accepted.get());
  return pair;
}

// Makes one read of at most size bytes and cuts the string to what arrived, so asking for 64 when
// 5 bytes wait gives a string of 5.
std::string ServerRead(PipeServer& server, std::uint32_t size) {
  std::string data(size, '\0');
  std::uint32_t count = 0;
  std::uint32_t error = 0;
  EXPECT_TRUE(server.Read(data.data(), size, &count, kWaitMs, &error)) << error;
  data.resize(count);
  return data;
}

TEST(PipeNamesTest, PathIsThePrefixAndTheName) {
  EXPECT_EQ(std::string(kPipePathPrefix), "\\\\.\\pipe\\");
  // Two backslashes, a dot, a backslash, the four letters of pipe and a last backslash: 2 + 1 + 1
  // + 4 + 1 = 9. A slip in the C++ escapes would change the count.
  EXPECT_EQ(std::string(kPipePathPrefix).size(), 9u);
  EXPECT_EQ(PipePathForName("zvk"), "\\\\.\\pipe\\zvk");
}

TEST(PipeNamesTest, NamesWithSeparatorsAreRefused) {
  struct Case {
    const char* name;
    bool acceptable;
  } cases[] = {{"zvk-pipe", true}, {"with blank", true}, {"", false},     {"a\\b", false},
               {"a/b", false},     {"..\\x", false},     {"../x", false}, {"\\", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsAcceptablePipeName(c.name), c.acceptable) << c.name;
    EXPECT_EQ(IsAcceptablePipePath(PipePathForName(c.name)), c.acceptable) << c.name;
    std::uint32_t error = 0;
    // No server exists for any of these names, so an acceptable one fails to open as well; the
    // result is checked only for the refused names, where the code must blame the name and not a
    // missing pipe.
    auto client = PipeClient::Open(PipePathForName(c.name), &error);
    if (!c.acceptable) {
      EXPECT_EQ(client, nullptr) << c.name;
      EXPECT_EQ(error, kErrorInvalidName) << c.name;
      EXPECT_EQ(PipeServer::Create(c.name, &error), nullptr) << c.name;
      EXPECT_EQ(error, kErrorInvalidName) << c.name;
    }
  }
}

TEST(PipeClientTest, MissingPipeFailsWithFileNotFound) {
  std::uint32_t error = 0;
  EXPECT_EQ(PipeClient::Open(PipePathForName(Host::UniquePipeName("absent")), &error), nullptr);
  EXPECT_EQ(error, kErrorFileNotFound);
}

TEST(PipeClientTest, PathWithoutThePipePrefixIsRefused) {
  std::uint32_t error = 0;
  // In turn: another device name, the prefix without its final backslash, a bare name and an empty
  // path.
  for (const char* path : {"\\\\.\\notpipe\\x", "\\\\.\\pipe", "zvk", ""}) {
    EXPECT_FALSE(IsAcceptablePipePath(path)) << path;
    EXPECT_EQ(PipeClient::Open(path, &error), nullptr) << path;
    EXPECT_EQ(error, kErrorInvalidName) << path;
  }
}

TEST(PipeClientTest, SecondClientFailsAtOnceWhileTheFirstIsConnected) {
  ConnectedPair pair = Connect();
  ASSERT_TRUE(pair.client);
  std::uint32_t error = 0;
  EXPECT_EQ(PipeClient::Open(PipePathForName(pair.server->name()), &error), nullptr);
  // Busy where the platform can tell; on Linux it looks like a missing pipe.
  EXPECT_TRUE(error == kErrorPipeBusy || error == kErrorFileNotFound) << error;
}

TEST(PipeClientTest, BytesTravelBothWaysAndPeekSeesWhatWaits) {
  ConnectedPair pair = Connect();
  ASSERT_TRUE(pair.client);
  std::uint32_t written = 0;
  std::uint32_t error = 0;
  ASSERT_TRUE(pair.client->Write("hello", 5, &written, &error));
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(ServerRead(*pair.server, 64), "hello");

  // Larger than the client's buffer on purpose: the first read fills all 1024 bytes and 3000 -
  // 1024 = 1976 must still be waiting.
  const std::string answer(3000, 'x');
  ASSERT_TRUE(pair.server->Write(answer.data(), 3000, &error));
  char buffer[1024];
  std::uint32_t count = 0;
  ASSERT_TRUE(pair.client->Read(buffer, sizeof(buffer), &count, &error));
  EXPECT_EQ(count, 1024u);
  std::uint32_t available = 0;
  ASSERT_TRUE(pair.client->BytesAvailable(&available));
  EXPECT_EQ(available, 3000u - 1024u);
}

TEST(PipeClientTest, ZeroByteWriteSucceeds) {
  ConnectedPair pair = Connect();
  ASSERT_TRUE(pair.client);
  // Starts at a value other than 0, so the check below proves that the call stored its count.
  std::uint32_t written = 99;
  std::uint32_t error = 0;
  EXPECT_TRUE(pair.client->Write("", 0, &written, &error)) << error;
  EXPECT_EQ(written, 0u);
}

TEST(PipeClientTest, ReadAfterTheServerClosedFailsWithBrokenPipe) {
  ConnectedPair pair = Connect();
  ASSERT_TRUE(pair.client);
  pair.server.reset();
  char buffer[16];
  std::uint32_t count = 0;
  std::uint32_t error = 0;
  EXPECT_FALSE(pair.client->Read(buffer, sizeof(buffer), &count, &error));
  EXPECT_EQ(error, kErrorBrokenPipe);
}

TEST(PipeClientTest, WriteAfterTheServerClosedFailsWithoutASignal) {
  ConnectedPair pair = Connect();
  ASSERT_TRUE(pair.client);
  pair.server.reset();
  // A large write makes sure the peer's close is seen; the process must
  // survive it (no SIGPIPE) and get an error code.
  const std::string data(1 << 20, 'y');
  std::uint32_t written = 0;
  std::uint32_t error = 0;
  bool ok = true;
  // A write may still be accepted before the close is noticed, so up to four writes of 1 MiB are
  // tried and the loop stops at the first that fails.
  for (int i = 0; i < 4 && ok; ++i) {
    ok = pair.client->Write(data.data(), static_cast<std::uint32_t>(data.size()), &written, &error);
  }
  EXPECT_FALSE(ok);
  // Only the presence of a code is required here, not a particular one.
  EXPECT_NE(error, kErrorSuccess);
}

TEST(PipeServerTest, WaitTimesOutAndInterruptEndsWaits) {
  std::uint32_t error = 0;
  auto server = PipeServer::Create(Host::UniquePipeName("wait"), &error);
  ASSERT_TRUE(server);
  EXPECT_FALSE(server->WaitForClient(50, &error));
  EXPECT_EQ(error, kErrorWaitTimeout);

  auto waiting = std::async(std::launch::async, [&] {
    std::uint32_t e = 0;
    // A limit of -1 means no deadline, so with no client coming only Interrupt can end this wait.
    // The code is returned with the result because e dies with the lambda.
    const bool ok = server->WaitForClient(-1, &e);
    return std::make_pair(ok, e);
  });
  // Gives the other thread time to enter its wait, so that Interrupt meets a wait in progress.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server->Interrupt();
  const auto result = waiting.get();
  EXPECT_FALSE(result.first);
  EXPECT_EQ(result.second, kErrorOperationAborted);
}

TEST(PipeServerTest, SecondServerOfTheSameNameIsRefused) {
  std::uint32_t error = 0;
  const std::string name = Host::UniquePipeName("twice");
  auto first = PipeServer::Create(name, &error);
  ASSERT_TRUE(first);
  // The first server is still alive and holds the name. Platforms report the clash differently,
  // hence the three accepted codes.
  EXPECT_EQ(PipeServer::Create(name, &error), nullptr);
  EXPECT_TRUE(error == kErrorAlreadyExists || error == kErrorAccessDenied ||
              error == kErrorPipeBusy)
      << error;
}

TEST(PipeServerTest, NextClientConnectsAfterDisconnect) {
  ConnectedPair pair = Connect();
  ASSERT_TRUE(pair.client);
  // The same server object is used again: once its client is dropped it can wait for another under
  // the same name, without being recreated.
  pair.server->DisconnectClient();
  pair.client.reset();
  auto accepted = std::async(std::launch::async, [&] {
    std::uint32_t e = 0;
    return pair.server->WaitForClient(kWaitMs, &e);
  });
  std::uint32_t error = 0;
  auto next = PipeClient::Open(PipePathForName(pair.server->name()), &error);
  EXPECT_NE(next, nullptr) << error;
  EXPECT_TRUE(accepted.get());
}

TEST(PipeNamesTest, ANameLongerThanTheSystemAcceptsIsRefusedAtBothEndsNeverCut) {
  // An empty name is measured only to learn the platform's limit and unit. The mixed-script name
  // below takes 2 + 3 + 4 = 9 UTF-8 bytes, or 1 + 1 + 2 = 4 UTF-16 units, as its last character
  // needs a surrogate pair.
  const PipeNameLength limit = MeasurePipeName("");
  const std::string stem = Host::UniquePipeName("long") + "-";
  // The same limit in the system's own unit, for a name of several scripts.
  EXPECT_EQ(MeasurePipeName("\xC3\xA9\xE5\x90\x8D\xF0\x9F\x8E\xAE").length,
            std::string(limit.unit) == "bytes" ? 9u : 4u);
  // Pads the unique stem to exactly the limit. The padding is ASCII, so one character is one unit
  // in bytes and in UTF-16 alike; the stem has to be shorter than the limit for the subtraction to
  // hold.
  const std::string longest = stem + std::string(limit.longest - stem.size(), 'n');
  ASSERT_TRUE(MeasurePipeName(longest).fits());
  std::uint32_t error = 0;
  auto server = PipeServer::Create(longest, &error);
  ASSERT_NE(server, nullptr) << error;
  auto accepted = std::async(std::launch::async, [&] {
    std::uint32_t e = 0;
    // Gives 0 for success or else the error code, so a failed check prints the reason.
    return server->WaitForClient(kWaitMs, &e) ? 0u : e;
  });
  auto client = PipeClient::Open(PipePathForName(longest), &error);
  EXPECT_NE(client, nullptr) << error;
  EXPECT_EQ(accepted.get(), 0u);

  // One unit too many. The server for the longest name is still alive, so a client that cut this
  // name to fit would address that pipe instead of failing with the length error.
  const std::string tooLong = longest + "n";
  EXPECT_FALSE(MeasurePipeName(tooLong).fits());
  EXPECT_EQ(PipeClient::Open(PipePathForName(tooLong), &error), nullptr);
  EXPECT_EQ(error, kErrorFilenameTooLong);
  EXPECT_EQ(PipeServer::Create(tooLong, &error), nullptr);
  EXPECT_EQ(error, kErrorFilenameTooLong);
  EXPECT_EQ(PipeListener::Create(tooLong, &error), nullptr);
  EXPECT_EQ(error, kErrorFilenameTooLong);
}

TEST(PipeListenerTest, EveryClientGetsAConnectionOfItsOwnWhileOthersAreConnected) {
  std::uint32_t error = 0;
  auto listener = PipeListener::Create(Host::UniquePipeName("many"), &error);
  ASSERT_NE(listener, nullptr) << error;
  const std::string path = PipePathForName(listener->name());
  std::vector<std::unique_ptr<PipeClient>> clients;
  std::vector<std::unique_ptr<PipeServerConnection>> connections;
  for (int i = 0; i < 3; ++i) {
    // Opens while the earlier clients stay connected, before any accept.
    clients.push_back(PipeClient::Open(path, &error));
    ASSERT_NE(clients.back(), nullptr) << i << " " << error;
    // Only the client just opened is waiting at this point, so connection i belongs to client i;
    // the checks below rely on the matching indexes.
    connections.push_back(listener->Accept(kWaitMs, &error));
    ASSERT_NE(connections.back(), nullptr) << i << " " << error;
  }
  // Each connection carries its own client's bytes, both ways.
  for (int i = 0; i < 3; ++i) {
    // The text differs for each client, so bytes delivered to the wrong connection would show.
    const std::string text = "client " + std::to_string(i);
    std::uint32_t written = 0;
    ASSERT_TRUE(
        clients[i]->Write(text.data(), static_cast<std::uint32_t>(text.size()), &written, &error));
    char buffer[64];
    std::uint32_t count = 0;
    ASSERT_TRUE(connections[i]->Read(buffer, sizeof buffer, &count, kWaitMs, &error)) << error;
    EXPECT_EQ(std::string(buffer, count), text);
    ASSERT_TRUE(
        connections[i]->Write(text.data(), static_cast<std::uint32_t>(text.size()), &error));
    ASSERT_TRUE(clients[i]->Read(buffer, sizeof buffer, &count, &error)) << error;
    EXPECT_EQ(std::string(buffer, count), text);
  }
  // A client that leaves ends its connection only.
  clients[1].reset();
  char byte = 0;
  std::uint32_t count = 0;
  // The departed client's connection must report the break, while the checks after it show that
  // client 2 still gets its bytes through.
  EXPECT_FALSE(connections[1]->Read(&byte, 1, &count, kWaitMs, &error));
  EXPECT_EQ(error, kErrorBrokenPipe);
  std::uint32_t written = 0;
  EXPECT_TRUE(clients[2]->Write("x", 1, &written, &error)) << error;
  EXPECT_TRUE(connections[2]->Read(&byte, 1, &count, kWaitMs, &error)) << error;
}

TEST(PipeListenerTest, AcceptTimesOutAndInterruptEndsEveryWait) {
  std::uint32_t error = 0;
  auto listener = PipeListener::Create(Host::UniquePipeName("many-wait"), &error);
  ASSERT_NE(listener, nullptr) << error;
  EXPECT_EQ(listener->Accept(50, &error), nullptr);
  EXPECT_EQ(error, kErrorWaitTimeout);
  auto waiting = std::async(std::launch::async, [&] {
    std::uint32_t e = 0;
    // Turns a null connection into its error code and a real one into 0, so an unexpected client
    // would fail the check below.
    return listener->Accept(-1, &e) == nullptr ? e : 0u;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  listener->Interrupt();
  EXPECT_EQ(waiting.get(), kErrorOperationAborted);
}

}  // namespace
}  // namespace ZVK::Os

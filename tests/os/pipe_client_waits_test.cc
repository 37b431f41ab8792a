// The waits of a pipe client that another thread or a deadline ends: the
// connection's time-out and the shutdown of a replaced stream rely on them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "os/named_pipe.h"
#include "os/system_error_codes.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Os {
namespace {

// Checks how a client's blocking calls end: by arriving bytes, by a deadline, by the server
// leaving, or by Shutdown from another thread. The fixture connects one server and one client
// before each test, and the tests then act on either end and watch the other. Calls expected to
// block run through std::async, and a short wait on the future that times out shows that they
// really are blocked before Shutdown is called. This limit applies to waits that should end
// sooner.
constexpr int kWaitMs = 10000;

// The test framework builds a new fixture for each test, so a pipe that one test shuts down or
// disconnects is not seen by the next.
class PipeClientWaitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::uint32_t error = 0;
    server_ = PipeServer::Create(Host::UniquePipeName("waits"), &error);
    ASSERT_NE(server_, nullptr) << error;
    // If an assertion below returns early, the future's destructor still waits for this thread, so
    // the lambda does not outlive SetUp.
    auto accepted = std::async(std::launch::async, [&] {
      std::uint32_t e = 0;
      return server_->WaitForClient(kWaitMs, &e);
    });
    client_ = PipeClient::Open(PipePathForName(server_->name()), &error);
    ASSERT_NE(client_, nullptr) << error;
    ASSERT_TRUE(accepted.get());
  }

  std::unique_ptr<PipeServer> server_;
  std::unique_ptr<PipeClient> client_;
};

TEST_F(PipeClientWaitsTest, WaitForDataTimesOutOnASilentPipeAndReturnsOnceBytesWait) {
  std::uint32_t error = 0;
  // Nothing has been written yet, so this wait must run into its 50 ms limit; the same call
  // succeeds below once a byte is there.
  EXPECT_FALSE(client_->WaitForData(50, &error));
  EXPECT_EQ(error, kErrorWaitTimeout);
  ASSERT_TRUE(server_->Write("x", 1, &error)) << error;
  EXPECT_TRUE(client_->WaitForData(kWaitMs, &error)) << error;
  char byte = 0;
  std::uint32_t count = 0;
  // The wait only reported the byte; it is still in the pipe for this read to take.
  ASSERT_TRUE(client_->Read(&byte, 1, &count, &error)) << error;
  EXPECT_EQ(byte, 'x');
}

TEST_F(PipeClientWaitsTest, WaitForDataReturnsWhenTheServerGoesAwaySoThatTheReadFails) {
  server_->DisconnectClient();
  std::uint32_t error = 0;
  // True means that a read will not block, not that bytes are there: with the server gone the wait
  // succeeds and the read that follows reports the failure.
  EXPECT_TRUE(client_->WaitForData(kWaitMs, &error)) << error;
  char byte = 0;
  std::uint32_t count = 0;
  EXPECT_FALSE(client_->Read(&byte, 1, &count, &error));
}

TEST_F(PipeClientWaitsTest, ShutdownEndsAReadBlockedOnAnotherThreadAndEveryLaterCall) {
  auto read = std::async(std::launch::async, [&] {
    char byte = 0;
    std::uint32_t count = 0;
    std::uint32_t error = 0;
    return client_->Read(&byte, 1, &count, &error);
  });
  // The read is blocked: nothing arrives.
  EXPECT_EQ(read.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // Called while the other thread is still inside Read on the same object, which therefore has to
  // stay alive until that read has returned.
  client_->Shutdown();
  ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(read.get());
  std::uint32_t error = 0;
  std::uint32_t written = 0;
  // Shutdown is permanent: a write and a wait begun after it fail too, though the server end is
  // still open.
  EXPECT_FALSE(client_->Write("y", 1, &written, &error));
  EXPECT_FALSE(client_->WaitForData(kWaitMs, &error));
}

TEST_F(PipeClientWaitsTest, ShutdownEndsAWaitForData) {
  auto wait = std::async(std::launch::async, [&] {
    std::uint32_t error = 0;
    // With no deadline and a silent server, only Shutdown can end this wait. The lambda returns 0
    // for ready, so a non-zero value below means the wait failed with a code.
    const bool ready = client_->WaitForData(-1, &error);
    return ready ? 0u : error;
  });
  EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  client_->Shutdown();
  ASSERT_EQ(wait.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(wait.get(), 0u);
}

TEST_F(PipeClientWaitsTest, IsConnectedUntilTheServerGoesAwayOrShutdownRunsAndTakesNothing) {
  EXPECT_TRUE(client_->IsConnected());
  std::uint32_t error = 0;
  ASSERT_TRUE(server_->Write("ab", 2, &error)) << error;
  ASSERT_TRUE(client_->WaitForData(kWaitMs, &error)) << error;
  // Unread bytes must neither hide the connection nor be used up by the question; the read below
  // expects both of them.
  EXPECT_TRUE(client_->IsConnected()) << "bytes waiting";
  char buffer[4];
  std::uint32_t count = 0;
  ASSERT_TRUE(client_->Read(buffer, sizeof buffer, &count, &error)) << error;
  EXPECT_EQ(std::string(buffer, count), "ab") << "the look took bytes";
  server_->DisconnectClient();
  EXPECT_FALSE(client_->IsConnected());
}

TEST_F(PipeClientWaitsTest, AfterShutdownTheClientIsNotConnected) {
  // The server stays connected here, so the client's own Shutdown alone must change the answer.
  client_->Shutdown();
  EXPECT_FALSE(client_->IsConnected());
}

}  // namespace
}  // namespace ZVK::Os

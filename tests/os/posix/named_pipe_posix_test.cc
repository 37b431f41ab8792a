// The POSIX backend of the named pipes as other programs see it: the
// abstract socket namespace that a launcher in any language can serve, and
// the peer check against a process of another user. These tests play the
// foreign peer with the system's socket and process calls, so they are built
// for the POSIX backend only, as the backend itself is.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "os/named_pipe.h"
#include "os/system_error_codes.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Os {
namespace {

constexpr int kWaitMs = 10000;

// A launcher written in any language serves the pipe as an abstract Unix
// stream socket named by a NUL byte and the full pipe path.
TEST(LinuxPipeNamespaceTest, ClientReachesAPlainAbstractSocket) {
  const std::string path = PipePathForName(Host::UniquePipeName("raw"));
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, path.data(), path.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener, 1), 0);

  std::uint32_t error = 0;
  auto client = PipeClient::Open(path, &error);
  ASSERT_NE(client, nullptr) << error;
  int peer = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(::send(peer, "ok", 2, 0), 2);
  char buffer[8];
  std::uint32_t count = 0;
  EXPECT_TRUE(client->Read(buffer, sizeof(buffer), &count, &error));
  EXPECT_EQ(std::string(buffer, count), "ok");
  ::close(peer);
  ::close(listener);
}

// Both ends refuse a peer of another user. Needs root to run a child as
// another user.
TEST(LinuxPipePeerTest, PeersOfAnotherUserAreRefusedByBothEnds) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a peer as another user";
  std::uint32_t error = 0;
  auto server = PipeServer::Create(Host::UniquePipeName("peer"), &error);
  ASSERT_TRUE(server);
  const std::string path = PipePathForName(server->name());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child runs as "nobody" and must be refused by its own check too.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(10);
    std::uint32_t childError = 0;
    auto client = PipeClient::Open(path, &childError);
    _exit(client == nullptr && childError == kErrorAccessDenied ? 0 : 11);
  }
  EXPECT_FALSE(server->WaitForClient(kWaitMs, &error));
  EXPECT_EQ(error, kErrorAccessDenied);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the client accepted a server of another user";
}
}  // namespace
}  // namespace ZVK::Os

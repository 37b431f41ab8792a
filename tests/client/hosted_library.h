// The client library initialised once in a test process (app id 1234),
// connected to our host over a real pipe. The host answers each request with
// what the current answerer returns and records every request it reads.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/context/context.h"
#include "client/transport/named_pipe_connection.h"
#include "tools/platform_host/platform_host.h"

namespace ZVK::Testing {

class HostedLibrary : public ::testing::Environment {
 public:
  using Answerer = std::function<std::optional<std::string>(const std::string& request)>;

  // The process's one instance, registered with GoogleTest on first use.
  static HostedLibrary& Get() {
    static HostedLibrary* instance =
        static_cast<HostedLibrary*>(::testing::AddGlobalTestEnvironment(new HostedLibrary));
    return *instance;
  }

  void SetUp() override {
    host_ = std::make_unique<Host::PlatformHost>(Host::UniquePipeName("library"));
    host_->ServeInBackground([this](const std::string& request) {
      Answerer answerer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        answerer = answerer_;
      }
      return answerer ? answerer(request) : std::optional<std::string>();
    });
    Platform::Context::Initialize(1234, host_->pipeName());
    ASSERT_TRUE(Platform::Context::Get().pipeConnection().Connect());
  }

  void TearDown() override { host_->Stop(); }

  // Sets how the host answers from now on and forgets the requests so far.
  void SetAnswerer(Answerer answerer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answerer_ = std::move(answerer);
    requests_.clear();
  }

  // Answers every request with `answer`.
  void Answer(const std::string& answer) {
    SetAnswerer([answer](const std::string&) { return answer; });
  }

  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  std::unique_ptr<Host::PlatformHost> host_;
  std::mutex mutex_;
  Answerer answerer_;
  std::vector<std::string> requests_;
};

}  // namespace ZVK::Testing

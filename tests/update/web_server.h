// A real web server for the update tool's tests: Debian's nginx on
// 127.0.0.1, started with a configuration of its own on a free port, one
// process (no master), ended when the object goes. Beside the plain root it
// serves /slow/ (a limited rate, for runs to kill half-way), /noranges/
// (range requests ignored: 200 and the whole file) and /error500/ (500 for
// everything). A flaky front (flaky_proxy.py) may stand before it.
//
// Thread rule: one test thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "os/child_process.h"

namespace ZVK::Testing {

class WebServer {
 public:
  ~WebServer();

  // Serves `root`; `work` holds the configuration and the logs. False with
  // *error when nginx or the front cannot be started.
  bool Start(const std::filesystem::path& root, const std::filesystem::path& work,
             const std::string& slowRate, std::string* error);
  // The flaky front before this server (after Start).
  bool StartFront(const std::filesystem::path& script, std::string* error);

  // http://127.0.0.1:PORT
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The front's base URL for one of its faults.
  std::string frontUrl(const std::string& fault) const {
    return "http://127.0.0.1:" + std::to_string(frontPort_) + "/" + fault;
  }

 private:
  std::unique_ptr<Os::ChildProcess> nginx_;
  std::unique_ptr<Os::ChildProcess> front_;
  int port_ = 0;
  int frontPort_ = 0;
  std::filesystem::path work_;
};

// The status of a GET of `url` (0 when nothing answers).
long HttpStatusOf(const std::string& url);

}  // namespace ZVK::Testing

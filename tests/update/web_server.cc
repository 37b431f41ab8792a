/*
 * Runs nginx, and optionally a Python script in front of it, as child processes for tests to fetch
 * from. Start writes a configuration into the work folder, launches nginx and polls it through
 * HttpStatusOf until an HTTP answer arrives. StartFront relies on the port and work folder that
 * Start stored, so it must come second; the script reports its own port back through a file.
 */
#include "tests/update/web_server.h"

#include <curl/curl.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace ZVK::Testing {
namespace {

// libcurl takes any return value other than the full byte count as a write error and aborts the
// transfer. Without a callback it would print the body to stdout.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// An error status such as 404 or 500 is still a completed transfer and is returned as it is. A
// body that takes over a second hits the timeout and yields 0, even if its headers had arrived.
long HttpStatusOf(const std::string& url) {
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 1000L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  long status = 0;
  if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(easy);
  return status;
}

WebServer::~WebServer() {
  if (front_) front_->Kill();
  if (nginx_) nginx_->Kill();
}

bool WebServer::Start(const std::filesystem::path& root, const std::filesystem::path& work,
                      const std::string& slowRate, std::string* error) {
  work_ = work;
  std::filesystem::create_directories(work / "tmp");
  std::mt19937 random(
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Picks a port from 20000 to 59999: a random value of 81234 leaves 1234, giving port 21234.
    port_ = 20000 + static_cast<int>(random() % 40000);
    const std::string w = work.string();
    const std::string r = root.string();
    // The temporary stream closes at the end of this statement, so the configuration is complete
    // on disk before nginx reads it. The paths and slowRate go in unquoted and must suit nginx's
    // syntax, for example "100k" for the rate.
    std::ofstream(work / "nginx.conf")
        << "master_process off;\nworker_processes 1;\nerror_log " << w << "/error.log;\n"
        << "pid " << w << "/nginx.pid;\nevents { worker_connections 64; }\nhttp {\n"
        << "  access_log off;\n  client_body_temp_path " << w << "/tmp;\n  proxy_temp_path " << w
        << "/tmp;\n  fastcgi_temp_path " << w << "/tmp;\n  uwsgi_temp_path " << w
        << "/tmp;\n  scgi_temp_path " << w << "/tmp;\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << r << ";\n"
        << "    location /slow/ { alias " << r << "/; limit_rate " << slowRate << "; }\n"
        << "    location /noranges/ { alias " << r << "/; max_ranges 0; }\n"
        << "    location /error500/ { return 500; }\n  }\n}\n";
    std::uint32_t code = 0;
    // With "daemon off" nginx stays in the foreground, so the child held here is the server itself
    // and killing it ends the service.
    nginx_ = Os::ChildProcess::Start(
        "/usr/sbin/nginx", {"-p", w, "-c", w + "/nginx.conf", "-g", "daemon off;"}, {}, &code);
    if (!nginx_) {
      *error = "cannot start /usr/sbin/nginx (system error " + std::to_string(code) + ")";
      return false;
    }
    for (int wait = 0; wait < 100; ++wait) {
      int status = 0;
      if (nginx_->Wait(0, &status)) break;  // the port was taken: another one
      // Any status counts as ready, even 403 or 404 for a root without an index page.
      if (HttpStatusOf(url() + "/") != 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    nginx_.reset();
  }
  *error = "nginx did not start: " + ReadText(work / "error.log");
  return false;
}

bool WebServer::StartFront(const std::filesystem::path& script, std::string* error) {
  const std::filesystem::path portFile = work_ / "front.port";
  // The file's existence is the ready signal below, so one left by an earlier front would end the
  // wait at once with an old port.
  std::filesystem::remove(portFile);
  std::uint32_t code = 0;
  front_ = Os::ChildProcess::Start(
      "/usr/bin/python3", {script.string(), std::to_string(port_), portFile.string()}, {}, &code);
  if (!front_) {
    *error = "cannot start the flaky front";
    return false;
  }
  for (int wait = 0; wait < 250; ++wait) {
    if (std::filesystem::exists(portFile)) {
      // std::stoi stops at the first character that is not a digit, so "40123\n" gives 40123.
      frontPort_ = std::stoi(ReadText(portFile));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *error = "the flaky front did not start";
  return false;
}

}  // namespace ZVK::Testing

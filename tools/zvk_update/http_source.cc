// HttpSource: libcurl's multi interface, a queue of ranges with back-off.
#include "tools/zvk_update/http_source.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "version/zvk_platform_version.h"

namespace ZVK::Update {
namespace {

using Clock = std::chrono::steady_clock;

// Downloads byte ranges over HTTP, several at once on the calling thread. Fetch makes a Task for
// each range that is not empty and moves it between a queue and the map of active transfers: start
// gives it a new libcurl handle, the callbacks check the headers and fill its buffer, and finish
// delivers the bytes, queues the task again with a delay, or ends the run. The callbacks can only
// tell libcurl to stop, so they leave the reason as text in the task. libcurl's global set-up must
// come before the first handle and runs once per process.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string UserAgent() { return "zvk-update/" ZVK_PLATFORM_VERSION_STRING; }

// One range on its way: its bytes so far and what went wrong last.
struct Task {
  // The position in the caller's `ranges`, handed back to `arrived`; empty ranges get no task, so
  // it can differ from the place in `tasks`.
  std::size_t index = 0;
  std::string url;
  std::uint64_t offset = 0;  // of the range in the file
  std::uint64_t length = 0;
  std::uint64_t fileSize = 0;  // 0: unknown
  std::vector<std::uint8_t> data;
  // Survives a broken attempt, so the next one asks only for the rest; a failed digest check sets
  // it back to 0.
  std::uint64_t have = 0;  // bytes of the range received
  unsigned tries = 0;
  // The default is the clock's epoch, which makes a new task due at once.
  Clock::time_point notBefore{};
  std::string lastError;

  // The attempt under way.
  CURL* easy = nullptr;
  long status = 0;
  std::uint64_t attemptStart = 0;  // the first byte asked for
  bool headersChecked = false;
  bool fatal = false;        // no try more helps
  std::string attemptError;  // set by the callbacks
  std::string contentRange;
  std::string contentEncoding;
  std::atomic<std::uint64_t>* received = nullptr;
};

std::string Lower(std::string text) {
  // tolower is undefined for negative values, hence the cast of a possibly signed char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

// libcurl passes one header line per call, without a terminating zero, so the length comes from
// the arguments. Returning any other count would abort the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto* task = static_cast<Task*>(context);
  const std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer (after a redirect or a 100 Continue): start over.
    task->contentRange.clear();
    task->contentEncoding.clear();
  }
  const std::size_t colon = line.find(':');
  if (colon != std::string::npos) {
    const std::string name = Lower(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    if (name == "content-range") task->contentRange = value;
    if (name == "content-encoding") task->contentEncoding = Lower(value);
  }
  return size * count;
}

// The answer's headers, once, before its first byte is taken.
bool CheckHeaders(CURL* easy, Task* task) {
  // Set before the checks, so that they run once per attempt even when one fails.
  task->headersChecked = true;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &task->status);
  const std::uint64_t want = task->length - task->have;
  if (task->status == 206) {
    // "bytes FIRST-LAST/TOTAL"
    unsigned long long first = 0, last = 0;
    // Bytes from another place would be stored at the wrong offset. For offset 1000, length 500
    // and 200 bytes already here, the attempt asks for 1200-1499: `last` + 1 = 1500 must equal
    // 1200 + 300. A mismatch is not fatal and is tried again.
    if (std::sscanf(task->contentRange.c_str(), "bytes %llu-%llu", &first, &last) != 2 ||
        first != task->attemptStart || last + 1 != task->attemptStart + want) {
      task->attemptError = "the server answered 206 with Content-Range '" + task->contentRange +
                           "' for bytes " + std::to_string(task->attemptStart) + " to " +
                           std::to_string(task->attemptStart + want - 1);
      return false;
    }
  } else if (task->status == 200) {
    // A 200 carries the file from its first byte, so it fits only a request for all of it from
    // byte 0. An unknown file size never qualifies, nor does the rest of a range that broke off.
    if (!(task->attemptStart == 0 && want == task->fileSize && task->fileSize != 0)) {
      task->attemptError =
          "the server answered 200 instead of 206 Partial Content: it does not serve byte "
          "ranges, which updates need (see the README)";
      task->fatal = true;
      return false;
    }
  } else {
    task->attemptError = "HTTP status " + std::to_string(task->status);
    const bool worthRetrying = task->status >= 500 || task->status == 408 || task->status == 429;
    task->fatal = !worthRetrying;
    return false;
  }
  // Encoded bytes would match neither the offsets nor the digests of the file.
  if (!task->contentEncoding.empty() && task->contentEncoding != "identity") {
    task->attemptError = "the server sent the bytes with Content-Encoding '" +
                         task->contentEncoding +
                         "': turn compression off for these files (see the README)";
    task->fatal = true;
    return false;
  }
  return true;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* task = static_cast<Task*>(context);
  const std::size_t bytes = size * count;
  // Taking fewer bytes than offered makes libcurl end the transfer with a write error; finish then
  // prefers attemptError to libcurl's own text.
  if (!task->headersChecked && !CheckHeaders(task->easy, task)) return 0;  // ends the transfer
  // Keeps the copy below inside the buffer of `length` bytes. `have` never exceeds `length`, so
  // the subtraction cannot wrap.
  if (bytes > task->length - task->have) {
    task->attemptError = "the server sent more bytes than asked for";
    return 0;
  }
  std::memcpy(task->data.data() + task->have, data, bytes);
  task->have += bytes;
  // Counts bytes as they come in, including those that are later rejected and fetched again.
  task->received->fetch_add(bytes);
  return bytes;
}

}  // namespace

HttpSource::HttpSource(std::string baseUrl, const SourceOptions& options)
    : base_(std::move(baseUrl)), options_(options) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
  GlobalInit();
}

// Works byte by byte, so a UTF-8 letter becomes several escapes: the bytes C3 A9 turn into %C3%A9.
// Slashes stay, as they separate the folders.
std::string HttpSource::UrlOf(const std::string& path) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = base_;
  url.push_back('/');
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      url.push_back(c);
    } else {
      url.push_back('%');
      url.push_back(kHex[byte >> 4]);
      url.push_back(kHex[byte & 15]);
    }
  }
  return url;
}

bool HttpSource::Fetch(const std::vector<ByteRange>& ranges,
                       const std::function<bool(std::size_t, const std::uint8_t*)>& arrived,
                       std::string* error) {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                              &curl_multi_cleanup);
  if (!multi) {
    *error = "cannot start libcurl";
    return false;
  }
  curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS,
                    static_cast<long>(std::max(1u, options_.transfers)));
  std::vector<std::unique_ptr<Task>> tasks;
  std::deque<Task*> queue;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // No Range header can ask for zero bytes, so `arrived` is never called for an empty range.
    if (ranges[i].length == 0) continue;
    auto task = std::make_unique<Task>();
    task->index = i;
    task->url = UrlOf(ranges[i].path);
    task->offset = ranges[i].offset;
    task->length = ranges[i].length;
    task->fileSize = ranges[i].fileSize;
    task->received = &received_;
    // The queue, the active map and libcurl's callbacks hold plain pointers; `tasks` owns the
    // objects, and unique_ptr keeps their addresses fixed while the vector grows.
    queue.push_back(task.get());
    tasks.push_back(std::move(task));
  }
  std::map<CURL*, Task*> active;
  // The buffers of ranges that arrived, for the next ones: fresh memory
  // for every range would cost more than the transfers.
  std::vector<std::vector<std::uint8_t>> spare;
  const std::string agent = UserAgent();
  bool failed = false;
  const auto fail = [&](Task* task) {
    *error = "cannot fetch bytes " + std::to_string(task->offset) + " to " +
             std::to_string(task->offset + task->length - 1) + " of " + task->url + ": " +
             task->lastError +
             (task->fatal ? "" : " (after " + std::to_string(task->tries) + " tries)");
    failed = true;
  };
  const auto start = [&](Task* task) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return false;
    task->easy = easy;
    // Only a task without data takes a spare buffer; one that resumes must keep the bytes it has.
    // The resize below leaves those in place.
    if (task->data.empty() && !spare.empty()) {
      task->data = std::move(spare.back());
      spare.pop_back();
    }
    task->data.resize(static_cast<std::size_t>(task->length));
    task->attemptStart = task->offset + task->have;
    task->status = 0;
    task->headersChecked = false;
    task->fatal = false;
    task->attemptError.clear();
    // Both ends are inclusive: offset 1000 and length 500 ask for "1000-1499".
    const std::string range =
        std::to_string(task->attemptStart) + "-" + std::to_string(task->offset + task->length - 1);
    curl_easy_setopt(easy, CURLOPT_URL, task->url.c_str());
    curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());  // copied by libcurl
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "identity");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    // Keeps libcurl from using signals for its time-outs, which do not mix with threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 15L);
    // Ends a transfer that stays below 1 byte per second for 30 seconds; a slow one that still
    // moves has no limit on its whole time.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, task);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, task);
    curl_multi_add_handle(multi.get(), easy);
    active.emplace(easy, task);
    return true;
  };
  // Settles one ended attempt. The handle leaves the map and the multi handle before its clean-up,
  // as libcurl requires, and each attempt counts as a try, good or not.
  const auto finish = [&](CURL* easy, CURLcode result) {
    Task* task = active.at(easy);
    active.erase(easy);
    if (!task->headersChecked && result == CURLE_OK) {
      // An answer without a body: nothing was checked yet.
      CheckHeaders(easy, task);
      if (task->attemptError.empty()) task->attemptError = "the server sent no bytes";
    }
    curl_multi_remove_handle(multi.get(), easy);
    curl_easy_cleanup(easy);
    ++task->tries;
    if (result == CURLE_OK && task->attemptError.empty() && task->have == task->length) {
      if (arrived(task->index, task->data.data())) {
        spare.push_back(std::move(task->data));
        task->data = {};
        return;
      }
      task->lastError = "its bytes failed their SHA-256 check";
      // The digest covers the whole range and cannot tell which part is wrong.
      task->have = 0;  // all of it again
    } else {
      task->lastError = !task->attemptError.empty() ? task->attemptError
                        : result != CURLE_OK        ? curl_easy_strerror(result)
                                                    : "the answer ended early";
      if (task->fatal) {
        fail(task);
        return;
      }
    }
    // The first attempt counts too: a limit of 5 means five requests, and 0 is taken as 1.
    if (task->tries >= std::max(1u, options_.tries)) {
      fail(task);
      return;
    }
    // Doubles per failed try: a first delay of 500 ms gives 500, 1000, 2000 and so on. The shift
    // stops at 10, so the factor is at most 1024.
    const unsigned backoff = options_.firstBackoffMs << std::min(task->tries - 1, 10u);
    task->notBefore = Clock::now() + std::chrono::milliseconds(backoff);
    queue.push_back(task);
  };

  while (!failed && (!queue.empty() || !active.empty())) {
    // Start what may start now.
    const Clock::time_point now = Clock::now();
    Clock::time_point nextDue = Clock::time_point::max();
    // k is the queue's length at the start of the round, so each task is looked at once at most,
    // even though those not yet due go to the back.
    for (std::size_t k = queue.size(); k > 0 && active.size() < std::max(1u, options_.transfers);
         --k) {
      Task* task = queue.front();
      queue.pop_front();
      if (task->notBefore > now) {
        nextDue = std::min(nextDue, task->notBefore);
        queue.push_back(task);
        continue;
      }
      if (!start(task)) {
        *error = "cannot start a transfer with libcurl";
        failed = true;
        break;
      }
    }
    if (failed) break;
    int running = 0;
    // The header and body callbacks run inside this call, on this thread.
    curl_multi_perform(multi.get(), &running);
    int messages = 0;
    // A message is lost once its handle is removed, so finish gets the handle and the result by
    // value.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &messages)) {
      if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
      if (failed) break;
    }
    if (failed) break;
    int waitMs = 100;
    if (nextDue != Clock::time_point::max()) {
      const auto due =
          std::chrono::duration_cast<std::chrono::milliseconds>(nextDue - Clock::now());
      // A due time already past gives 0 rather than a negative wait; the cap of 100 ms keeps the
      // loop turning.
      waitMs = static_cast<int>(std::clamp<long long>(due.count(), 0, 100));
    }
    // The poll wakes early when a socket has data. With every task waiting for its back-off there
    // is no socket to watch, so a plain sleep does.
    if (!active.empty()) {
      curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr);
    } else if (!queue.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    }
  }
  // Only a failed run leaves transfers here. Their handles point into `tasks`, so they are removed
  // before the tasks and the multi handle go.
  for (const auto& [easy, task] : active) {
    curl_multi_remove_handle(multi.get(), easy);
    curl_easy_cleanup(easy);
  }
  return !failed;
}

}  // namespace ZVK::Update

#include "tools/zvk_host/session_report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "os/system_error_text.h"

namespace ZVK::Host {
namespace {

using Json = nlohmann::ordered_json;

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Answers and requests may hold any bytes; the transcript stays valid JSON.
std::string Line(const Json& event) {
  return event.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string ShownValue(const std::string& name, const std::string& value) {
  const bool secret = name.find("Token") != std::string::npos || name == "SignedRequest";
  if (!secret || value.size() <= 12) return value;
  return value.substr(0, 8) + "... (" + std::to_string(value.size()) + " bytes)";
}

SessionReport::SessionReport(std::FILE* out, bool quiet) : out_(out), quiet_(quiet) {}

bool SessionReport::OpenTranscript(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  errno = 0;
  transcript_.open(path, std::ios::binary | std::ios::trunc);
  if (!transcript_) {
    const int code = errno;
    if (error != nullptr) *error = code != 0 ? std::strerror(code) : "the file cannot be created";
    return false;
  }
  transcriptPath_ = path;
  return true;
}

void SessionReport::DiscardTranscript() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!transcript_.is_open()) return;
  transcript_.close();
  std::remove(transcriptPath_.c_str());
}

double SessionReport::SecondsSinceStart() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SessionReport::Transcript(const std::string& line) {
  if (!transcript_.is_open()) return;
  transcript_ << line << '\n';
  transcript_.flush();
}

void SessionReport::Note(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (quiet_) return;
  std::fprintf(out_, "zvk_host: %s\n", line.c_str());
  std::fflush(out_);
}

void SessionReport::Always(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::fprintf(out_, "zvk_host: %s\n", line.c_str());
  std::fflush(out_);
}

void SessionReport::PrintElements(const Elements& elements, int indent) {
  size_t width = 0;
  for (const Element& element : elements) width = std::max(width, element.name.size());
  for (const Element& element : elements) {
    // A value made of elements (app event parameters, Ember accounts) is
    // shown as those elements, one level deeper.
    const auto nested = !element.value.empty() && element.value[0] == '<'
                            ? ParseElements(element.value)
                            : std::optional<Elements>();
    if (nested) {
      std::fprintf(out_, "%*s%s\n", indent, "", element.name.c_str());
      PrintElements(*nested, indent + 2);
    } else {
      std::fprintf(out_, "%*s%-*s  %s\n", indent, "", static_cast<int>(width), element.name.c_str(),
                   ShownValue(element.name, element.value).c_str());
    }
  }
}

void SessionReport::GameConnected() {
  std::lock_guard<std::mutex> lock(mutex_);
  const double t = SecondsSinceStart();
  if (!quiet_) {
    std::fprintf(out_, "[%8.3fs] game connected\n", t);
    std::fflush(out_);
  }
  Transcript(Line({{"t", t}, {"event", "connected"}}));
}

void SessionReport::GameLeft() {
  std::lock_guard<std::mutex> lock(mutex_);
  const double t = SecondsSinceStart();
  if (!quiet_) {
    std::fprintf(out_, "[%8.3fs] game closed the pipe\n", t);
    std::fflush(out_);
  }
  Transcript(Line({{"t", t}, {"event", "disconnected"}}));
}

void SessionReport::Request(int seq, const RequestKind* kind, const std::string& document,
                            const std::optional<Elements>& elements) {
  std::lock_guard<std::mutex> lock(mutex_);
  const double t = SecondsSinceStart();
  ++requests_;
  if (kind == nullptr) {
    ++unrecognised_;
    if (!quiet_) {
      std::fprintf(out_, "[%8.3fs] #%d not a request this host knows; not answered:\n  %s\n", t,
                   seq, document.c_str());
      std::fflush(out_);
    }
    Transcript(Line({{"t", t}, {"event", "unrecognised"}, {"seq", seq}, {"document", document}}));
    return;
  }
  ++requestsPerKind_[kind->key];
  if (!quiet_) {
    std::fprintf(out_, "[%8.3fs] #%d %s request\n", t, seq, kind->key);
    if (elements) {
      PrintElements(*elements, 13);
    } else {
      std::fprintf(out_, "%13s%s\n", "", document.c_str());
    }
    std::fflush(out_);
  }
  Transcript(Line(
      {{"t", t}, {"event", "request"}, {"seq", seq}, {"kind", kind->key}, {"document", document}}));
}

void SessionReport::Answered(int seq, const RequestKind& kind, const std::string& document,
                             const Elements& elements, double milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  const double t = SecondsSinceStart();
  ++answers_;
  if (milliseconds > longestMs_) {
    longestMs_ = milliseconds;
    longestWhat_ = "#" + std::to_string(seq) + " " + kind.key;
  }
  if (!quiet_) {
    std::fprintf(out_, "[%8.3fs] #%d %s answer after %s ms\n", t, seq, kind.key,
                 Fixed(milliseconds, 1).c_str());
    PrintElements(elements, 13);
    std::fflush(out_);
  }
  Transcript(Line({{"t", t},
                   {"event", "answer"},
                   {"seq", seq},
                   {"kind", kind.key},
                   {"document", document},
                   {"elapsed_ms", milliseconds}}));
}

void SessionReport::Closed(int seq, const RequestKind& kind, double milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  const double t = SecondsSinceStart();
  ++closes_;
  if (!quiet_) {
    std::fprintf(out_, "[%8.3fs] #%d %s: closed the pipe instead of answering (after %s ms)\n", t,
                 seq, kind.key, Fixed(milliseconds, 1).c_str());
    std::fflush(out_);
  }
  Transcript(Line({{"t", t},
                   {"event", "close"},
                   {"seq", seq},
                   {"kind", kind.key},
                   {"elapsed_ms", milliseconds}}));
}

void SessionReport::NeverAnswered(int seq, const RequestKind& kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  const double t = SecondsSinceStart();
  ++neverAnswered_;
  if (!quiet_) {
    std::fprintf(out_, "[%8.3fs] #%d %s: never answered (scenario)\n", t, seq, kind.key);
    std::fflush(out_);
  }
  Transcript(Line({{"t", t}, {"event", "never_answer"}, {"seq", seq}, {"kind", kind.key}}));
}

void SessionReport::Summary(std::optional<int> gameStatus) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string perKind;
  Json counts = Json::object();
  for (const RequestKind& kind : RequestKinds()) {
    const auto found = requestsPerKind_.find(kind.key);
    if (found == requestsPerKind_.end()) continue;
    perKind += (perKind.empty() ? ": " : ", ") + std::string(kind.key) + " " +
               std::to_string(found->second);
    counts[kind.key] = found->second;
  }
  std::fprintf(out_, "zvk_host: summary\n");
  std::fprintf(out_, "  requests        %d%s\n", requests_, perKind.c_str());
  std::fprintf(out_, "  answers         %d\n", answers_);
  std::fprintf(out_, "  closes          %d\n", closes_);
  std::fprintf(out_, "  never answered  %d\n", neverAnswered_);
  std::fprintf(out_, "  unrecognised    %d\n", unrecognised_);
  if (longestMs_ >= 0) {
    std::fprintf(out_, "  longest answer  %s ms (%s)\n", Fixed(longestMs_, 1).c_str(),
                 longestWhat_.c_str());
  }
  if (gameStatus) {
    std::fprintf(out_, "  game exit status %s\n", Os::DescribeExitStatus(*gameStatus).c_str());
  }
  std::fflush(out_);
  Json summary = {{"t", SecondsSinceStart()},
                  {"event", "summary"},
                  {"requests", requests_},
                  {"per_kind", counts},
                  {"answers", answers_},
                  {"closes", closes_},
                  {"never_answered", neverAnswered_},
                  {"unrecognised", unrecognised_}};
  summary["longest_answer_ms"] = longestMs_ >= 0 ? Json(longestMs_) : Json(nullptr);
  summary["game_exit_status"] = gameStatus ? Json(*gameStatus) : Json(nullptr);
  const char* meaning = gameStatus ? Os::ExitStatusWords(static_cast<std::uint32_t>(*gameStatus))
                                   : nullptr;
  if (meaning != nullptr) summary["game_exit_meaning"] = meaning;
  Transcript(Line(summary));
}

}  // namespace ZVK::Host

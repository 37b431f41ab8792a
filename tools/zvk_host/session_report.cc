/*
 * Turns each session event into text for the live output and one JSON line for the transcript, and
 * keeps the counters that Summary writes out at the end. An event method takes mutex_, reads the
 * clock once, updates its counters if it has any, then hands the text to Live and the JSON to
 * Transcript. The private helpers do not lock and no public method calls another, so the lock is
 * taken once per event and its lines stay together. The two outputs are independent: quiet mode,
 * shortening and a failed output affect only the live text, while the transcript gets documents at
 * full length.
 */
#include "tools/zvk_host/session_report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "os/system_error_text.h"
#include "tools/common/printable_text.h"

namespace ZVK::Host {
namespace {

using Json = nlohmann::ordered_json;
using Tools::PrintableText;

// A document shown whole up to this many bytes; a longer one is cut.
constexpr std::size_t kShownDocumentBytes = 2000;
// Values made of elements are shown as elements this many levels deep.
constexpr int kShownDepth = 4;

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The stamp is 12 characters wide up to 9999.999 s: 1.5 gives "[   1.500s] ". The indent of 13
// used for elements relies on this, putting them under the first digit after "#".
std::string Stamp(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "[%8.3fs] ", seconds);
  return text;
}

// A document as the live output shows it: printable, and cut when long.
std::string ShownDocument(const std::string& document) {
  // The bound counts raw bytes, before PrintableText, so the text shown may come out longer than
  // the bound.
  if (document.size() <= kShownDocumentBytes) return PrintableText(document);
  return PrintableText(document.substr(0, kShownDocumentBytes)) + "... (" +
         std::to_string(document.size()) + " bytes)";
}

// Answers and requests may hold any bytes; the transcript stays valid JSON.
std::string Line(const Json& event) {
  // Indent -1 keeps the event on one line, and line breaks inside strings are escaped. The replace
  // handler puts U+FFFD for invalid UTF-8, where the default handler would throw.
  return event.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string ShownValue(const std::string& name, const std::string& value) {
  const bool secret = name.find("Token") != std::string::npos || name == "SignedRequest";
  // A 12-byte value is still shown whole; one of 13 bytes becomes its first 8 and "... (13
  // bytes)".
  if (!secret || value.size() <= 12) return PrintableText(value);
  return PrintableText(value.substr(0, 8)) + "... (" + std::to_string(value.size()) + " bytes)";
}

SessionReport::SessionReport(std::FILE* out, bool quiet) : out_(out), quiet_(quiet) {}

bool SessionReport::OpenTranscript(const std::string& path, std::string* error) {
  MutexLock lock(mutex_);
  // Cleared so that an error left by an earlier call is not reported as the reason. The stream
  // need not set errno, hence the general text below when it is still 0.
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
  MutexLock lock(mutex_);
  // Without an open transcript there is no file of ours to delete. After the close, Transcript
  // finds the stream not open and skips later events.
  if (!transcript_.is_open()) return;
  transcript_.close();
  std::remove(transcriptPath_.c_str());
}

// Needs no lock, since start_ is const. The steady clock keeps times from jumping when the system
// time is changed.
double SessionReport::SecondsSinceStart() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SessionReport::Print(const std::string& text) {
  // Flushing on every call shows each event at once and makes a broken output known at this write,
  // not at a later one.
  if (outputFailed_) return;
  // With SIGPIPE ignored (main.cc), a reader that quit makes the write fail.
  if (std::fputs(text.c_str(), out_) < 0 || std::fflush(out_) != 0) outputFailed_ = true;
}

void SessionReport::Live(const std::string& text) {
  if (!quiet_) Print(text);
}

void SessionReport::Transcript(const std::string& line) {
  if (!transcript_.is_open()) return;
  transcript_ << line << '\n';
  // Flushed per line, so that a host that ends abruptly leaves the events so far in the file.
  transcript_.flush();
}

void SessionReport::Note(const std::string& line) {
  MutexLock lock(mutex_);
  Live("zvk_host: " + line + "\n");
}

void SessionReport::Always(const std::string& line) {
  MutexLock lock(mutex_);
  Print("zvk_host: " + line + "\n");
}

void SessionReport::PrintElements(const Elements& elements, int indent, int depth,
                                  std::string* text) {
  // Width of the longest raw name at this level; values line up two spaces after it. With "Id" and
  // "Status" it is 6, so "Id" gets four spaces of padding.
  size_t width = 0;
  for (const Element& element : elements) width = std::max(width, element.name.size());
  for (const Element& element : elements) {
    // A value made of elements (app event parameters, Ember accounts) is
    // shown as those elements, one level deeper, a few levels at most.
    const auto nested = depth < kShownDepth && !element.value.empty() && element.value[0] == '<'
                            ? ParseElements(element.value)
                            : std::optional<Elements>();
    std::string name = PrintableText(element.name);
    if (nested) {
      *text += std::string(indent, ' ') + name + "\n";
      PrintElements(*nested, indent + 2, depth + 1, text);
    } else {
      // The printable name can be longer than the raw one; taking the larger size means resize
      // only pads and never cuts it.
      name.resize(std::max(name.size(), width), ' ');
      *text +=
          std::string(indent, ' ') + name + "  " + ShownValue(element.name, element.value) + "\n";
    }
  }
}

void SessionReport::GameConnected() {
  MutexLock lock(mutex_);
  // Read under the lock, so events are written in the order of their times, and shared by both
  // outputs so that they agree.
  const double t = SecondsSinceStart();
  Live(Stamp(t) + "game connected\n");
  Transcript(Line({{"t", t}, {"event", "connected"}}));
}

void SessionReport::GameLeft() {
  MutexLock lock(mutex_);
  const double t = SecondsSinceStart();
  Live(Stamp(t) + "game closed the pipe\n");
  Transcript(Line({{"t", t}, {"event", "disconnected"}}));
}

void SessionReport::Request(int seq, const RequestKind* kind, const std::string& document,
                            const std::optional<Elements>& elements) {
  MutexLock lock(mutex_);
  const double t = SecondsSinceStart();
  ++requests_;
  // Counted in requests_ but under no kind. unrecognised_ is left to AnsweredUnrecognised, because
  // the answer may yet end in NotDelivered.
  if (kind == nullptr) {
    Live(Stamp(t) + "#" + std::to_string(seq) +
         " not a request this host knows; answered with an error:\n  " + ShownDocument(document) +
         "\n");
    Transcript(Line({{"t", t}, {"event", "unrecognised"}, {"seq", seq}, {"document", document}}));
    return;
  }
  ++requestsPerKind_[kind->key];
  std::string text = Stamp(t) + "#" + std::to_string(seq) + " " + kind->key + " request\n";
  if (elements) {
    PrintElements(*elements, 13, 0, &text);
  } else {
    // A known kind whose elements could not be had is shown as its document instead.
    text += std::string(13, ' ') + ShownDocument(document) + "\n";
  }
  Live(text);
  Transcript(Line(
      {{"t", t}, {"event", "request"}, {"seq", seq}, {"kind", kind->key}, {"document", document}}));
}

void SessionReport::Answered(int seq, const RequestKind& kind, const std::string& document,
                             const Elements& elements, double milliseconds) {
  MutexLock lock(mutex_);
  const double t = SecondsSinceStart();
  ++answers_;
  // longestMs_ starts at -1, so even a first answer of 0 ms is recorded. On a tie the earlier
  // answer stays.
  if (milliseconds > longestMs_) {
    longestMs_ = milliseconds;
    longestWhat_ = "#" + std::to_string(seq) + " " + kind.key;
  }
  std::string text = Stamp(t) + "#" + std::to_string(seq) + " " + kind.key + " answer after " +
                     Fixed(milliseconds, 1) + " ms\n";
  PrintElements(elements, 13, 0, &text);
  Live(text);
  Transcript(Line({{"t", t},
                   {"event", "answer"},
                   {"seq", seq},
                   {"kind", kind.key},
                   {"document", document},
                   {"elapsed_ms", milliseconds}}));
}

void SessionReport::AnsweredUnrecognised(int seq, const std::string& document) {
  MutexLock lock(mutex_);
  const double t = SecondsSinceStart();
  ++unrecognised_;
  Live(Stamp(t) + "#" + std::to_string(seq) + " answered: " + ShownDocument(document) + "\n");
  Transcript(Line({{"t", t}, {"event", "answer"}, {"seq", seq}, {"document", document}}));
}

void SessionReport::Refused(int seq, const std::string& why) {
  MutexLock lock(mutex_);
  const double t = SecondsSinceStart();
  // Counts the request as well as its outcome. Reporting the same request through Request too
  // would count it twice, and the outcomes would no longer add up.
  ++requests_;
  ++refused_;
  Live(Stamp(t) + "#" + std::to_string(seq) + " refused, not answered: " + why + "\n");
  Transcript(Line({{"t", t}, {"event", "refused"}, {"seq", seq}, {"why", why}}));
}

void SessionReport::Closed(int seq, const RequestKind& kind, double milliseconds) {
  MutexLock lock(mutex_);
  const double t = SecondsSinceStart();
  ++closes_;
  Live(Stamp(t) + "#" + std::to_string(seq) + " " + kind.key +
       ": closed the pipe instead of answering (after " + Fixed(milliseconds, 1) + " ms)\n");
  Transcript(Line({{"t", t},
                   {"event", "close"},
                   {"seq", seq},
                   {"kind", kind.key},
                   {"elapsed_ms", milliseconds}}));
}

void SessionReport::NeverAnswered(int seq, const RequestKind& kind) {
  MutexLock lock(mutex_);
  const double t = SecondsSinceStart();
  ++neverAnswered_;
  Live(Stamp(t) + "#" + std::to_string(seq) + " " + kind.key + ": never answered (scenario)\n");
  Transcript(Line({{"t", t}, {"event", "never_answer"}, {"seq", seq}, {"kind", kind.key}}));
}

void SessionReport::NotDelivered(int seq, const RequestKind* kind, const std::string& why) {
  MutexLock lock(mutex_);
  const double t = SecondsSinceStart();
  ++notDelivered_;
  // A null kind is a request the host did not recognise; it counts as not delivered, not as
  // unrecognised.
  const std::string key = kind != nullptr ? kind->key : "unrecognised";
  Live(Stamp(t) + "#" + std::to_string(seq) + " " + key + ": not delivered: " + why + "\n");
  Transcript(
      Line({{"t", t}, {"event", "not_delivered"}, {"seq", seq}, {"kind", key}, {"why", why}}));
}

void SessionReport::Summary(std::optional<int> gameStatus) {
  MutexLock lock(mutex_);
  std::string perKind;
  Json counts = Json::object();
  // Goes through the table of kinds, not the map, to list them in the table's order; kinds without
  // a request are left out. The per-kind counts can add up to less than requests_, as unrecognised
  // and refused requests have no kind here.
  for (const RequestKind& kind : RequestKinds()) {
    const auto found = requestsPerKind_.find(kind.key);
    if (found == requestsPerKind_.end()) continue;
    perKind += (perKind.empty() ? ": " : ", ") + std::string(kind.key) + " " +
               std::to_string(found->second);
    counts[kind.key] = found->second;
  }
  const auto line = [](const char* name, int count) {
    std::string text = std::string("  ") + name;
    // Pads to column 18, where the requests line also puts its number. A name over 16 characters
    // would be cut.
    text.resize(18, ' ');
    return text + std::to_string(count) + "\n";
  };
  std::string text = "zvk_host: summary\n";
  text += "  requests        " + std::to_string(requests_) + perKind + "\n";
  text += line("answers", answers_);
  text += line("unrecognised", unrecognised_);
  text += line("refused", refused_);
  text += line("closes", closes_);
  text += line("never answered", neverAnswered_);
  text += line("not delivered", notDelivered_);
  // Still -1 when nothing was answered; the line is then left out, and the transcript holds null.
  if (longestMs_ >= 0) {
    text += "  longest answer  " + Fixed(longestMs_, 1) + " ms (" + longestWhat_ + ")\n";
  }
  if (gameStatus) text += "  game exit status " + Os::DescribeExitStatus(*gameStatus) + "\n";
  Print(text);
  Json summary = {{"t", SecondsSinceStart()},
                  {"event", "summary"},
                  {"requests", requests_},
                  {"per_kind", counts},
                  {"answers", answers_},
                  {"unrecognised", unrecognised_},
                  {"refused", refused_},
                  {"closes", closes_},
                  {"never_answered", neverAnswered_},
                  {"not_delivered", notDelivered_}};
  summary["longest_answer_ms"] = longestMs_ >= 0 ? Json(longestMs_) : Json(nullptr);
  summary["game_exit_status"] = gameStatus ? Json(*gameStatus) : Json(nullptr);
  const char* meaning =
      gameStatus ? Os::ExitStatusWords(static_cast<std::uint32_t>(*gameStatus)) : nullptr;
  if (meaning != nullptr) summary["game_exit_meaning"] = meaning;
  Transcript(Line(summary));
}

}  // namespace ZVK::Host

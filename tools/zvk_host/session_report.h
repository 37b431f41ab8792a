// What the development host tells about a session: each request and answer
// as it happens, for a person (time since start, kind, elements one per
// line), optionally every event as a JSON line for tools, and a summary.
//
// The game's bytes are shown as printable text (tools/common/printable_text.h):
// a game cannot move the cursor or rewrite the terminal of the person
// watching, and every value stays on its line. When the output cannot be
// written any more (a pipe whose reader quit), the report stops writing to it
// and goes on with the transcript.
//
// Every request ends in exactly one of the summary's outcomes, so that they
// add up to the requests: answered, answered as unrecognised, refused, the
// pipe closed instead, never answered, or not delivered (the game left
// before its answer).
//
// Thread-safe: every method may be called from any thread; lines are never
// interleaved.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "common/thread_annotations.h"
#include "tools/zvk_host/element_document.h"
#include "tools/zvk_host/request_kinds.h"

namespace ZVK::Host {

class SessionReport {
 public:
  // Writes to `out` (not owned); `quiet` keeps everything but the summary
  // and Always lines off it.
  SessionReport(std::FILE* out, bool quiet);
  SessionReport(const SessionReport&) = delete;
  SessionReport& operator=(const SessionReport&) = delete;

  // Writes every event from now on as one JSON line to `path` (created or
  // truncated). False, with the system's reason in *error, when the file
  // cannot be written.
  bool OpenTranscript(const std::string& path, std::string* error);
  // Closes the transcript and deletes its file (nothing was served).
  void DiscardTranscript();

  // A line about the host itself, prefixed "zvk_host: "; Note is quiet under
  // --quiet, Always is not.
  void Note(const std::string& line);
  void Always(const std::string& line);

  void GameConnected();
  void GameLeft();

  // Request number `seq` (from 1) arrived. `kind` is null, and `elements`
  // ignored, for a document the host does not recognise.
  void Request(int seq, const RequestKind* kind, const std::string& document,
               const std::optional<Elements>& elements);
  // Its outcome, one of these for each request.
  void Answered(int seq, const RequestKind& kind, const std::string& document,
                const Elements& elements, double milliseconds);
  void AnsweredUnrecognised(int seq, const std::string& document);
  void Refused(int seq, const std::string& why);
  void Closed(int seq, const RequestKind& kind, double milliseconds);
  void NeverAnswered(int seq, const RequestKind& kind);
  void NotDelivered(int seq, const RequestKind* kind, const std::string& why);

  // Requests per kind, then each outcome, and the longest answer; then the
  // game's exit status when there is one. Always written, also to the
  // transcript.
  void Summary(std::optional<int> gameStatus);

 private:
  double SecondsSinceStart() const;
  // Writes to the output unless it failed before; a failed write ends the
  // output for good.
  void Print(const std::string& text) ZVK_REQUIRES(mutex_);
  // Prints a line for a person unless quiet.
  void Live(const std::string& text) ZVK_REQUIRES(mutex_);
  void PrintElements(const Elements& elements, int indent, int depth, std::string* text);
  void Transcript(const std::string& line) ZVK_REQUIRES(mutex_);

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::FILE* const out_;
  const bool quiet_;
  Mutex mutex_;
  bool outputFailed_ ZVK_GUARDED_BY(mutex_) = false;
  std::ofstream transcript_ ZVK_GUARDED_BY(mutex_);
  std::string transcriptPath_ ZVK_GUARDED_BY(mutex_);
  std::map<std::string, int> requestsPerKind_ ZVK_GUARDED_BY(mutex_);
  int requests_ ZVK_GUARDED_BY(mutex_) = 0;
  int answers_ ZVK_GUARDED_BY(mutex_) = 0;
  int unrecognised_ ZVK_GUARDED_BY(mutex_) = 0;
  int refused_ ZVK_GUARDED_BY(mutex_) = 0;
  int closes_ ZVK_GUARDED_BY(mutex_) = 0;
  int neverAnswered_ ZVK_GUARDED_BY(mutex_) = 0;
  int notDelivered_ ZVK_GUARDED_BY(mutex_) = 0;
  double longestMs_ ZVK_GUARDED_BY(mutex_) = -1;
  std::string longestWhat_ ZVK_GUARDED_BY(mutex_);
};

// `value` as the live output shows it: element values whose name holds
// "Token" or is "SignedRequest" keep their first 8 bytes when longer than 12;
// then as printable text.
std::string ShownValue(const std::string& name, const std::string& value);

}  // namespace ZVK::Host

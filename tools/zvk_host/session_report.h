// What the development host tells about a session: each request and answer
// as it happens, for a person (time since start, kind, elements one per
// line), optionally every event as a JSON line for tools, and a summary.
//
// Thread-safe: every method may be called from any thread; lines are never
// interleaved.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>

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
  void Answered(int seq, const RequestKind& kind, const std::string& document,
                const Elements& elements, double milliseconds);
  void Closed(int seq, const RequestKind& kind, double milliseconds);
  void NeverAnswered(int seq, const RequestKind& kind);

  // Requests per kind, answers, closes, requests left unanswered or not
  // recognised, and the longest answer; then the game's exit status when
  // there is one. Always written, also to the transcript.
  void Summary(std::optional<int> gameStatus);

 private:
  double SecondsSinceStart() const;
  void PrintElements(const Elements& elements, int indent);
  void Transcript(const std::string& line);

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::FILE* const out_;
  const bool quiet_;
  std::mutex mutex_;
  std::ofstream transcript_;  // guarded by mutex_
  std::string transcriptPath_;
  std::map<std::string, int> requestsPerKind_;
  int requests_ = 0;
  int answers_ = 0;
  int closes_ = 0;
  int neverAnswered_ = 0;
  int unrecognised_ = 0;
  double longestMs_ = -1;
  std::string longestWhat_;
};

// `value` as the live output shows it: element values whose name holds
// "Token" or is "SignedRequest" keep their first 8 bytes when longer than 12.
std::string ShownValue(const std::string& name, const std::string& value);

}  // namespace ZVK::Host

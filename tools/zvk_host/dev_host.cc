#include "tools/zvk_host/dev_host.h"

#include <chrono>

#include "os/system_error_codes.h"

namespace ZVK::Host {

Elements AnswerElements(BuiltInAnswers& builtIn, const RequestKind& kind, const Elements& request,
                        const ScriptedAnswer* scripted) {
  Elements answer = builtIn.For(kind, request);
  if (scripted == nullptr) return answer;
  for (const auto& [name, value] : scripted->elements) {
    auto at = answer.begin();
    while (at != answer.end() && at->name != name) ++at;
    if (!value) {
      if (at != answer.end()) answer.erase(at);
    } else if (at != answer.end()) {
      at->value = *value;
    } else {
      answer.push_back({name, *value});
    }
  }
  if (scripted->cancelled) answer.insert(answer.begin(), {"Cancelled", "true"});
  if (scripted->error) answer.insert(answer.begin(), {"Error", *scripted->error});
  return answer;
}

DevHost::DevHost(PlatformHost& host, const Scenario& scenario, SessionReport& report,
                 BuiltInAnswers::Clock clock)
    : host_(host), scenario_(scenario), report_(report), builtIn_(std::move(clock)) {}

DevHost::~DevHost() { Stop(); }

void DevHost::Start() {
  thread_ = std::thread([this] { Serve(); });
}

void DevHost::WaitUntilGameLeaves() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return gameLeft_ || stopping_; });
}

void DevHost::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  host_.Stop();
  if (thread_.joinable()) thread_.join();
}

bool DevHost::Pause(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void DevHost::Serve() {
  for (;;) {
    std::uint32_t error = 0;
    if (!host_.WaitForGame(-1, &error)) {
      if (error == Os::kErrorOperationAborted) return;
      continue;  // a peer of another user was refused; wait for the next
    }
    report_.GameConnected();
    ServeGame();
    host_.DisconnectGame();
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
  }
}

void DevHost::ServeGame() {
  while (auto request = host_.ReadRequest(-1)) {
    const auto received = std::chrono::steady_clock::now();
    const int seq = ++seq_;
    const RequestKind* kind = FindKindByDocument(OuterElementName(*request));
    const auto elements = ParseDocumentChildren(*request);
    report_.Request(seq, kind, *request, elements);
    if (kind == nullptr) continue;  // printed and counted; the game gets nothing

    const ScriptedAnswer* scripted = scenario_.For(kind->key, seenPerKind_[kind->key]++);
    const Elements answer =
        AnswerElements(builtIn_, *kind, elements.value_or(Elements{}), scripted);
    if (scripted != nullptr && scripted->delayMs > 0 && !Pause(scripted->delayMs)) return;
    const auto elapsedMs = [&] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - received)
          .count();
    };
    const auto action = scripted != nullptr ? scripted->action() : ScriptedAnswer::Action::kAnswer;
    if (action == ScriptedAnswer::Action::kClose) {
      report_.Closed(seq, *kind, elapsedMs());
      return;  // the caller drops the connection; the game may connect again
    }
    if (action == ScriptedAnswer::Action::kNeverAnswer) {
      report_.NeverAnswered(seq, *kind);
      continue;
    }
    const std::string document = WriteDocument(kind->answerDocument, answer);
    if (!host_.Answer(document)) break;  // the game went away
    report_.Answered(seq, *kind, document, answer, elapsedMs());
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
  }
  report_.GameLeft();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    gameLeft_ = true;
  }
  changed_.notify_all();
}

}  // namespace ZVK::Host

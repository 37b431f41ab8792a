/*
 * Runs the conversation with the game on one serving thread. Serve loops over connections,
 * ServeGame over the requests of one connection, and Handle turns one request into an answer, a
 * close or a deliberate silence. A false from Handle ends the connection, after which Serve
 * disconnects and waits for the next client unless stopping. The controlling thread shares two
 * flags with the serving thread, stopping_ and gameLeft_; both are guarded by mutex_, and changed_
 * announces their changes.
 */
#include "tools/zvk_host/dev_host.h"

#include <chrono>

#include "os/system_error_codes.h"

namespace ZVK::Host {
namespace {

constexpr char kRequestSuffix[] = "Request";

// "XRequest" when `document` is "<XRequest>...</XRequest>" with X not empty,
// else empty.
std::string UnknownRequestName(const std::string& document) {
  const std::string name = OuterElementName(document);
  // sizeof counts the terminating zero, hence the minus 1: the suffix is 7 characters long.
  const std::size_t suffix = sizeof kRequestSuffix - 1;
  if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kRequestSuffix) != 0) {
    return std::string();
  }
  const std::string close = "</" + name + ">";
  // The length test must come first: for a lone "<XRequest>" the subtraction in the next test
  // would wrap around and compare would throw. For "LoginRequest" the two tags take 14 + 15 = 29
  // bytes.
  if (document.size() < name.size() + 2 + close.size() ||
      document.compare(document.size() - close.size(), close.size(), close) != 0) {
    return std::string();
  }
  return name;
}

}  // namespace

Elements AnswerElements(BuiltInAnswers& builtIn, const RequestKind& kind, const Elements& request,
                        const ScriptedAnswer* scripted) {
  // Built even when a script replaces much of it, so the counted values advance with each request
  // of the kind.
  Elements answer = builtIn.For(kind, request);
  if (scripted == nullptr) return answer;
  for (const auto& [name, value] : scripted->elements) {
    auto at = answer.begin();
    while (at != answer.end() && at->name != name) ++at;
    // A scripted name without a value removes the built-in element, a known name changes its value
    // in place, and a new name goes to the end. Only the first element of that name is touched.
    if (!value) {
      if (at != answer.end()) answer.erase(at);
    } else if (at != answer.end()) {
      at->value = *value;
    } else {
      answer.push_back({name, *value});
    }
  }
  if (scripted->cancelled) answer.insert(answer.begin(), {"Cancelled", "true"});
  // Inserted after "Cancelled" but also at the front, so with both set the order is "Error",
  // "Cancelled", then the rest.
  if (scripted->error) answer.insert(answer.begin(), {"Error", *scripted->error});
  return answer;
}

std::string AnswerToUnknownDocument(const std::string& document) {
  const std::string name = UnknownRequestName(document);
  if (name.empty()) return "<Error>The platform host does not handle this document.</Error>";
  const std::string answer = name.substr(0, name.size() - (sizeof kRequestSuffix - 1)) + "Response";
  return "<" + answer + "><Error>The platform host does not handle " + name + ".</Error></" +
         answer + ">";
}

DevHost::DevHost(PlatformHost& host, const Scenario& scenario, SessionReport& report,
                 BuiltInAnswers::Clock clock)
    : host_(host), scenario_(scenario), report_(report), builtIn_(std::move(clock)) {}

// Destroying a std::thread that is still joinable terminates the program, so the thread is joined
// here if the caller has not called Stop.
DevHost::~DevHost() { Stop(); }

void DevHost::Start() {
  thread_ = std::thread([this] { Serve(); });
}

void DevHost::WaitUntilGameLeaves() {
  // gameLeft_ is not reset, so this returns at once if a game left before the call.
  MutexLock lock(mutex_);
  while (!gameLeft_ && !stopping_) changed_.Wait(mutex_);
}

void DevHost::Stop() {
  {
    MutexLock lock(mutex_);
    // Set before the waits are woken, so that a thread that wakes finds the flag. The lock is
    // released before the join below, because the serving thread takes the same mutex on its way
    // out.
    stopping_ = true;
  }
  changed_.NotifyAll();
  host_.Stop();
  if (thread_.joinable()) thread_.join();
}

bool DevHost::stopping() {
  MutexLock lock(mutex_);
  return stopping_;
}

bool DevHost::Pause(int ms) {
  // A fixed deadline keeps an early wake-up from lengthening the pause: the loop waits again only
  // for the time left.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  MutexLock lock(mutex_);
  while (!stopping_) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    changed_.WaitFor(mutex_, left);
  }
  return false;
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
    if (stopping()) return;
  }
}

void DevHost::ServeGame() {
  bool gameLeft = true;  // false: the host closed the pipe
  for (;;) {
    std::size_t refusedBytes = 0;
    const auto request = host_.ReadRequest(-1, &refusedBytes);
    if (!request) break;
    // An empty string stands for a document over the size limit. It gets its own sequence number,
    // and the connection stays open for the requests after it.
    if (request->empty()) {
      report_.Refused(++seq_, "a request longer than " +
                                  std::to_string(PlatformHost::kMaxRequestBytes) +
                                  " bytes (1 MiB; " + std::to_string(refusedBytes) +
                                  " read); its remaining bytes are dropped");
      continue;
    }
    if (!Handle(*request)) {
      // Handle also returns false when the scenario closed the pipe; that must not count as the
      // game leaving, or WaitUntilGameLeaves would return while the game may still reconnect.
      gameLeft = !closedByScenario_;
      break;
    }
  }
  // The game's end of the pipe is closed, or it ended, or the host closed
  // the pipe: the transcript tells the game's leaving either way.
  if (gameLeft) report_.GameLeft();
  {
    MutexLock lock(mutex_);
    gameLeft_ = gameLeft_ || gameLeft;
  }
  changed_.NotifyAll();
}

bool DevHost::Handle(const std::string& request) {
  // Cleared for each request, since a value left from an earlier connection would hide a real
  // departure.
  closedByScenario_ = false;
  const auto received = std::chrono::steady_clock::now();
  const int seq = ++seq_;
  const auto elapsedMs = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - received)
        .count();
  };
  // Checked before the document is parsed or looked up: a depth of 32 passes, 33 is refused.
  if (ElementDepth(request) > kMaxRequestDepth) {
    report_.Refused(
        seq, "a request whose elements nest deeper than " + std::to_string(kMaxRequestDepth));
    return true;
  }
  const RequestKind* kind = FindKindByDocument(OuterElementName(request));
  const auto elements = ParseDocumentChildren(request);
  report_.Request(seq, kind, request, elements);
  if (kind == nullptr) {
    const std::string answer = AnswerToUnknownDocument(request);
    if (!host_.Answer(answer)) {
      report_.NotDelivered(seq, nullptr, "the game left before its answer");
      return false;
    }
    report_.AnsweredUnrecognised(seq, answer);
    return true;
  }

  // The scenario gets a count from 0, the number of earlier requests of this kind, because the
  // increment takes effect after the value is read.
  const ScriptedAnswer* scripted = scenario_.For(kind->key, seenPerKind_[kind->key]++);
  // A known request whose children cannot be parsed is answered as if it had none, so a purchase
  // falls back to quantity 1. The answer is built before the delay, so its purchase time does not
  // include the pause.
  const Elements answer = AnswerElements(builtIn_, *kind, elements.value_or(Elements{}), scripted);
  if (scripted != nullptr && scripted->delayMs > 0 && !Pause(scripted->delayMs)) {
    // The host stops when the game has ended: the answer came too late.
    report_.NotDelivered(seq, kind, "the game ended during the answer's delay");
    return false;
  }
  // The delay above has already run, so it also applies before a close or a silence.
  const auto action = scripted != nullptr ? scripted->action() : ScriptedAnswer::Action::kAnswer;
  if (action == ScriptedAnswer::Action::kClose) {
    report_.Closed(seq, *kind, elapsedMs());
    closedByScenario_ = true;
    return false;  // the caller drops the connection; the game may connect again
  }
  if (action == ScriptedAnswer::Action::kNeverAnswer) {
    report_.NeverAnswered(seq, *kind);
    // True keeps the connection, so the game's later requests are still read and answered.
    return true;
  }
  const std::string document = WriteDocument(kind->answerDocument, answer);
  if (!host_.Answer(document)) {
    report_.NotDelivered(seq, kind, "the game left before its answer (it timed out or ended)");
    return false;
  }
  // Reported only after the write succeeded; the elapsed time runs from the start of Handle and
  // includes a scripted delay.
  report_.Answered(seq, *kind, document, answer, elapsedMs());
  return true;
}

}  // namespace ZVK::Host

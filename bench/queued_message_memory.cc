// Queued message memory.
//
// What it measures: the heap that one answered, queued and not yet popped
// message costs, for each kind of request with a message, and what stays
// once the game has popped and freed it. A game process (this program again,
// with --game) holds the library's static form (zvk_client_in_process) and
// counts every operator new and delete of the process; this process serves
// the pipe and answers at once (tests/load/fast_answers.h: a feed share's
// answer is 56 bytes, a login's 269 with a 120-byte token).
//
// For each kind the game makes --count requests (2,000) without popping,
// waits until no allocation has happened for a while (the workers are idle,
// every answer is queued), and takes the growth of the live heap; it then
// pops every message (checking that all --count were queued), frees them
// and takes the growth again.
//   requested    bytes the library asked operator new for, per message;
//   blocks       operator new calls still live, per message;
//   heap         the same blocks as glibc's malloc lays them out (8 bytes
//                of header, 16-byte granules, 32 bytes at least): what the
//                process's heap grows by;
//   after free   what stays per request once the message is freed.
// A report of its own rather than Google Benchmark's: these are sizes, not
// times.
//
//   queued_message_memory [--count N]
#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "client/zvk_platform.h"
#include "os/child_process.h"
#include "os/process_info.h"
#include "tests/load/fast_answers.h"
#include "tools/platform_host/platform_host.h"

// ---------------------------------------------------------------- counting
// Every operator new of the process goes through here. Each block carries a
// header of 16 bytes (or the alignment asked for) in front, holding its
// size, so that a delete can take it off the counts.

namespace {

struct HeapCounts {
  std::atomic<std::int64_t> requested{0};  // live bytes asked for
  std::atomic<std::int64_t> heap{0};       // the same as glibc's chunks
  std::atomic<std::int64_t> blocks{0};     // live blocks
  std::atomic<std::uint64_t> calls{0};     // operator new calls so far
};
HeapCounts g_counts;

constexpr std::size_t kHeader = 16;

std::int64_t GlibcChunk(std::size_t size) {
  const std::size_t chunk = (size + 8 + 15) & ~std::size_t{15};
  return static_cast<std::int64_t>(chunk < 32 ? 32 : chunk);
}

void* CountedNew(std::size_t size, std::size_t alignment, bool nothrow) {
  const std::size_t header = alignment > kHeader ? alignment : kHeader;
  void* raw =
      alignment > kHeader
          ? std::aligned_alloc(alignment, (size + header + alignment - 1) / alignment * alignment)
          : std::malloc(size + header);
  if (raw == nullptr) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  *static_cast<std::size_t*>(raw) = size;
  g_counts.requested += static_cast<std::int64_t>(size);
  g_counts.heap += GlibcChunk(size);
  ++g_counts.blocks;
  ++g_counts.calls;
  return static_cast<char*>(raw) + header;
}

void CountedDelete(void* block, std::size_t alignment) {
  if (block == nullptr) return;
  const std::size_t header = alignment > kHeader ? alignment : kHeader;
  void* raw = static_cast<char*>(block) - header;
  const std::size_t size = *static_cast<std::size_t*>(raw);
  g_counts.requested -= static_cast<std::int64_t>(size);
  g_counts.heap -= GlibcChunk(size);
  --g_counts.blocks;
  std::free(raw);
}

}  // namespace

void* operator new(std::size_t size) { return CountedNew(size, 0, false); }
void* operator new[](std::size_t size) { return CountedNew(size, 0, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CountedNew(size, 0, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedNew(size, 0, true);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return CountedNew(size, static_cast<std::size_t>(alignment), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return CountedNew(size, static_cast<std::size_t>(alignment), false);
}
void operator delete(void* block) noexcept { CountedDelete(block, 0); }
void operator delete[](void* block) noexcept { CountedDelete(block, 0); }
void operator delete(void* block, std::size_t) noexcept { CountedDelete(block, 0); }
void operator delete[](void* block, std::size_t) noexcept { CountedDelete(block, 0); }
void operator delete(void* block, std::align_val_t alignment) noexcept {
  CountedDelete(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
  CountedDelete(block, static_cast<std::size_t>(alignment));
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
  CountedDelete(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept {
  CountedDelete(block, static_cast<std::size_t>(alignment));
}

// ---------------------------------------------------------------- the game

namespace {

using ZVK::Load::RequestKind;

struct Snapshot {
  std::int64_t requested, heap, blocks;
};

Snapshot Take() {
  return {g_counts.requested.load(), g_counts.heap.load(), g_counts.blocks.load()};
}

// Waits until no operator new has been called for `quietMs`.
void WaitUntilQuiet(int quietMs) {
  std::uint64_t seen = g_counts.calls.load();
  auto quietSince = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(quietMs)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::uint64_t now = g_counts.calls.load();
    if (now != seen) {
      seen = now;
      quietSince = std::chrono::steady_clock::now();
    }
  }
}

zvkRequestId Request(RequestKind kind, int marker) {
  const std::string text = std::to_string(marker);
  switch (kind) {
    case RequestKind::kLogin:
      return zvk_Login();
    case RequestKind::kFeedShare:
      return zvk_FeedShare(text.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    case RequestKind::kPurchase:
      return zvk_PurchaseIAP(text.c_str(), 1, 0, 0, nullptr, nullptr, nullptr);
    case RequestKind::kAppRequest:
      return zvk_AppRequest("m", nullptr, text.c_str(), "2", nullptr, nullptr, 0, nullptr, nullptr);
    case RequestKind::kEmberToken:
      return zvk_FetchEmberAccessToken();
    case RequestKind::kAppEvent:
      return zvk_LogAppEvent("e", nullptr);
  }
  return 0;
}

// Pops what is queued now, without waiting; the number of messages.
int PopAll(std::vector<zvkMessage*>& popped) {
  int count = 0;
  while (zvkMessage* message = zvk_PopMessage()) {
    popped.push_back(message);
    ++count;
  }
  return count;
}

int RunGame(int count) {
  const zvkPlatformInitializeResult result = zvk_PlatformInitializeWindows("1234");
  if (result != 0) {
    std::fprintf(stderr, "initialisation failed: %d\n", result);
    return 1;
  }
  // Warm up: one round of every kind, popped and freed, so that the queue's
  // first block, the active token and the workers' own state exist.
  std::vector<zvkMessage*> popped;
  popped.reserve(static_cast<size_t>(count) + 16);
  // (No app event: its NULL in the queue would end PopAll early.)
  for (int k = 0; k < ZVK::Load::kRequestKindCount; ++k) {
    if (static_cast<RequestKind>(k) != RequestKind::kAppEvent)
      Request(static_cast<RequestKind>(k), 1);
  }
  WaitUntilQuiet(300);
  PopAll(popped);
  for (zvkMessage* message : popped) zvk_FreeMessage(message);
  popped.clear();

  std::printf("%-12s %10s %8s %8s %12s %8s\n", "message", "requested", "blocks", "heap",
              "after free", "queued");
  for (RequestKind kind : {RequestKind::kFeedShare, RequestKind::kLogin, RequestKind::kPurchase,
                           RequestKind::kAppRequest, RequestKind::kEmberToken}) {
    WaitUntilQuiet(200);
    const Snapshot before = Take();
    for (int i = 0; i < count; ++i) Request(kind, i + 1);
    WaitUntilQuiet(300);
    const Snapshot queued = Take();
    const int messages = PopAll(popped);
    for (zvkMessage* message : popped) zvk_FreeMessage(message);
    popped.clear();
    WaitUntilQuiet(100);
    const Snapshot freed = Take();
    const double n = count;
    std::printf("%-12s %10.1f %8.2f %8.1f %12.1f %8d\n", ZVK::Load::RequestKindName(kind),
                (queued.requested - before.requested) / n, (queued.blocks - before.blocks) / n,
                (queued.heap - before.heap) / n, (freed.heap - before.heap) / n, messages);
    if (messages != count) {
      std::fprintf(stderr, "%d of %d messages were queued when measured\n", messages, count);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Heap per queued message, by kind of request."};
  int count = 2000;
  bool game = false;
  app.add_option("--count", count, "messages queued per kind")->check(CLI::Range(10, 1000000));
  app.add_flag("--game", game)->group("");  // the game's side, started by the benchmark itself
  app.allow_extras();                       // the "/pn <pipe>" that the host puts first
  CLI11_PARSE(app, argc, argv);
  if (game) return RunGame(count);

  ZVK::Load::FastAnswers answers;
  ZVK::Host::PlatformHost host(ZVK::Host::UniquePipeName("memory-bench"));
  host.ServeInBackground([&](const std::string& request) { return answers.Answer(request); });
  auto child = host.StartGame(
      {ZVK::Os::ExecutablePath(), {"--game", "--count", std::to_string(count)}, {}, {}});
  int status = -1;
  if (!child->Wait(10 * 60 * 1000, &status)) status = -1;
  child.reset();
  host.Stop();
  std::printf("(per message, in bytes, %d messages of each kind)\n", count);
  return status;
}

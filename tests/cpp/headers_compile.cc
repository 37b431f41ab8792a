// The C++ layer's headers as a game compiles them: this file uses every
// public function, so that each template is instantiated, and is built (not
// run) as C++17 and as C++20 with strict warnings as errors.
#include "zvk/platform.hpp"
#include "zvk/solstice.hpp"

namespace {

// Nothing calls this function, so [[maybe_unused]] keeps an unused-function warning from failing
// the build, and the (void) casts do the same for discarded results. As it never runs, its
// arguments only need the right types.
[[maybe_unused]] void UseThePlatformLayer() {
  // Initialize must accept a literal, a std::string and a 64-bit number without ambiguity. The
  // calls made through the class name compile only while those members stay static.
  zvk::Platform platform;
  (void)platform.Initialize("1234");
  (void)platform.Initialize(std::string("1234"));
  (void)platform.Initialize(std::uint64_t{1234});
  (void)zvk::Platform::IsInitialized();
  (void)zvk::Platform::IsLoggedIn();
  (void)zvk::Platform::ActiveAccessToken();
  (void)zvk::Platform::AppRequestRecipients();
  zvk::Platform::SetTransportErrorMessages(true);
  zvk::Platform::SetRequestTimeout(std::chrono::seconds(5));
  // The unnamed parameters avoid unused-parameter warnings while still exercising the signatures:
  // two string views for the sink, one exception_ptr for the handler.
  platform.SetLogSink([](std::string_view, std::string_view) {});
  platform.SetCallbackExceptionHandler([](std::exception_ptr) {});

  // Kept in a variable because Cancel further down takes what Login returned.
  const auto login = platform.Login([](const zvk::LoginResult& r) { (void)r.valid(); });
  (void)platform.Login({zvk::LoginScope::Email}, [](const zvk::LoginResult&) {});
  (void)platform.FeedShare({}, [](const zvk::FeedShareResult& r) { (void)r.postId; });
  (void)platform.PurchaseIap("gem", {1, 0, 0, "order", std::nullopt, std::nullopt},
                             [](const zvk::PurchaseResult&) {});
  (void)platform.PurchaseIap("gem", [](const zvk::PurchaseResult&) {});
  (void)platform.PurchaseIapWithProductUrl("https://x/p", [](const zvk::PurchaseResult&) {});
  (void)platform.PayPremium();
  (void)platform.AppRequest({});
  (void)platform.AppRequestWithPreSendCallback({}, [](const zvk::AppRequestResult& r) {
    (void)r.hasBeenSent();
    (void)r.Send([](const zvk::AppRequestResult&) {});
  });
  (void)platform.LogAppEvent("e", zvk::FormData::Builder().Set("k", "v").Build());
  (void)platform.LogAppEvent("e", zvk::FormData(), 1.5f);
  (void)platform.ActivateApp();
  (void)platform.FetchEmberAccessToken([](const zvk::EmberTokenResult& r) { (void)r.accounts; });
  (void)platform.Cancel(login);
  (void)platform.RunCallbacks();
  (void)platform.RunCallbacks(zvk::CallbackExceptions::Rethrow);
  // The loop ends when PopAnswer returns an empty optional, so inside it the answer can be
  // dereferenced without another check.
  while (const std::optional<zvk::Answer> answer = platform.PopAnswer()) {
    (void)zvk::TypeOf(*answer);
    (void)zvk::BaseOf(*answer).failed();
  }
  (void)zvk::ToString(zvk::InitializeResult::Success);
  (void)zvk::Describe(zvk::InitializeResult::NoPipeName);
  (void)zvk::ToString(zvk::MessageType::Purchase);
  (void)zvk::ToString(zvk::LoginScope::Email);
  (void)zvk::ToString(zvk::EmberAccountType::Lantern);
}

[[maybe_unused]] void UseTheSolsticeLayer() {
  zvk::solstice::ChunkTable::Process().Add({{0x24A000126u, std::string(64, '0'), 3}});
  // The calls on this scanner cover Scan and FindEvery, each for a path and for a FileHandle, with
  // and without a std::error_code.
  const zvk::solstice::Scanner scanner(2048, zvk::solstice::ScanMode::Aligned,
                                       [](std::uint64_t offset) { return offset < 100; });
  std::error_code error;
  (void)scanner.Scan(std::filesystem::path("file"), error);
  (void)scanner.Scan(std::filesystem::path("file"));
  (void)scanner.Scan(zvk::solstice::FileHandle::FromDescriptor(3), error);
  (void)scanner.Scan(zvk::solstice::FileHandle(nullptr));
  (void)scanner.FindEvery(std::filesystem::path("file"), error);
  (void)scanner.FindEvery(std::filesystem::path("file"));
  (void)scanner.FindEvery(zvk::solstice::FileHandle::FromDescriptor(3), error);
  (void)scanner.FindEvery(zvk::solstice::FileHandle(nullptr));

  zvk::solstice::ChunkTable table;
  table.Add({{0x24A000126u, std::string(64, '0'), 3}});
  (void)table.Count();
  (void)table.valid();
  // The pair exercises move construction and then move assignment. Assigning back gives the table
  // a known value again before the next scanner is built on it.
  zvk::solstice::ChunkTable moved = std::move(table);
  table = std::move(moved);
  const zvk::solstice::Scanner ofTable(table, 2048);
  // Besides iterating over the hits, this needs Hit to be buildable from an offset and an entry
  // and to be comparable with ==.
  for (const zvk::solstice::Hit& hit : ofTable.FindEvery(std::filesystem::path("file"))) {
    (void)(hit == zvk::solstice::Hit{hit.offset, hit.entry});
  }
  (void)zvk::solstice::Scanner(zvk::solstice::ChunkTable::Process(), 16).Scan("file", error);
  (void)zvk::solstice::IsSse42OrLater();
  (void)zvk::solstice::Passthrough(1);
}

}  // namespace

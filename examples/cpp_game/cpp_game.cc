// The C++ sample game: the C sample game's flow (examples/sample_game),
// written with the kit's C++ layer (zvk/platform.hpp). Start it through a
// platform host, which puts "/pn <pipe>" on its command line:
//
//   zvk_host cpp_game [--app-id ID] [--timeout SECONDS]
//
// It installs a log sink, initialises, and makes every kind of request, each
// with a callable for its answer: a login with scopes, a feed share, both
// purchase calls, a premium payment, an app request that it sends itself, two
// analytics events and the app activation (which have no answer), and an
// Ember token. It reads the app request ids it was started with. Every
// answer is printed field by field from its result value; nothing is sized,
// freed or matched by hand. The app request's answer is kept as a value and
// sent once every other answer is in, from that value.
//
// Exit status: 0 once every request has its answer (errors, cancels and
// failed exchanges are answers too), 1 when initialisation fails or the
// time-out (10 s unless --timeout) passes first; the requests still waiting
// are then named.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zvk/platform.hpp"

namespace {

// A request that waits for its answer.
struct Pending {
  std::string call;  // the function that made it
  zvk::RequestId id = 0;
  bool answered = false;
};

struct Game {
  zvk::Platform platform;
  std::vector<Pending> pending;
  std::optional<zvk::AppRequestResult> toSend;  // an answer the game sends itself
  bool sent = false;

  bool AllAnswered() const {
    for (const Pending& p : pending) {
      if (!p.answered) return false;
    }
    return true;
  }
};

void Field(const char* label, const std::string& value) {
  std::printf("    %-18s %s\n", label, value.c_str());
}

void Field(const char* label, const char* value) { Field(label, std::string(value)); }

template <typename Number>
void Field(const char* label, Number value) {
  Field(label, std::to_string(value));
}

// What every result carries.
void ShowOutcome(const zvk::ResultBase& result) {
  if (result.cancelled) Field("cancelled", "yes");
  if (result.failed()) Field("error", result.errorMessage);
}

void ShowLogin(Game&, const zvk::LoginResult& login) {
  Field("user id", login.userId);
  Field("token", login.token);
  Field("expires", login.expirationTimestamp);
  std::string permissions;
  for (const zvk::LoginScope scope : login.permissions) {
    permissions += (permissions.empty() ? "" : " ") + std::string(zvk::ToString(scope));
  }
  Field("permissions", permissions);
  Field("valid", login.valid() ? "yes" : "no");
  Field("logged in", zvk::Platform::IsLoggedIn() ? "yes" : "no");
}

void ShowFeedShare(Game&, const zvk::FeedShareResult& share) { Field("post id", share.postId); }

void ShowPurchase(Game&, const zvk::PurchaseResult& p) {
  Field("payment id", p.paymentId);
  Field("product id", p.productId);
  Field("quantity", p.quantity);
  Field("amount", p.amount);
  Field("currency", p.currency);
  Field("purchase time", p.purchaseTime);
  Field("purchase token", p.purchaseToken);
  Field("request id", p.gameRequestId);
  Field("status", p.status);
  Field("signed request", p.signedRequest);
  Field("error code", p.purchaseErrorCode);
  Field("error message", p.purchaseErrorMessage);
}

void ShowAppRequest(Game& game, const zvk::AppRequestResult& request) {
  Field("request object id", request.requestObjectId);
  Field("to", request.to);
  Field("sent", request.hasBeenSent() ? "yes" : "no");
  // Left for the game to send: the value keeps what Send needs.
  if (!game.sent && !request.hasBeenSent() && !request.cancelled && !request.failed()) {
    game.toSend = request;
  }
}

void ShowEmberToken(Game&, const zvk::EmberTokenResult& ember) {
  Field("token", ember.token);
  Field("accounts", ember.accounts.size());
  for (std::size_t i = 0; i < ember.accounts.size(); ++i) {
    const zvk::EmberAccount& account = ember.accounts[i];
    std::printf("    account %llu: type %d (%s)\n", static_cast<unsigned long long>(i),
                static_cast<int>(account.type), std::string(zvk::ToString(account.type)).c_str());
    std::printf("      %-16s %s\n", "id", account.id.c_str());
    std::printf("      %-16s %s\n", "token", account.accessToken.c_str());
  }
}

// Makes a request with `request`, giving it a callable that prints the
// answer with `show`, and remembers it until the answer comes.
template <typename Result, typename Request>
void Ask(Game& game, const char* call, zvk::MessageType type, Request request,
         void (*show)(Game&, const Result&)) {
  const std::size_t index = game.pending.size();
  game.pending.push_back({call, 0, false});
  const zvk::RequestHandle<Result> handle =
      request([&game, index, type, show](const Result& result) {
        Pending& p = game.pending[index];
        p.answered = true;
        std::printf("cpp game: answer to %s (request %llu): %s\n", p.call.c_str(),
                    static_cast<unsigned long long>(result.requestId),
                    std::string(zvk::ToString(type)).c_str());
        ShowOutcome(result);
        show(game, result);
        std::fflush(stdout);
      });
  game.pending[index].id = handle.id();
  std::printf("cpp game: %s -> request %llu\n", call, static_cast<unsigned long long>(handle.id()));
  if (!handle) {
    std::printf("cpp game:   (nothing was sent)\n");
    game.pending[index].answered = true;
  }
}

void MakeRequests(Game& game) {
  zvk::Platform& platform = game.platform;
  using zvk::LoginScope;
  using zvk::MessageType;
  Ask<zvk::LoginResult>(
      game, "Login", MessageType::AccessToken,
      [&](auto callback) {
        return platform.Login(
            {LoginScope::PublicProfile, LoginScope::Email, LoginScope::UserFriends}, callback);
      },
      ShowLogin);
  Ask<zvk::FeedShareResult>(
      game, "FeedShare", MessageType::FeedShare,
      [&](auto callback) {
        zvk::FeedShareParams post;
        post.link = "https://example.com/cpp-game";
        post.linkName = "C++ Game";
        post.linkCaption = "A caption";
        post.linkDescription = "I reached level 3";
        post.mediaSource = "cpp_game";
        return platform.FeedShare(post, callback);
      },
      ShowFeedShare);
  Ask<zvk::PurchaseResult>(
      game, "PurchaseIap", MessageType::Purchase,
      [&](auto callback) {
        return platform.PurchaseIap("gem_pack_small", {3, 1, 5, "order-1", "pp-42", "EUR"},
                                    callback);
      },
      ShowPurchase);
  Ask<zvk::PurchaseResult>(
      game, "PurchaseIapWithProductUrl", MessageType::Purchase,
      [&](auto callback) {
        zvk::PurchaseParams params;
        params.quantity = 1;
        params.gameRequestId = "order-2";
        return platform.PurchaseIapWithProductUrl("https://example.com/products/sword", params,
                                                  callback);
      },
      ShowPurchase);
  Ask<zvk::PurchaseResult>(
      game, "PayPremium", MessageType::Purchase,
      [&](auto callback) { return platform.PayPremium(callback); }, ShowPurchase);
  Ask<zvk::AppRequestResult>(
      game, "AppRequestWithPreSendCallback", MessageType::AppRequest,
      [&](auto callback) {
        zvk::AppRequestParams request;
        request.message = "Come and play";
        request.actionType = "send";
        request.objectId = "cpp-object";
        request.to = "2001,2002";
        request.maxRecipients = 5;
        request.data = "level=3";
        request.title = "C++ invitation";
        return platform.AppRequestWithPreSendCallback(request, callback);
      },
      ShowAppRequest);

  // Analytics events have no answer: they are not waited for.
  const zvk::FormData parameters =
      zvk::FormData::Builder().Set("level", "3").Set("character", "knight").Build();
  std::printf(
      "cpp game: LogAppEvent -> request %llu\n",
      static_cast<unsigned long long>(platform.LogAppEvent("level_reached", parameters).id()));
  std::printf("cpp game: LogAppEvent with a value to sum -> request %llu\n",
              static_cast<unsigned long long>(
                  platform.LogAppEvent("gems_spent", zvk::FormData(), 2.5f).id()));
  std::printf("cpp game: ActivateApp -> request %llu\n",
              static_cast<unsigned long long>(platform.ActivateApp().id()));

  Ask<zvk::EmberTokenResult>(
      game, "FetchEmberAccessToken", MessageType::EmberAccessToken,
      [&](auto callback) { return platform.FetchEmberAccessToken(callback); }, ShowEmberToken);
  std::fflush(stdout);
}

// The frame loop: the answers' callables run here, in RunCallbacks. Once
// every other answer is in, the kept app request is sent from its value.
int WaitForAnswers(Game& game, double timeout) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    game.platform.RunCallbacks();
    if (game.AllAnswered() && game.toSend && !game.sent) {
      game.sent = true;
      const zvk::AppRequestResult request = *game.toSend;
      game.toSend.reset();
      Ask<zvk::AppRequestResult>(
          game, "AppRequestResult::Send", zvk::MessageType::AppRequest,
          [&](auto callback) { return request.Send(callback); }, ShowAppRequest);
    }
    if (game.AllAnswered()) break;
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    if (waited.count() > timeout) {
      std::printf("cpp game: no answer after %.0f s to:", timeout);
      for (const Pending& p : game.pending) {
        if (!p.answered) {
          std::printf(" %s (request %llu)", p.call.c_str(), static_cast<unsigned long long>(p.id));
        }
      }
      std::printf("\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(16));  // the next frame
  }
  std::printf("cpp game: every request has its answer\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string appId = "1234";
  double timeout = 10;
  // The host's "/pn NAME" (and "/app_request_ids IDS") are read by the
  // library itself; the game only looks at its own options.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--app-id") == 0) {
      appId = argv[++i];
    } else if (std::strcmp(argv[i], "--timeout") == 0) {
      timeout = std::atof(argv[++i]);
    }
  }

  Game game;  // its Platform turns on answers for failed exchanges
  game.platform.SetLogSink([](std::string_view tag, std::string_view message) {
    std::fprintf(stderr, "cpp game: [library %.*s] %.*s\n", static_cast<int>(tag.size()),
                 tag.data(), static_cast<int>(message.size()), message.data());
  });
  const zvk::InitializeResult result = game.platform.Initialize(appId);
  std::printf("cpp game: Initialize(\"%s\") = %s (%d)\n", appId.c_str(),
              std::string(zvk::ToString(result)).c_str(), static_cast<int>(result));
  if (result != zvk::InitializeResult::Success) {
    std::printf("cpp game: %s\n", std::string(zvk::Describe(result)).c_str());
    return 1;
  }
  const std::vector<std::string> recipients = zvk::Platform::AppRequestRecipients();
  std::printf("cpp game: started for %llu app request id(s)\n",
              static_cast<unsigned long long>(recipients.size()));
  for (std::size_t i = 0; i < recipients.size(); ++i) {
    std::printf("    app request id %llu: %s\n", static_cast<unsigned long long>(i),
                recipients[i].c_str());
  }
  MakeRequests(game);
  const int status = WaitForAnswers(game, timeout);
  std::fflush(stdout);
  return status;
}

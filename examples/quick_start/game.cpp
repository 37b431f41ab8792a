// The quick start's game: it initialises the platform's client library, logs
// the user in, buys a gem pack and reports the app's start to analytics,
// then polls once a frame and prints each answer. Start it through the
// platform's launcher or the kit's development host, which puts the pipe's
// name on its command line:
//
//   zvk_host --scenario declined-purchase.json first_game
//
// Exit status 0 once the login and the purchase have their answers (a
// declined purchase is an answer too), 1 when initialisation fails or ten
// seconds pass first.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "client/zvk_platform.h"

namespace {

// A record's text by the header's rule: ask for the length n with no
// buffer, then pass n + 1 bytes.
template <typename Record, typename Getter>
std::string Text(const Record* record, Getter get) {
  std::string text(get(record, nullptr, 0), '\0');
  get(record, text.data(), text.size() + 1);
  return text;
}

struct Game {
  zvkRequestId login = 0;
  zvkRequestId purchase = 0;
  // Analytics events sent whose answer, an empty entry, may still be queued.
  unsigned events = 0;
  int waiting = 0;

  void Start() {
    login = zvk_Login();
    purchase = zvk_PurchaseIAP("gem_pack_small", 1, 0, 0, "order-1", nullptr, "EUR");
    waiting = (login != 0) + (purchase != 0);
    if (zvk_ActivateApp() != 0) ++events;
    std::printf("first game: asked to log in (request %llu) and to buy a gem pack (request %llu)\n",
                (unsigned long long)login, (unsigned long long)purchase);
  }

  void Show(const zvkMessage* message) {
    const zvkRequestId id = zvk_Message_GetRequestID(message);
    const zvkMessageType type = zvk_Message_GetType(message);
    if (id == login && type == ZVK_MESSAGE_TYPE_ACCESS_TOKEN) {
      const zvkAccessToken* token = zvk_Message_AccessToken(message);
      if (zvk_Error_IsResponseCancelled(token)) {
        std::printf("first game: the user cancelled the login\n");
      } else if (zvk_Error_IsResponseError(token)) {
        std::printf("first game: login failed: %s\n",
                    Text(token, zvk_Error_GetErrorMessage).c_str());
      } else {
        std::printf("first game: logged in as user %llu with token %s\n",
                    (unsigned long long)zvk_AccessToken_GetUserID(token),
                    Text(token, zvk_AccessToken_GetTokenString).c_str());
      }
      --waiting;
    } else if (id == purchase && type == ZVK_MESSAGE_TYPE_PURCHASE) {
      const zvkPurchase* bought = zvk_Message_Purchase(message);
      if (zvk_Error_IsResponseError(bought)) {
        std::printf("first game: purchase declined: %s (%s)\n",
                    Text(bought, zvk_Error_GetErrorMessage).c_str(),
                    Text(bought, zvk_Purchase_GetErrorMessage).c_str());
      } else {
        std::printf("first game: bought %u x %s for %u %s\n", zvk_Purchase_GetQuantity(bought),
                    Text(bought, zvk_Purchase_GetProductId).c_str(), zvk_Purchase_GetAmount(bought),
                    Text(bought, zvk_Purchase_GetCurrency).c_str());
      }
      --waiting;
    }
  }

  // Once a frame: every message that waits now. A NULL is the end of the
  // queue, or an analytics event's empty entry with more perhaps behind it.
  void Poll() {
    for (;;) {
      zvkMessage* message = zvk_PopMessage();
      if (message == nullptr) {
        if (events == 0) return;
        --events;
        continue;
      }
      Show(message);
      zvk_FreeMessage(message);  // frees its record too
    }
  }
};

}  // namespace

int main() {
  // A request whose exchange fails still answers, with an error.
  zvk_SetTransportErrorMessages(true);
  const zvkPlatformInitializeResult result = zvk_PlatformInitializeWindows("1234");
  std::printf("first game: %s\n", zvkPlatformInitializeResult_Describe(result));
  if (result != ZVK_INITIALIZE_SUCCESS) return 1;

  Game game;
  game.Start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (game.waiting > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::printf("first game: no answer after 10 s\n");
      return 1;
    }
    game.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));  // the next frame
  }
  std::printf("first game: done\n");
  return 0;
}

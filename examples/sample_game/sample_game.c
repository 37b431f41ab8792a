/* The sample game: the whole kit from a game's side, in C against the public
 * header. Start it through a platform host, which puts "/pn <pipe>" on its
 * command line:
 *
 *   zvk_host sample_game [--app-id ID] [--timeout SECONDS]
 *
 * It installs a log sink, turns on messages for failed requests,
 * initialises, and then makes every kind of request: a login with scopes, a
 * feed share, both purchase calls, a premium payment, an app request (which
 * it then sends itself with zvk_AppRequest_Send), two analytics events, the
 * app activation and an Ember token. It reads the app request ids it was
 * started with. Each answer is matched to its call by request id and printed
 * field by field, texts fetched the way the header asks: the length first,
 * then a buffer of length + 1.
 *
 * Exit status: 0 once every request has its answer (errors and cancels are
 * answers too), 1 when initialisation fails or the time-out (10 s unless
 * --timeout) passes first; the requests still waiting are then named.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "client/zvk_platform.h"

enum { kMaxPending = 16 };

/* A request that waits for its answer. */
typedef struct {
  zvkRequestId id;
  const char* call; /* the function that made it */
  int answered;
} Pending;

typedef struct {
  Pending requests[kMaxPending];
  int count;
} PendingList;

static void Remember(PendingList* list, zvkRequestId id, const char* call) {
  printf("sample game: %s -> request %llu\n", call, (unsigned long long)id);
  if (id == 0) {
    printf("sample game:   (nothing was sent)\n");
    return;
  }
  if (list->count < kMaxPending) {
    Pending* entry = &list->requests[list->count++];
    entry->id = id;
    entry->call = call;
    entry->answered = 0;
  }
}

static Pending* Find(PendingList* list, zvkRequestId id) {
  for (int i = 0; i < list->count; ++i) {
    if (list->requests[i].id == id) return &list->requests[i];
  }
  return NULL;
}

static int WaitingCount(const PendingList* list) {
  int waiting = 0;
  for (int i = 0; i < list->count; ++i) waiting += !list->requests[i].answered;
  return waiting;
}

/* The library's log lines, which may come from its worker threads. */
static void ZVK_CALL LogSink(const char* tag, const char* message) {
  fprintf(stderr, "sample game: [library %s] %s\n", tag, message);
}

/* Length first: ask with a NULL buffer, then fetch into length + 1 bytes. */
#define SHOW_TEXT(label, getter, record)              \
  do {                                                \
    const size_t length_ = getter((record), NULL, 0); \
    char* text_ = (char*)malloc(length_ + 1);         \
    if (text_ != NULL) {                              \
      getter((record), text_, length_ + 1);           \
      printf("    %-18s %s\n", (label), text_);       \
      free(text_);                                    \
    }                                                 \
  } while (0)

#define SHOW_ACCOUNT_TEXT(label, getter, record, index)        \
  do {                                                         \
    const size_t length_ = getter((record), (index), NULL, 0); \
    char* text_ = (char*)malloc(length_ + 1);                  \
    if (text_ != NULL) {                                       \
      getter((record), (index), text_, length_ + 1);           \
      printf("      %-16s %s\n", (label), text_);              \
      free(text_);                                             \
    }                                                          \
  } while (0)

/* What every record carries: whether the user cancelled, whether it failed. */
static void ShowOutcome(const void* record) {
  if (zvk_Error_IsResponseCancelled(record)) printf("    %-18s %s\n", "cancelled", "yes");
  if (zvk_Error_IsResponseError(record)) SHOW_TEXT("error", zvk_Error_GetErrorMessage, record);
}

static void ShowAccessToken(const zvkAccessToken* token) {
  printf("    %-18s %llu\n", "user id", (unsigned long long)zvk_AccessToken_GetUserID(token));
  SHOW_TEXT("token", zvk_AccessToken_GetTokenString, token);
  printf("    %-18s %lld\n", "expires", (long long)zvk_AccessToken_GetExpirationTimestamp(token));
  const size_t count = zvk_AccessToken_GetPermissions(token, NULL, 0);
  zvkLoginScope* scopes = (zvkLoginScope*)malloc((count + 1) * sizeof *scopes);
  if (scopes != NULL) {
    zvk_AccessToken_GetPermissions(token, scopes, count);
    printf("    %-18s", "permissions");
    for (size_t i = 0; i < count; ++i) printf(" %s", zvkLoginScope_ToString(scopes[i]));
    printf("\n");
    free(scopes);
  }
  printf("    %-18s %s\n", "valid", zvk_AccessToken_IsValid(token) ? "yes" : "no");
  printf("    %-18s %s\n", "logged in", zvk_IsLoggedIn() ? "yes" : "no");
}

static void ShowPurchase(const zvkPurchase* purchase) {
  SHOW_TEXT("payment id", zvk_Purchase_GetPaymentID, purchase);
  SHOW_TEXT("product id", zvk_Purchase_GetProductId, purchase);
  printf("    %-18s %lu\n", "quantity", (unsigned long)zvk_Purchase_GetQuantity(purchase));
  printf("    %-18s %lu\n", "amount", (unsigned long)zvk_Purchase_GetAmount(purchase));
  SHOW_TEXT("currency", zvk_Purchase_GetCurrency, purchase);
  printf("    %-18s %lld\n", "purchase time", (long long)zvk_Purchase_GetPurchaseTime(purchase));
  SHOW_TEXT("purchase token", zvk_Purchase_GetPurchaseToken, purchase);
  SHOW_TEXT("request id", zvk_Purchase_GetRequestId, purchase);
  SHOW_TEXT("status", zvk_Purchase_GetStatus, purchase);
  SHOW_TEXT("signed request", zvk_Purchase_GetSignedRequest, purchase);
  printf("    %-18s %lld\n", "error code", (long long)zvk_Purchase_GetErrorCode(purchase));
  SHOW_TEXT("error message", zvk_Purchase_GetErrorMessage, purchase);
}

static void ShowAppRequest(const zvkAppRequest* request) {
  SHOW_TEXT("request object id", zvk_AppRequest_GetRequestObjectId, request);
  SHOW_TEXT("to", zvk_AppRequest_GetTo, request);
  printf("    %-18s %s\n", "sent", zvk_AppRequest_HasBeenSent(request) ? "yes" : "no");
}

static void ShowEmberToken(const zvkEmberAccessToken* token) {
  SHOW_TEXT("token", zvk_EmberAccessToken_GetTokenString, token);
  const size_t accounts = zvk_EmberAccessToken_GetNumberOfAccounts(token);
  printf("    %-18s %lu\n", "accounts", (unsigned long)accounts);
  for (size_t i = 0; i < accounts; ++i) {
    const zvkEmberAccountType type = zvk_EmberAccessToken_GetAccountType(token, i);
    printf("    account %lu: type %d (%s)\n", (unsigned long)i, (int)type,
           type == 1   ? "LANTERN"
           : type == 2 ? "ZORVEK_KELVANE"
                       : "other");
    SHOW_ACCOUNT_TEXT("id", zvk_EmberAccessToken_GetAccountID, token, i);
    SHOW_ACCOUNT_TEXT("token", zvk_EmberAccessToken_GetAccountAccessTokenString, token, i);
  }
}

/* Prints one answer; an app request that the platform left for the game to
 * send is sent here, and its answer is waited for too. */
static void ShowMessage(PendingList* list, zvkMessage* message) {
  const zvkRequestId id = zvk_Message_GetRequestID(message);
  const zvkMessageType type = zvk_Message_GetType(message);
  Pending* pending = Find(list, id);
  printf("sample game: answer to %s (request %llu): %s\n",
         pending != NULL ? pending->call : "an unknown call", (unsigned long long)id,
         zvkMessageType_ToString(type));
  if (pending != NULL) pending->answered = 1;
  switch (type) {
    case ZVK_MESSAGE_TYPE_ACCESS_TOKEN: {
      const zvkAccessToken* token = zvk_Message_AccessToken(message);
      ShowOutcome(token);
      ShowAccessToken(token);
      break;
    }
    case ZVK_MESSAGE_TYPE_FEED_SHARE: {
      const zvkFeedShare* share = zvk_Message_FeedShare(message);
      ShowOutcome(share);
      printf("    %-18s %llu\n", "post id", (unsigned long long)zvk_FeedShare_GetPostID(share));
      break;
    }
    case ZVK_MESSAGE_TYPE_PURCHASE: {
      const zvkPurchase* purchase = zvk_Message_Purchase(message);
      ShowOutcome(purchase);
      ShowPurchase(purchase);
      break;
    }
    case ZVK_MESSAGE_TYPE_APP_REQUEST: {
      zvkAppRequest* request = zvk_Message_AppRequest(message);
      ShowOutcome(request);
      ShowAppRequest(request);
      if (!zvk_AppRequest_HasBeenSent(request) && !zvk_Error_IsResponseCancelled(request) &&
          !zvk_Error_IsResponseError(request)) {
        Remember(list, zvk_AppRequest_Send(request), "zvk_AppRequest_Send");
      }
      break;
    }
    case ZVK_MESSAGE_TYPE_EMBER_ACCESS_TOKEN: {
      const zvkEmberAccessToken* token = zvk_Message_EmberAccessToken(message);
      ShowOutcome(token);
      ShowEmberToken(token);
      break;
    }
    default:
      printf("    (a message type this game does not know)\n");
      break;
  }
  fflush(stdout);
}

static void ShowAppRequestIds(void) {
  const int32_t count = zvk_AppRequestRecipient_GetNumberRequestIDs();
  printf("sample game: started for %d app request id(s)\n", (int)count);
  for (int32_t i = 0; i < count; ++i) {
    const size_t length = zvk_AppRequestRecipient_GetRequestIDAtIndex(NULL, 0, (uint32_t)i);
    char* id = (char*)malloc(length + 1);
    if (id == NULL) continue;
    zvk_AppRequestRecipient_GetRequestIDAtIndex(id, length + 1, (uint32_t)i);
    printf("    app request id %d: %s\n", (int)i, id);
    free(id);
  }
}

static void MakeRequests(PendingList* list) {
  const zvkLoginScope scopes[] = {0, 1, 2}; /* public_profile, email, user_friends */
  Remember(list, zvk_Login_WithScopes(3, scopes), "zvk_Login_WithScopes");
  Remember(list,
           zvk_FeedShare(NULL, "https://example.com/sample-game", "Sample Game", "A caption",
                         "I reached level 3", NULL, "sample_game"),
           "zvk_FeedShare");
  Remember(list, zvk_PurchaseIAP("gem_pack_small", 3, 1, 5, "order-1", "pp-42", "EUR"),
           "zvk_PurchaseIAP");
  Remember(list,
           zvk_PurchaseIAPWithProductURL("https://example.com/products/sword", 1, 0, 0, "order-2",
                                         NULL, NULL),
           "zvk_PurchaseIAPWithProductURL");
  Remember(list, zvk_PayPremium(), "zvk_PayPremium");
  Remember(list,
           zvk_AppRequestWithPreSendCallback("Come and play", "send", "sample-object", "2001,2002",
                                             NULL, NULL, 5, "level=3", "Sample invitation"),
           "zvk_AppRequestWithPreSendCallback");

  /* Analytics events have no answer message: they are not waited for. */
  zvkFormData* parameters = zvk_FormData_CreateNew();
  zvk_FormData_Set(parameters, "level", 5, "3", 1);
  zvk_FormData_Set(parameters, "character", 9, "knight", 6);
  printf("sample game: zvk_LogAppEvent -> request %llu\n",
         (unsigned long long)zvk_LogAppEvent("level_reached", parameters));
  zvk_FormData_Dispose(parameters);
  printf("sample game: zvk_LogAppEventWithValueToSum -> request %llu\n",
         (unsigned long long)zvk_LogAppEventWithValueToSum("gems_spent", NULL, 2.5f));
  printf("sample game: zvk_ActivateApp -> request %llu\n", (unsigned long long)zvk_ActivateApp());

  Remember(list, zvk_FetchEmberAccessToken(), "zvk_FetchEmberAccessToken");
  fflush(stdout);
}

/* Polls for answers as a game does once a frame, until every request has
 * its answer or `timeout` seconds have passed. */
static int WaitForAnswers(PendingList* list, double timeout) {
  const time_t start = time(NULL);
  while (WaitingCount(list) > 0) {
    zvkMessage* message = zvk_PopMessage();
    if (message != NULL) {
      ShowMessage(list, message);
      zvk_FreeMessage(message); /* frees the record too */
      continue;
    }
    if (difftime(time(NULL), start) > timeout) {
      printf("sample game: no answer after %.0f s to:", timeout);
      for (int i = 0; i < list->count; ++i) {
        if (!list->requests[i].answered) {
          printf(" %s (request %llu)", list->requests[i].call,
                 (unsigned long long)list->requests[i].id);
        }
      }
      printf("\n");
      return 1;
    }
    /* The next frame, about 16 ms later (standard C has no sleep; a real
     * game draws its frame here). */
    const clock_t frame = clock() + CLOCKS_PER_SEC / 60;
    while (clock() < frame) {
    }
  }
  printf("sample game: every request has its answer\n");
  return 0;
}

int main(int argc, char** argv) {
  const char* appId = "1234";
  double timeout = 10;
  /* The host's "/pn NAME" (and "/app_request_ids IDS") are read by the
   * library itself; the game only looks at its own options. */
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "--app-id") == 0)
      appId = argv[++i];
    else if (strcmp(argv[i], "--timeout") == 0)
      timeout = atof(argv[++i]);
  }

  zvk_SetPlatformLogFunc(LogSink);
  zvk_SetTransportErrorMessages(true);
  const zvkPlatformInitializeResult result = zvk_PlatformInitializeWindows(appId);
  printf("sample game: zvk_PlatformInitializeWindows(\"%s\") = %d\n", appId, (int)result);
  printf("sample game:   %s\n", zvkPlatformInitializeResult_Describe(result));
  if (result != ZVK_INITIALIZE_SUCCESS) return 1;
  ShowAppRequestIds();

  PendingList list;
  list.count = 0;
  MakeRequests(&list);
  const int status = WaitForAnswers(&list, timeout);
  fflush(stdout);
  return status;
}

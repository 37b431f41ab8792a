// The access token of the latest login, shared with the messages and callers
// that read it.
//
// Thread rule: any thread; the mutex guards the reference only and is never
// held with another lock of the library.
#pragma once

#include <memory>
#include <vector>

#include "client/base/request_id.h"
#include "common/thread_annotations.h"

namespace ZVK::Platform {

struct AccessToken;

class ActiveAccessTokenSlot {
 public:
  ActiveAccessTokenSlot() = default;
  ActiveAccessTokenSlot(const ActiveAccessTokenSlot&) = delete;
  ActiveAccessTokenSlot& operator=(const ActiveAccessTokenSlot&) = delete;

  // Installs `token`, read from the answer to the login of request `login`,
  // unless the slot holds the token of a later login (a higher id) already:
  // the answers of two logins are read into their records on two workers at
  // once, and the earlier one may finish last. A replaced record is kept
  // alive until the process ends: the game may still hold the pointer that
  // zvk_AccessToken_GetActiveAccessToken gave it (one record per login).
  void Set(std::shared_ptr<AccessToken> token, zvkRequestId login);

  // A copy of the stored reference, possibly empty.
  std::shared_ptr<AccessToken> Get() const;

 private:
  mutable Mutex mutex_;
  std::shared_ptr<AccessToken> token_ ZVK_GUARDED_BY(mutex_);
  zvkRequestId login_ ZVK_GUARDED_BY(mutex_) = 0;  // token_'s login
  std::vector<std::shared_ptr<AccessToken>> retired_ ZVK_GUARDED_BY(mutex_);
};

}  // namespace ZVK::Platform

// The access token of the latest login, shared with the messages and callers
// that read it.
//
// Thread rule: any thread; the mutex guards the reference only and is never
// held with another lock of the library.
#pragma once

#include <memory>
#include <vector>

#include "common/thread_annotations.h"

namespace ZVK::Platform {

struct AccessToken;

class ActiveAccessTokenSlot {
 public:
  ActiveAccessTokenSlot() = default;
  ActiveAccessTokenSlot(const ActiveAccessTokenSlot&) = delete;
  ActiveAccessTokenSlot& operator=(const ActiveAccessTokenSlot&) = delete;

  // Replaces the stored token. The previous record is kept alive until the
  // process ends: the game may still hold the pointer that
  // zvk_AccessToken_GetActiveAccessToken gave it (one record per login).
  void Set(std::shared_ptr<AccessToken> token);

  // A copy of the stored reference, possibly empty.
  std::shared_ptr<AccessToken> Get() const;

 private:
  mutable Mutex mutex_;
  std::shared_ptr<AccessToken> token_ ZVK_GUARDED_BY(mutex_);
  std::vector<std::shared_ptr<AccessToken>> retired_ ZVK_GUARDED_BY(mutex_);
};

}  // namespace ZVK::Platform

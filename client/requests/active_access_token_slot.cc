#include "client/requests/active_access_token_slot.h"

namespace ZVK::Platform {

void ActiveAccessTokenSlot::Set(std::shared_ptr<AccessToken> token) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    token_.swap(token);
  }
  // `token` now holds the previous reference and is released here.
}

std::shared_ptr<AccessToken> ActiveAccessTokenSlot::Get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return token_;
}

}  // namespace ZVK::Platform

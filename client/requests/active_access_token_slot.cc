#include "client/requests/active_access_token_slot.h"

namespace ZVK::Platform {

void ActiveAccessTokenSlot::Set(std::shared_ptr<AccessToken> token, zvkRequestId login) {
  MutexLock lock(mutex_);
  if (token_ && login_ > login) return;  // never handed out: it goes with the argument
  if (token_) retired_.push_back(std::move(token_));
  token_ = std::move(token);
  login_ = login;
}

std::shared_ptr<AccessToken> ActiveAccessTokenSlot::Get() const {
  MutexLock lock(mutex_);
  return token_;
}

}  // namespace ZVK::Platform

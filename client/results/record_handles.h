// The opaque handles of the export interface are the records themselves;
// these convert between the two.
#pragma once

#include "client/results/access_token.h"
#include "client/zvk_platform.h"

namespace ZVK::Platform {

inline const AccessToken* Unwrap(const zvkAccessToken* handle) {
  return reinterpret_cast<const AccessToken*>(handle);
}

inline const zvkAccessToken* Wrap(const AccessToken* record) {
  return reinterpret_cast<const zvkAccessToken*>(record);
}

}  // namespace ZVK::Platform

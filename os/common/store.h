// Out-parameters that a caller may pass as null, shared by both backends.
#pragma once

namespace ZVK::Os {

// Stores `value` in *out unless `out` is null.
template <typename T, typename V>
void Store(T* out, V value) {
  if (out != nullptr) *out = static_cast<T>(value);
}

}  // namespace ZVK::Os

/*
 * Copies keys and values out of the form's map, so what a caller holds stays valid when the map
 * changes later.
 */
#include "client/base/form_data.h"

namespace ZVK::Platform {

std::vector<std::string> FormData::ListKeys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& entry : entries_) keys.push_back(entry.first);
  return keys;
}

std::string FormData::GetValueOrEmpty(const std::string& key) const {
  const auto found = entries_.find(key);
  // A key stored with an empty value gives the same result as an absent one; Has tells them apart.
  return found == entries_.end() ? std::string() : found->second;
}

}  // namespace ZVK::Platform

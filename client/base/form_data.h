// Form data: the key-to-value table of an analytics event's parameters.
//
// Keys and values are byte strings (embedded NUL bytes kept); keys are unique
// and ordered by plain unsigned byte comparison, a prefix before its
// extensions, the empty key first.
//
// Thread rule: no lock. One object is used by one thread at a time, and the
// game must not change it while a call that was given it runs.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ZVK::Platform {

class FormData {
 public:
  void Set(std::string key, std::string value) { entries_[std::move(key)] = std::move(value); }
  void Delete(const std::string& key) { entries_.erase(key); }
  bool Has(const std::string& key) const { return entries_.count(key) != 0; }

  // Copies of all keys in ascending order.
  std::vector<std::string> ListKeys() const;

  // A copy of the key's value, or the empty text; never adds an entry.
  std::string GetValueOrEmpty(const std::string& key) const;

 private:
  // std::string compares through char_traits<char>, whose ordering is that
  // of unsigned bytes, so the map order is the byte order.
  std::map<std::string, std::string> entries_;
};

}  // namespace ZVK::Platform

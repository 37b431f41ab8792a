// Analytics parameters for Platform::LogAppEvent: a value type, a table from
// key to value, and a builder for it.
//
// Keys and values are byte strings (a zero byte is a byte like any other);
// keys are unique and kept in byte order (bytes compared as unsigned, a
// prefix first), the order in which the event's parameters travel. The
// table lives on the game's side; LogAppEvent hands the library a copy for
// the length of the call, so a FormData may be changed or destroyed as soon
// as the call returns.
//
// Thread rule: a value type: const members may be used from several threads
// at once, others from one thread at a time.
// Throws: std::bad_alloc only (from Set and the builder), as a std::map does.
//
// Part of zvk/platform.hpp (include that).
#ifndef ZVK_PLATFORM_FORM_DATA_HPP
#define ZVK_PLATFORM_FORM_DATA_HPP

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "client/zvk_platform.h"

namespace zvk {

class FormData {
 public:
  using Entries = std::map<std::string, std::string, std::less<>>;

  // Builds a FormData in one expression:
  //   FormData::Builder().Set("level", "3").Set("character", "knight").Build()
  class Builder;

  FormData() = default;

  // Sets the key's value, replacing an earlier one.
  void Set(std::string key, std::string value) {
    entries_.insert_or_assign(std::move(key), std::move(value));
  }

  // The key's value; the empty text when the key is absent.
  std::string Get(std::string_view key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? std::string() : found->second;
  }

  bool Has(std::string_view key) const noexcept { return entries_.find(key) != entries_.end(); }

  // Removes the key; an absent key is no error.
  void Remove(std::string_view key) noexcept {
    const auto found = entries_.find(key);
    if (found != entries_.end()) entries_.erase(found);
  }

  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }

  // Every entry, in key order.
  const Entries& entries() const noexcept { return entries_; }

  friend bool operator==(const FormData& a, const FormData& b) { return a.entries_ == b.entries_; }
  friend bool operator!=(const FormData& a, const FormData& b) { return !(a == b); }

 private:
  Entries entries_;
};

// FormData's builder (see there).
class FormData::Builder {
 public:
  Builder& Set(std::string key, std::string value) & {
    data_.Set(std::move(key), std::move(value));
    return *this;
  }
  Builder&& Set(std::string key, std::string value) && {
    data_.Set(std::move(key), std::move(value));
    return std::move(*this);
  }
  FormData Build() const& { return data_; }
  FormData Build() && { return std::move(data_); }

 private:
  FormData data_;
};

namespace detail {

struct FormDataDisposer {
  void operator()(zvkFormData* formData) const noexcept { zvk_FormData_Dispose(formData); }
};
using NativeFormData = std::unique_ptr<zvkFormData, FormDataDisposer>;

// The library's form data holding `data`'s entries; null for an empty one
// (the library treats both alike). Throws std::bad_alloc when the library
// cannot make one.
inline NativeFormData ToNative(const FormData& data) {
  if (data.empty()) return nullptr;
  NativeFormData native(zvk_FormData_CreateNew());
  if (native == nullptr) throw std::bad_alloc();
  for (const auto& [key, value] : data.entries()) {
    zvk_FormData_Set(native.get(), key.data(), key.size(), value.data(), value.size());
  }
  return native;
}

}  // namespace detail

}  // namespace zvk

#endif  // ZVK_PLATFORM_FORM_DATA_HPP

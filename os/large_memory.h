// Large zeroed arrays from the system: the chunk table's membership filter
// and its like, which a scan reads at random positions.
//
// Blocks of 2 MiB and more come from the system's virtual memory. On Linux
// they are aligned to 2 MiB and marked for transparent huge pages, so that
// random reads over tens of megabytes do not also miss the address
// translation caches; on Windows they are plain committed pages (large
// pages need a privilege a game does not hold). Smaller blocks come from
// the C heap.
//
// Thread rule: the functions may be called from any thread; one LargeBlock
// belongs to one owner.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace ZVK::Os {

// `bytes` zeroed bytes, aligned for any scalar type; null when none can be
// had (or bytes is 0).
void* AllocateLarge(std::size_t bytes) noexcept;

// Frees a block of AllocateLarge; `bytes` must be the size it was asked
// for. Null is ignored.
void FreeLarge(void* block, std::size_t bytes) noexcept;

// An owned array of `size()` elements of a type whose zero bytes are its
// zero value.
template <typename T>
class LargeBlock {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  LargeBlock() = default;
  ~LargeBlock() { FreeLarge(data_, size_ * sizeof(T)); }
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;

  // Replaces the contents with `count` zeroed elements. On failure (no
  // memory, or a size beyond the address space) the old contents stay and
  // the result is false.
  bool Allocate(std::size_t count) noexcept {
    if (count == 0 || count > static_cast<std::size_t>(-1) / sizeof(T)) return false;
    T* block = static_cast<T*>(AllocateLarge(count * sizeof(T)));
    if (block == nullptr) return false;
    FreeLarge(data_, size_ * sizeof(T));
    data_ = block;
    size_ = count;
    return true;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace ZVK::Os

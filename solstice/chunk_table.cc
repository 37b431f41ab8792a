// The chunk table: adding records, the two indexes and lookups.
#include "solstice/chunk_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace ZVK::Platform {
namespace {

// The keys of a table's entries as a range, without a copy (growing must
// not allocate more than it has to: an allocation may fail). A plain
// adapter, since not every compiler we build with takes the standard
// library's range views of this standard library.
template <typename Element>
class KeysOf {
 public:
  explicit KeysOf(const std::vector<Element>& elements)
      : begin_(elements.data()), end_(elements.data() + elements.size()) {}

  class Iterator {
   public:
    explicit Iterator(const Element* at) : at_(at) {}
    std::uint64_t operator*() const { return at_->key; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const Element* at_;
  };

  Iterator begin() const { return Iterator(begin_); }
  Iterator end() const { return Iterator(end_); }

 private:
  const Element* begin_;
  const Element* end_;
};

constexpr std::size_t kMaxEntries = 0xFFFFFFFEu;  // indexes plus one fit 32 bits

// Slot counts are powers of two; the index takes the top bits of a 64-bit
// hash. A weak key's own bits cluster (A is near 127.5 times the length), so
// the key is mixed first; a digest is uniform already. Every lookup takes a
// slot, so the power of the count is one instruction, not a loop.
std::size_t Slot(std::uint64_t hash, std::size_t slotCount) {
  const int bits = std::countr_zero(slotCount);
  return static_cast<std::size_t>(hash >> (64 - bits));
}

std::uint64_t KeyHash(std::uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }

std::uint64_t DigestHash(const std::uint8_t* digest) {
  std::uint64_t hash;
  std::memcpy(&hash, digest, sizeof hash);
  return hash;
}

// The value of each lowercase hexadecimal digit, -1 for every other byte
// (uppercase too: a window's text is lowercase).
constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[c] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
                : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
                                       : std::int8_t{-1};
  }
  return values;
}();

int HexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

// The 32 bytes of a text of 64 lowercase hexadecimal digits; false for any
// other text.
bool ParseCanonical(const char* text, std::uint8_t (&digest)[kDigestSize]) {
  // A digit at a time, so that a shorter text ends at its zero byte before
  // anything past it is read.
  for (std::size_t i = 0; i < kDigestSize; ++i) {
    const int high = HexValue(text[2 * i]);
    if (high < 0) return false;
    const int low = HexValue(text[2 * i + 1]);
    if (low < 0) return false;
    digest[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return text[kDigestTextLength] == '\0';
}

// The first 8 bytes of a digest text, when its first 16 characters are
// lowercase hexadecimal digits.
bool ParseHexPrefix(const char* text, std::uint8_t (&bytes)[8]) {
  for (std::size_t i = 0; i < 8; ++i) {
    const int high = HexValue(text[2 * i]);
    if (high < 0) return false;
    const int low = HexValue(text[2 * i + 1]);
    if (low < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

std::size_t PowerOfTwoAtLeast(std::size_t wanted) {
  std::size_t slots = 8;
  while (slots < wanted) slots <<= 1;
  return slots;
}

}  // namespace

ChunkTable::ChunkTable() : weakSlots_(8, 0), strongSlots_(8, 0) {}

bool ChunkTable::AddRecords(const ChunkRecord* records, std::int32_t count) noexcept {
  if (records == nullptr || count < 0) count = 0;
  ScanGate::WriteLease lease(gate_);
  // Room for the whole batch at once; when that cannot be had, each record
  // grows what it needs on its own.
  const std::size_t total = entries_.size() + static_cast<std::size_t>(count);
  try {
    // Doubling at least, so that one record per call stays amortised O(1).
    if (total <= kMaxEntries && total > entries_.capacity()) {
      entries_.reserve(std::max(total, 2 * entries_.capacity()));
    }
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  if (count > 0 && total <= kMaxEntries) {
    GrowWeak(total);
    GrowStrong(strongCount_ + static_cast<std::size_t>(count));
    GrowFilter(total);
  }
  bool complete = true;
  constexpr std::int32_t kPrefetchDistance = 8;
  for (std::int32_t i = 0; i < count; ++i) {
    // Each record's slots lie at random in arrays far larger than the
    // caches; asking for a later record's weak slot and filter word now
    // overlaps those misses with this record's work.
    if (i + 2 * kPrefetchDistance < count && records[i + 2 * kPrefetchDistance].digest) {
      __builtin_prefetch(records[i + 2 * kPrefetchDistance].digest);
    }
    if (i + kPrefetchDistance < count) {
      const ChunkRecord& later = records[i + kPrefetchDistance];
      Prefetch(later.weakKey);
      std::uint8_t head[8];
      if (later.digest != nullptr && ParseHexPrefix(later.digest, head)) {
        __builtin_prefetch(&strongSlots_[Slot(DigestHash(head), strongSlots_.size())]);
      }
    }
    if (records[i].digest == nullptr) continue;
    if (!Add(records[i])) {
      complete = false;
      break;
    }
  }
  // A filter that could not get its memory lets every key through; with
  // memory back it is built again.
  if (filter_.passesEverything() && !GrowFilter(entries_.size())) complete = false;
  return complete;
}

bool ChunkTable::Add(const ChunkRecord& record) {
  if (entries_.size() >= kMaxEntries) return false;
  Entry entry{};
  entry.key = record.weakKey;
  entry.length = record.length;
  const bool canonical = ParseCanonical(record.digest, entry.digest);
  entry.text = kCanonical;
  // Room first, then the change, which cannot fail.
  try {
    if (entries_.size() == entries_.capacity()) {
      entries_.reserve(std::max<std::size_t>(16, 2 * entries_.capacity()));
    }
    if (!canonical) {
      std::memset(entry.digest, 0, sizeof entry.digest);
      if (texts_.size() >= kCanonical) return false;
      texts_.reserve(texts_.size() + 1 > texts_.capacity()
                         ? std::max<std::size_t>(8, 2 * texts_.capacity())
                         : texts_.capacity());
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  if (!GrowWeak(entries_.size() + 1)) return false;
  if (canonical && !GrowStrong(strongCount_ + 1)) return false;
  if (!canonical) {
    try {
      texts_.emplace_back(record.digest);
    } catch (const std::bad_alloc&) {
      return false;
    }
    entry.text = static_cast<std::uint32_t>(texts_.size() - 1);
  }
  const auto index = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(entry);  // within capacity: no allocation
  InsertWeak(index);
  if (canonical) {
    InsertStrong(index, true);
    ++strongCount_;
  }
  count_.store(entries_.size(), std::memory_order_release);
  // The filter grows when the table has doubled; failing that, it lets
  // every key through until it can.
  if (entries_.size() > filter_.capacity()) GrowFilter(2 * filter_.capacity());
  if (!filter_.passesEverything()) filter_.Insert(entry.key);
  return true;
}

bool ChunkTable::GrowWeak(std::size_t entries) {
  if (weakSlots_.size() >= 5 * entries) return true;
  std::vector<std::uint32_t> slots;
  try {
    slots.assign(PowerOfTwoAtLeast(std::max<std::size_t>(5 * entries, 2 * weakSlots_.size())), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  weakSlots_.swap(slots);
  for (std::size_t i = 0; i < entries_.size(); ++i) InsertWeak(static_cast<std::uint32_t>(i));
  return true;
}

bool ChunkTable::GrowStrong(std::size_t entries) {
  if (strongSlots_.size() >= 2 * entries) return true;
  std::vector<std::uint32_t> slots;
  try {
    slots.assign(PowerOfTwoAtLeast(std::max<std::size_t>(2 * entries, 2 * strongSlots_.size())), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  strongSlots_.swap(slots);
  // In the order of adding, so that the newest of each kind ends in its
  // slot, as it was.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].text == kCanonical) InsertStrong(static_cast<std::uint32_t>(i), false);
  }
  return true;
}

bool ChunkTable::GrowFilter(std::size_t entries) {
  if (!filter_.passesEverything() && filter_.capacity() >= entries) return true;
  return filter_.Rebuild(KeysOf<Entry>(entries_), std::max(entries, entries_.size()));
}

void ChunkTable::InsertWeak(std::uint32_t index) noexcept {
  const Entry& entry = entries_[index];
  const std::size_t mask = weakSlots_.size() - 1;
  for (std::size_t slot = Slot(KeyHash(entry.key), weakSlots_.size());; slot = (slot + 1) & mask) {
    const std::uint32_t held = weakSlots_[slot];
    if (held == 0) {
      weakSlots_[slot] = index + 1;
      return;
    }
    const Entry& other = entries_[held - 1];
    if (other.key == entry.key && other.length == entry.length) return;  // the first one stays
  }
}

void ChunkTable::InsertStrong(std::uint32_t index, bool link) noexcept {
  Entry& entry = entries_[index];
  const std::size_t mask = strongSlots_.size() - 1;
  for (std::size_t slot = Slot(DigestHash(entry.digest), strongSlots_.size());;
       slot = (slot + 1) & mask) {
    const std::uint32_t held = strongSlots_[slot];
    if (held == 0) {
      strongSlots_[slot] = index + 1;
      return;
    }
    const Entry& other = entries_[held - 1];
    if (other.key == entry.key && other.length == entry.length &&
        std::memcmp(other.digest, entry.digest, kDigestSize) == 0) {
      if (link) entry.previousSame = held;
      // The newer entry takes the slot (refiling goes in the order of
      // adding, so the newest ends there again).
      if (held - 1 < index) strongSlots_[slot] = index + 1;
      return;
    }
  }
}

void ChunkTable::Prefetch(std::uint64_t key) const {
  filter_.Prefetch(key);
  PrefetchCandidates(key);
}

void ChunkTable::PrefetchCandidates(std::uint64_t key) const {
  __builtin_prefetch(&weakSlots_[Slot(KeyHash(key), weakSlots_.size())]);
}

ChunkTable::Candidates ChunkTable::CandidatesOf(std::uint64_t key, std::uint64_t length) const {
  const std::size_t mask = weakSlots_.size() - 1;
  for (std::size_t slot = Slot(KeyHash(key), weakSlots_.size());; slot = (slot + 1) & mask) {
    const std::uint32_t held = weakSlots_[slot];
    if (held == 0) return Candidates(0);
    const Entry& entry = entries_[held - 1];
    if (entry.key == key && entry.length == length) return Candidates(held);
  }
}

bool ChunkTable::Contains(std::uint64_t key, std::uint64_t length,
                          const std::uint8_t (&digest)[kDigestSize]) const {
  return NewestSame(key, length, digest) != 0;
}

std::uint32_t ChunkTable::NewestSame(std::uint64_t key, std::uint64_t length,
                                     const std::uint8_t (&digest)[kDigestSize]) const {
  const std::size_t mask = strongSlots_.size() - 1;
  for (std::size_t slot = Slot(DigestHash(digest), strongSlots_.size());;
       slot = (slot + 1) & mask) {
    const std::uint32_t held = strongSlots_[slot];
    if (held == 0) return 0;
    const Entry& entry = entries_[held - 1];
    if (entry.key == key && entry.length == length &&
        std::memcmp(entry.digest, digest, kDigestSize) == 0) {
      return held;
    }
  }
}

bool ChunkTable::Contains(const Candidates& candidates, std::uint64_t key, std::uint64_t length,
                          const std::uint8_t (&digest)[kDigestSize]) const {
  if (!candidates) return false;
  // The first candidate has the key and the length; only a canonical text
  // has its digest bytes (the others are zeros, which must not match).
  const Entry& first = entries_[candidates.first_ - 1];
  if (first.text == kCanonical && std::memcmp(first.digest, digest, kDigestSize) == 0) {
    return true;
  }
  return Contains(key, length, digest);
}

std::vector<ChunkEntry> ChunkTable::Find(std::uint64_t key) const {
  // The weak index names the first entry of each length under the key; the
  // entries after the earliest of them are walked in order.
  std::size_t first = entries_.size();
  const std::size_t mask = weakSlots_.size() - 1;
  for (std::size_t slot = Slot(KeyHash(key), weakSlots_.size());; slot = (slot + 1) & mask) {
    const std::uint32_t held = weakSlots_[slot];
    if (held == 0) break;
    if (entries_[held - 1].key == key) first = std::min<std::size_t>(first, held - 1);
  }
  std::vector<ChunkEntry> found;
  for (std::size_t i = first; i < entries_.size(); ++i) {
    if (entries_[i].key == key) found.push_back({TextOf(entries_[i]), entries_[i].length});
  }
  return found;
}

std::string ChunkTable::TextOf(const Entry& entry) const {
  if (entry.text != kCanonical) return texts_[entry.text];
  return FormatDigestText(entry.digest).data();
}

std::size_t ChunkTable::memoryUse() const {
  std::size_t bytes = entries_.capacity() * sizeof(Entry) +
                      (weakSlots_.capacity() + strongSlots_.capacity()) * sizeof(std::uint32_t) +
                      texts_.capacity() * sizeof(std::string) + filter_.memoryUse();
  for (const std::string& text : texts_) bytes += text.capacity() + 1;
  return bytes;
}

}  // namespace ZVK::Platform

// Chunk work: the best kernels for weak keys, repeated bytes, tables and
// range scans through SolsticeNative's exports.
#include "tools/zvk_update/chunk_work.h"

#include <new>
#include <vector>

#include "os/random_access_file.h"
#include "solstice/digest_text.h"
#include "solstice/scan_kernels.h"
#include "solstice/scan_path.h"
#include "solstice/weak_key.h"

namespace ZVK::Update {
namespace {

// Computes weak keys, recognises chunks made of one repeated byte, fills a chunk table and scans
// ranges of a file against it. A table is used in a fixed order: Add for the chunks, one Load,
// then ScanRange through handle(). The scan calls back into a RangeScan, which turns offsets
// within the range into offsets in the file and feeds a counter that several scans can share. The
// kernels are chosen on the first call and kept in a local static, whose set-up C++ makes safe
// across threads.
const Platform::ScanKernels& BestKernels() {
  static const Platform::ScanKernels& kernels =
      Platform::KernelsFor(Platform::ChooseScanPath(&Platform::QueryCpuid, &Platform::ReadXcr0));
  return kernels;
}

}  // namespace

std::uint64_t WeakKey(const std::uint8_t* data, std::size_t size) {
  std::uint32_t a = 0, b = 0;
  Platform::Append(BestKernels(), data, size, &a, &b);
  return Platform::ComposeWeakKey(a, b);
}

std::optional<std::uint8_t> RepeatedByteChunks::ValueOf(std::uint64_t weakKey, std::uint64_t length,
                                                        const Digest& digest) {
  // An empty run has no byte value; without this test every v would fit a key of zero.
  if (length == 0) return std::nullopt;
  // L copies of v: A = L * v, B = v * L * (L + 1) / 2, both mod 2^24.
  const std::uint64_t a = weakKey & Platform::kWeakSumMask;
  const std::uint64_t b = weakKey >> 24;
  // Halves whichever factor is even, so the division is exact: length 4 gives 2 * 5 = 10, length 5
  // gives 5 * 3 = 15. A product that wraps at 2^64 still has the right low 24 bits, but halving
  // after the wrap would not.
  const std::uint64_t weight =
      length % 2 == 0 ? (length / 2) * (length + 1) : length * ((length + 1) / 2);
  for (unsigned v = 0; v < 256; ++v) {
    // The key only narrows the choice. For a length of 2^24, A is 0 for every v and B is 0 for
    // every even v, so the digest has to decide below.
    if (((length * v) & Platform::kWeakSumMask) != a ||
        ((weight * v) & Platform::kWeakSumMask) != b) {
      continue;
    }
    const auto key = std::make_pair(static_cast<std::uint8_t>(v), length);
    // A miss writes to the map, so threads may share the object only for values and lengths that
    // are already in it.
    auto it = digests_.find(key);
    if (it == digests_.end()) {
      Sha256Stream stream;
      const std::vector<std::uint8_t> block(
          static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 20)),
          static_cast<std::uint8_t>(v));
      // Hashes in blocks of at most 1 MiB, so a long run needs no buffer of its own length: 2.5
      // MiB goes in as 1, 1 and 0.5 MiB.
      for (std::uint64_t left = length; left > 0;) {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        stream.Add(block.data(), take);
        left -= take;
      }
      it = digests_.emplace(key, stream.Finish()).first;
    }
    if (it->second == digest) return static_cast<std::uint8_t>(v);
  }
  return std::nullopt;
}

TableOfChunks::TableOfChunks() : table_(CreateChunkTable()) {
  if (table_ == nullptr) throw std::bad_alloc();
}

TableOfChunks::~TableOfChunks() { FreeChunkTable(table_); }

// Text and record share one index. The record gets no pointer to its text yet, because a growing
// texts_ moves its strings.
void TableOfChunks::Add(std::uint64_t weakKey, const Digest& digest, std::uint64_t length) {
  texts_.push_back(HexOf(digest));
  ChunkRecord record{};
  record.weakKey = weakKey;
  record.length = length;
  records_.push_back(record);
}

// Call it once, after the last Add: the texts are gone after a success, so a second pass would
// have nothing to point at. On failure, earlier batches have already been handed over.
bool TableOfChunks::Load() {
  // The texts are all in place now: the records may point at them.
  for (std::size_t i = 0; i < records_.size(); ++i) records_[i].digest = texts_[i].c_str();
  for (std::size_t at = 0; at < records_.size();) {
    // The count must fit an int32, hence batches of 2^20: 2,500,000 records go as 1,048,576 twice
    // and then 402,848.
    const std::size_t count = std::min<std::size_t>(records_.size() - at, 1u << 20);
    if (AddChunksToTable(table_, static_cast<std::int32_t>(count), records_.data() + at) == 0) {
      return false;
    }
    at += count;
  }
  // The swap gives the memory back, which clear() need not do. The records stay, since size()
  // counts them.
  std::vector<std::string>().swap(texts_);
  return true;
}

namespace {

struct RangeScan {
  std::uint64_t begin;
  std::uint64_t end;
  const std::function<void(std::uint64_t, std::uint64_t)>* found;
  std::atomic<std::uint64_t>* scanned;
  std::uint64_t reported = 0;

  static std::uint8_t SOLSTICE_CALL Hits(void* context, const ChunkHit* hits, std::uint32_t count) {
    auto* scan = static_cast<RangeScan*>(context);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Hits past the end belong to the next range. With begin 1000 and end 2000, offset 999 is
      // reported as 1999 and offset 1000 is dropped, so neighbouring ranges never report a hit
      // twice.
      const std::uint64_t offset = scan->begin + hits[i].offset;
      if (offset < scan->end) (*scan->found)(offset, hits[i].entry);
    }
    return 1;
  }
  static std::uint8_t SOLSTICE_CALL Progress(void* context, std::uint64_t offset) {
    auto* scan = static_cast<RangeScan*>(context);
    scan->Report(std::min(offset, scan->end - scan->begin));
    // Every window below `offset` is done: past the range's end, stop.
    return scan->begin + offset < scan->end ? 1 : 0;
  }
  // Takes the total so far and adds only its growth: 100, 250, 250 add 100, 150 and 0.
  void Report(std::uint64_t done) {
    if (scanned != nullptr && done > reported) scanned->fetch_add(done - reported);
    reported = std::max(reported, done);
  }
};

}  // namespace

bool ScanRange(const TableOfChunks& table, const std::string& path, std::uint64_t begin,
               std::uint64_t end, std::uint32_t n,
               const std::function<void(std::uint64_t, std::uint64_t)>& found,
               std::atomic<std::uint64_t>* scanned, std::string* error) {
  Os::RandomAccessFile file;
  if (!file.Open(path, Os::RandomAccessFile::Mode::kRead, error)) return false;
  // The scan gets the handle but not `begin`; this position is what makes its offsets relative to
  // the range.
  if (!file.SeekTo(begin, error)) return false;
  RangeScan scan{begin, end, &found, scanned};
  const std::int64_t result =
      EveryChunkInFile(table.handle(), reinterpret_cast<void*>(file.native()), n, &RangeScan::Hits,
                       &RangeScan::Progress, &scan);
  if (result < 0) {
    *error = "cannot scan '" + path + "': out of memory";
    return false;
  }
  scan.Report(end - begin);
  return true;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> PiecesOf(std::uint64_t size, std::uint32_t n,
                                                              std::uint64_t piece) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;
  // Rounds down to whole chunks, but to one chunk at least, so the loop moves on: n 300 gives 900
  // for a piece of 1000 and 300 for a piece of 100. n must not be 0.
  const std::uint64_t step = std::max<std::uint64_t>(n, piece / n * n);
  for (std::uint64_t at = 0; at < size; at += step)
    pieces.emplace_back(at, std::min(size, at + step));
  // An empty file still gets one empty piece, so the result is never empty.
  if (pieces.empty()) pieces.emplace_back(0, 0);
  return pieces;
}

}  // namespace ZVK::Update

// MakeManifest: the listing, the three passes and the repeats.
#include "tools/zvk_update/make_manifest.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "os/random_access_file.h"
#include "tools/zvk_update/chunk_work.h"
#include "tools/zvk_update/folder_files.h"
#include "tools/zvk_update/update_paths.h"
#include "tools/zvk_update/work_pool.h"

namespace ZVK::Update {
namespace {

// Builds a manifest by reading each regular file of a folder. ManifestMaker::Run lists the folder,
// gives each file a run of consecutive chunk indices and sizes the chunk vector. One pool of jobs
// then fills in file digests and chunk records, each job writing places that no other job writes.
// FindRepeats must come last, because it groups chunks by those finished digests before it scans
// the files for further copies. Both pools report read bytes through the same optional counter.
constexpr std::uint64_t kHashPiece = 16u << 20;
constexpr std::uint64_t kScanPiece = 64u << 20;
constexpr std::size_t kDigestBlock = 4u << 20;

// Holds the state of one MakeManifest call. Members are called from several threads at once, so
// the file and chunk vectors must not be resized while jobs run.
class ManifestMaker {
 public:
  ManifestMaker(const std::filesystem::path& folder, const MakeManifestOptions& options,
                Manifest* manifest)
      : folder_(folder), options_(options), m_(*manifest) {}
  bool Run(std::string* error);

 private:
  std::string PathOf(const ManifestFile& file) const { return ToUtf8(Under(folder_, file.path)); }
  // Jobs on different threads call this, hence the atomic add. A null counter means that the
  // caller wants no progress.
  void Done(std::uint64_t bytes) {
    if (options_.done != nullptr) options_.done->fetch_add(bytes);
  }
  bool HashChunks(const ManifestFile& file, std::uint64_t begin, std::uint64_t end,
                  std::string* error);
  bool HashFile(ManifestFile* file, std::string* error);
  bool FindRepeats(std::string* error);

  const std::filesystem::path folder_;
  const MakeManifestOptions options_;
  // The caller's object, filled in place. After a failed run it may hold a partly built manifest.
  Manifest& m_;
};

// Settles the layout on the calling thread and only then starts jobs, which rely on firstChunk and
// on the final size of the chunk vector.
bool ManifestMaker::Run(std::string* error) {
  m_ = Manifest{};
  m_.chunkLength = options_.chunkLength;
  FolderListing listing;
  if (!ListFolder(folder_, &listing, error)) return false;
  if (!listing.others.empty()) {
    *error = "'" + listing.others.front() +
             "' is a symbolic link or another special entry; a manifest holds regular files only";
    return false;
  }
  std::vector<std::string> paths;
  std::uint64_t chunks = 0;
  // Files keep the order of the listing, and repeats refer to them by index in it. Decoder::Files
  // accepts only strictly ascending paths, so this order matters to readers.
  for (const FolderFile& listed : listing.files) {
    if (const std::string fault = PathFault(listed.path); !fault.empty()) {
      *error = "the path '" + listed.path + "' cannot be in a manifest: " + fault;
      return false;
    }
    ManifestFile file;
    file.path = listed.path;
    file.size = listed.size;
    // Running total of the chunks before this file. With files of 3, 0 and 2 chunks, firstChunk is
    // 0, 3 and 3, so an empty file shares its number with the next one.
    file.firstChunk = chunks;
    file.chunkCount = ChunkCountOf(file.size, m_.chunkLength);
    chunks += file.chunkCount;
    m_.files.push_back(std::move(file));
    paths.push_back(listed.path);
  }
  if (const std::string fault = PathSetFault(paths); !fault.empty()) {
    *error = "the folder cannot be one manifest: " + fault;
    return false;
  }
  // Checked before the resize, so an oversized folder is refused without allocating its chunk
  // records.
  if (chunks > kMaxChunks) {
    *error = "the folder has " + std::to_string(chunks) + " chunks, more than the " +
             std::to_string(kMaxChunks) + " of one manifest: use a longer chunk length";
    return false;
  }
  m_.chunks.resize(static_cast<std::size_t>(chunks));

  // The file digests first, largest first: each is one sequential job.
  struct Job {
    std::size_t file;
    bool wholeFile;
    std::uint64_t begin, end;
  };
  std::vector<Job> jobs;
  std::vector<std::size_t> bySize(m_.files.size());
  for (std::size_t i = 0; i < bySize.size(); ++i) bySize[i] = i;
  // Sorts indices, not the files themselves, because the manifest must keep its path order. Files
  // of equal size stay in listing order.
  std::stable_sort(bySize.begin(), bySize.end(), [&](std::size_t a, std::size_t b) {
    return m_.files[a].size > m_.files[b].size;
  });
  for (const std::size_t i : bySize) jobs.push_back({i, true, 0, m_.files[i].size});
  for (std::size_t i = 0; i < m_.files.size(); ++i) {
    // An empty file has no chunks to hash. It still got a whole-file job above, which gives it the
    // digest of empty input.
    if (m_.files[i].size == 0) continue;
    for (const auto& [begin, end] : PiecesOf(m_.files[i].size, m_.chunkLength, kHashPiece)) {
      jobs.push_back({i, false, begin, end});
    }
  }
  if (!RunJobs(
          jobs.size(), options_.threads,
          [&](std::size_t j, std::string* jobError) {
            const Job& job = jobs[j];
            return job.wholeFile ? HashFile(&m_.files[job.file], jobError)
                                 : HashChunks(m_.files[job.file], job.begin, job.end, jobError);
          },
          error)) {
    return false;
  }
  return FindRepeats(error);
}

// Hashes the chunks that start in [begin, end). begin must be a multiple of the chunk length, or
// the first index and all chunk borders would be off. Each job opens the file itself, so jobs
// share no handle.
bool ManifestMaker::HashChunks(const ManifestFile& file, std::uint64_t begin, std::uint64_t end,
                               std::string* error) {
  Os::RandomAccessFile in;
  const std::string path = PathOf(file);
  if (!in.Open(path, Os::RandomAccessFile::Mode::kRead, error)) return false;
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(end - begin, kHashPiece)));
  // Index in the whole manifest. With firstChunk 10, chunk length 100 and begin 300, the first
  // record written is 13.
  std::uint64_t chunk = file.firstChunk + begin / m_.chunkLength;
  for (std::uint64_t at = begin; at < end;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - at, buffer.size()));
    std::size_t got = 0;
    if (!in.ReadAt(at, buffer.data(), want, &got, error)) return false;
    // The range came from the listed size, so a short read means that the file has shrunk since.
    if (got != want) {
      *error = "'" + path + "' changed while it was read";
      return false;
    }
    for (std::size_t offset = 0; offset < got; offset += m_.chunkLength, ++chunk) {
      // The last chunk of a file may be shorter. With 250 bytes and chunk length 100, the lengths
      // are 100, 100 and 50.
      const std::size_t length = std::min<std::size_t>(m_.chunkLength, got - offset);
      m_.chunks[chunk].weakKey = WeakKey(buffer.data() + offset, length);
      m_.chunks[chunk].digest = Sha256Of(buffer.data() + offset, length);
    }
    at += got;
    Done(got);
  }
  return true;
}

// Digests the file in one sequential stream, reading until a short or empty read instead of
// stopping at the listed size, so that added bytes are noticed too.
bool ManifestMaker::HashFile(ManifestFile* file, std::string* error) {
  Os::RandomAccessFile in;
  const std::string path = PathOf(*file);
  if (!in.Open(path, Os::RandomAccessFile::Mode::kRead, error)) return false;
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(file->size, kDigestBlock)));
  Sha256Stream stream;
  std::uint64_t at = 0;
  for (;;) {
    std::size_t got = 0;
    if (!in.ReadAt(at, buffer.data(), buffer.size(), &got, error)) return false;
    if (got == 0) break;
    stream.Add(buffer.data(), got);
    at += got;
    Done(got);
    if (got < buffer.size()) break;
  }
  std::uint64_t size = 0;
  // Both the bytes read and the size at the end must equal the listed size; otherwise the digest
  // would describe other contents than the chunk records.
  if (at != file->size || !in.Size(&size, error) || size != file->size) {
    *error = "'" + path + "' changed while it was read";
    return false;
  }
  file->digest = stream.Finish();
  return true;
}

// Numbers the distinct chunks as kinds, then scans each file at all offsets for kinds it does not
// already hold at one of its own chunk places. Each (kind, file) pair gives at most one repeat.
bool ManifestMaker::FindRepeats(std::string* error) {
  // One table entry per kind of chunk, repeated-byte chunks left out.
  std::unordered_map<std::pair<std::uint64_t, Digest>, std::uint32_t, ChunkKindHash> kinds;
  std::vector<std::uint32_t> kindOf(m_.chunks.size(), UINT32_MAX);
  std::vector<std::uint32_t> firstOfKind;
  RepeatedByteChunks repeated;
  TableOfChunks table;
  // (kind, file) pairs where the kind has a chunk place of its own.
  std::unordered_set<std::uint64_t> placed;
  for (std::uint32_t f = 0; f < m_.files.size(); ++f) {
    const ManifestFile& file = m_.files[f];
    for (std::uint64_t j = 0; j < file.chunkCount; ++j) {
      const std::uint64_t c = file.firstChunk + j;
      const std::uint64_t length = m_.ChunkLengthOf(file, j);
      const ManifestChunk& chunk = m_.chunks[c];
      const auto [it, added] = kinds.emplace(std::make_pair(length, chunk.digest),
                                             static_cast<std::uint32_t>(firstOfKind.size()));
      if (added) {
        if (repeated.ValueOf(chunk.weakKey, length, chunk.digest)) {
          it->second = UINT32_MAX;
        } else {
          // A kind's number is its position here. The table must be filled in the same order,
          // since the scan reports kinds by number.
          firstOfKind.push_back(static_cast<std::uint32_t>(c));
          table.Add(chunk.weakKey, chunk.digest, length);
        }
      }
      kindOf[c] = it->second;
      // Packs the kind into the high half and the file into the low half: kind 3 in file 5 gives
      // 0x300000005. The scan builds the same key.
      if (it->second != UINT32_MAX) placed.insert(std::uint64_t{it->second} << 32 | f);
    }
  }
  if (!table.Load()) {
    *error = "out of memory for the chunk table";
    return false;
  }
  struct Job {
    std::uint32_t file;
    std::uint64_t begin, end;
  };
  std::vector<Job> jobs;
  for (std::uint32_t f = 0; f < m_.files.size(); ++f) {
    if (m_.files[f].size == 0) continue;
    for (const auto& [begin, end] : PiecesOf(m_.files[f].size, m_.chunkLength, kScanPiece)) {
      jobs.push_back({f, begin, end});
    }
  }
  std::mutex mutex;
  std::unordered_map<std::uint64_t, std::uint64_t> firstOffset;  // (kind, file) -> offset
  std::atomic<std::uint64_t> scanned{0};
  const bool ok = RunJobs(
      jobs.size(), options_.threads,
      [&](std::size_t j, std::string* jobError) {
        const Job& job = jobs[j];
        std::vector<std::pair<std::uint64_t, std::uint64_t>> found;  // pair key, offset
        std::atomic<std::uint64_t> counted{0};
        const bool scanOk = ScanRange(
            table, PathOf(m_.files[job.file]), job.begin, job.end, m_.chunkLength,
            [&](std::uint64_t offset, std::uint64_t kind) {
              const std::uint64_t pair = kind << 32 | job.file;
              // The set is no longer changed once the jobs start, so they read it without the
              // lock.
              if (placed.count(pair) == 0) found.emplace_back(pair, offset);
            },
            &counted, jobError);
        Done(counted.load());
        if (!scanOk) return false;
        // Hits are gathered per job and merged once at its end, so the lock is not taken for each
        // hit.
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [pair, offset] : found) {
          auto [it, added] = firstOffset.emplace(pair, offset);
          // Pieces of one file finish in any order. Keeping the smallest offset makes the result
          // independent of thread timing: hits at 9000 and 400 leave 400.
          if (!added) it->second = std::min(it->second, offset);
        }
        return true;
      },
      error);
  if (!ok) return false;
  for (const auto& [pair, offset] : firstOffset) {
    m_.repeats.push_back(
        {firstOfKind[pair >> 32], static_cast<std::uint32_t>(pair & 0xFFFFFFFF), offset});
  }
  // The hash map has no fixed order. Sorting gives equal input equal output and the strict (chunk,
  // file) order that Decoder::Repeats demands.
  std::sort(m_.repeats.begin(), m_.repeats.end(),
            [](const ManifestRepeat& a, const ManifestRepeat& b) {
              return a.chunk != b.chunk ? a.chunk < b.chunk : a.file < b.file;
            });
  return true;
}

}  // namespace

// Leaves the manifest's own digest to EncodeManifest, which computes it over the encoded bytes.
bool MakeManifest(const std::filesystem::path& folder, const MakeManifestOptions& options,
                  Manifest* manifest, std::string* error) {
  return ManifestMaker(folder, options, manifest).Run(error);
}

}  // namespace ZVK::Update

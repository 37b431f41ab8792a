// MakePlan: the whole-file checks, the partial-file checks, the scan of the
// rest and the choice of a source per chunk.
#include "tools/zvk_update/update_plan.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "os/random_access_file.h"
#include "tools/zvk_update/chunk_work.h"
#include "tools/zvk_update/folder_files.h"
#include "tools/zvk_update/update_paths.h"
#include "tools/zvk_update/work_pool.h"

namespace ZVK::Update {
namespace {

// Decides for every chunk of a new version where its bytes are to come from, and renders that
// decision as text or JSON. Planner::Run lists the folders, checks files and partial files that
// may already hold the right bytes, gathers the places found by kind of chunk, scans old files for
// kinds still missing, and then picks one source per chunk. Each step narrows the work of the
// next, so their order matters. Checks and scans run as parallel jobs, while source numbers are
// given out between them on the calling thread, which keeps the plan independent of thread timing.
constexpr std::uint64_t kScanPiece = 64u << 20;
constexpr std::size_t kReadBlock = 1u << 20;

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code code;
  // equivalent sees through links but fails when a path does not exist, and the error code keeps
  // that from throwing. The names then decide, with "a/b/../c" equal to "a/c".
  return std::filesystem::equivalent(a, b, code) || a.lexically_normal() == b.lexically_normal();
}

// Where a kind of chunk was found: the lowest (source, offset) wins, so
// that a plan does not depend on the order in which the threads ran.
struct Found {
  std::uint32_t source = UINT32_MAX;
  std::uint64_t offset = 0;
  void Offer(std::uint32_t s, std::uint64_t o) {
    // An unknown place has source UINT32_MAX, so the first real offer wins. Of (2, 500), (1, 900)
    // and (1, 300), the last is kept whichever order they arrive in.
    if (s < source || (s == source && o < offset)) {
      source = s;
      offset = o;
    }
  }
  bool known() const { return source != UINT32_MAX; }
};

// Holds references to the manifest and the plan, which must both outlive it; the folders and
// options are its own copies.
class Planner {
 public:
  Planner(const std::filesystem::path& oldFolder, const std::filesystem::path& target,
          const Manifest& manifest, const PlanOptions& options, Plan* plan)
      : old_(oldFolder), target_(target), m_(manifest), options_(options), p_(*plan) {}
  bool Run(std::string* error);

 private:
  void Done(std::uint64_t bytes) {
    if (options_.done != nullptr) options_.done->fetch_add(bytes);
  }
  std::uint32_t AddSource(const std::filesystem::path& path, std::uint64_t size) {
    // Sources are only appended, so an index handed out stays right for the whole run.
    p_.sources.push_back({path, size});
    return static_cast<std::uint32_t>(p_.sources.size() - 1);
  }
  // Whether the file at `path` is exactly manifest file `f`.
  bool IsNewVersion(const std::filesystem::path& path, const ManifestFile& f, bool* same,
                    std::string* error);
  // The chunk places of the partial file of `f` that hold their chunk.
  bool CheckPartial(const std::filesystem::path& path, std::uint64_t size, const ManifestFile& f,
                    std::vector<bool>* good, std::string* error);

  const std::filesystem::path old_;
  const std::filesystem::path target_;
  const Manifest& m_;
  const PlanOptions options_;
  Plan& p_;
  // Atomic because the check jobs add to it from several threads at once.
  std::atomic<std::uint64_t> checked_{0};
};

// A false return means the file could not be read; a file that merely differs returns true with
// *same false. Run calls this only for files listed with the new size.
bool Planner::IsNewVersion(const std::filesystem::path& path, const ManifestFile& f, bool* same,
                           std::string* error) {
  *same = false;
  Os::RandomAccessFile in;
  if (!in.Open(ToUtf8(path), Os::RandomAccessFile::Mode::kRead, error)) return false;
  const std::uint32_t n = m_.chunkLength;
  // The buffer holds a whole number of chunks, so each read starts at a chunk's beginning. With
  // chunks of 300,000 bytes it is 900,000 long; when a chunk is larger than kReadBlock the
  // division gives 0 and one chunk is taken instead. A smaller file needs only its own size, and
  // an empty one still gets 1 byte.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(
      std::max<std::uint64_t>(f.size, 1), std::max<std::uint64_t>(n, kReadBlock / n * n))));
  // One pass: the weak keys of every chunk place (a changed file most
  // often fails one, and is then read no further) and the file's SHA-256.
  Sha256Stream stream;
  for (std::uint64_t at = 0, chunk = f.firstChunk; at < f.size;) {
    std::size_t got = 0;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), f.size - at));
    if (!in.ReadAt(at, buffer.data(), want, &got, error)) return false;
    checked_ += got;
    Done(got);
    // A short read means the file shrank after it was listed: it is then not the new version,
    // which is no error.
    if (got != want) return true;
    for (std::size_t offset = 0; offset < got; offset += n, ++chunk) {
      const std::size_t length = std::min<std::size_t>(n, got - offset);
      if (WeakKey(buffer.data() + offset, length) != m_.chunks[chunk].weakKey) return true;
    }
    // Matching weak keys are not proof, so the bytes also go into the SHA-256 that gives the final
    // answer. An empty file skips the loop and is judged by the digest of no bytes.
    stream.Add(buffer.data(), got);
    at += got;
  }
  *same = stream.Finish() == f.digest;
  return true;
}

bool Planner::CheckPartial(const std::filesystem::path& path, std::uint64_t size,
                           const ManifestFile& f, std::vector<bool>* good, std::string* error) {
  // Every place starts as not held, so the breaks below leave the rest of the file marked as
  // missing.
  good->assign(static_cast<std::size_t>(f.chunkCount), false);
  Os::RandomAccessFile in;
  if (!in.Open(ToUtf8(path), Os::RandomAccessFile::Mode::kRead, error)) return false;
  std::vector<std::uint8_t> buffer(m_.chunkLength);
  for (std::uint64_t j = 0; j < f.chunkCount; ++j) {
    const std::uint64_t at = j * m_.chunkLength;
    const std::uint64_t length = m_.ChunkLengthOf(f, j);
    // A chunk must lie wholly inside the partial file. With chunks of 65,536 and a new size of
    // 150,000, a partial file of 140,000 bytes can hold the first two chunks, but the third ends
    // at 150,000 and is not tried.
    if (at + length > size) break;
    std::size_t got = 0;
    if (!in.ReadAt(at, buffer.data(), static_cast<std::size_t>(length), &got, error)) return false;
    checked_ += got;
    Done(got);
    if (got != length) break;
    const ManifestChunk& chunk = m_.chunks[f.firstChunk + j];
    // A hole of zeros or a torn write fails the key, most often; the
    // digest decides.
    (*good)[j] = WeakKey(buffer.data(), got) == chunk.weakKey &&
                 Sha256Of(buffer.data(), got) == chunk.digest;
  }
  return true;
}

bool Planner::Run(std::string* error) {
  // Clears whatever the caller's plan held, since the steps below append to its lists.
  p_ = Plan{};
  const bool inPlace = SameFolder(old_, target_);
  FolderListing oldListing, targetListing;
  if (!ListFolder(old_, &oldListing, error)) return false;
  if (inPlace) {
    targetListing = oldListing;
  } else {
    std::error_code code;
    // symlink_status does not follow a link, so a dangling one still counts as existing and goes
    // to ListFolder. A target that is missing leaves the listing empty, and nothing is then taken
    // as in place.
    if (std::filesystem::exists(std::filesystem::symlink_status(target_, code)) &&
        !ListFolder(target_, &targetListing, error)) {
      return false;
    }
  }
  std::map<std::string, std::uint64_t> oldFiles, targetFiles, partials;
  for (const FolderFile& file : oldListing.files) {
    // Partial files are kept out of the old files, so they are neither scanned nor listed as
    // removals.
    if (!EndsWith(file.path, kPartSuffix)) oldFiles.emplace(file.path, file.size);
  }
  for (const FolderFile& file : targetListing.files) {
    if (EndsWith(file.path, kPartSuffix)) {
      // Keyed by the final name, so that a partial file is found through the manifest path it
      // belongs to.
      partials.emplace(file.path.substr(0, file.path.size() - std::strlen(kPartSuffix)), file.size);
    } else {
      targetFiles.emplace(file.path, file.size);
    }
  }
  const std::size_t count = m_.files.size();
  p_.files.resize(count);
  std::map<std::string, std::size_t> manifestIndex;
  for (std::size_t i = 0; i < count; ++i) manifestIndex.emplace(m_.files[i].path, i);

  // 1. The whole-file checks and the partial files, on every core.
  struct Check {
    std::size_t file;
    std::filesystem::path path;
    std::uint64_t size;
    bool partial;  // a partial file, or a file at the path (target or old)
    bool inTarget;
    bool same = false;
    std::vector<bool> good;
  };
  std::vector<Check> checks;
  for (std::size_t i = 0; i < count; ++i) {
    const ManifestFile& f = m_.files[i];
    p_.files[i].existedBefore = oldFiles.count(f.path) != 0;
    // Only a file of exactly the new size can be the new version, so others are not opened here.
    // The old folder is tried only when the target has no such file, and not when both are the
    // same folder.
    if (auto it = targetFiles.find(f.path); it != targetFiles.end() && it->second == f.size) {
      checks.push_back({i, Under(target_, f.path), f.size, false, true});
    } else if (auto old = oldFiles.find(f.path);
               !inPlace && old != oldFiles.end() && old->second == f.size) {
      checks.push_back({i, Under(old_, f.path), f.size, false, false});
    }
    // This check is in addition to the one above, so one manifest file may have two entries in
    // `checks`.
    if (auto it = partials.find(f.path); it != partials.end()) {
      std::filesystem::path part = Under(target_, f.path);
      part += kPartSuffix;
      checks.push_back({i, part, it->second, true, true});
      p_.files[i].partialExists = true;
    }
  }
  // Each job writes only to its own Check, and the vector does not grow while they run, so the
  // results need no lock.
  if (!RunJobs(
          checks.size(), options_.threads,
          [&](std::size_t k, std::string* jobError) {
            Check& c = checks[k];
            const ManifestFile& f = m_.files[c.file];
            return c.partial ? CheckPartial(c.path, c.size, f, &c.good, jobError)
                             : IsNewVersion(c.path, f, &c.same, jobError);
          },
          error)) {
    return false;
  }

  // 2. What is known now: kinds of chunks and where they are.
  std::unordered_map<std::pair<std::uint64_t, Digest>, std::uint32_t, ChunkKindHash> kinds;
  std::vector<std::uint32_t> kindOf(m_.chunks.size());
  // The digests are pointed to, not copied, so the manifest's chunks must stay where they are
  // during the run.
  std::vector<std::pair<std::uint64_t, const Digest*>> kindKeys;  // length, digest
  std::vector<std::uint64_t> kindWeakKey;
  for (const ManifestFile& f : m_.files) {
    for (std::uint64_t j = 0; j < f.chunkCount; ++j) {
      const std::uint64_t c = f.firstChunk + j;
      const std::uint64_t length = m_.ChunkLengthOf(f, j);
      // The current size is the next free number. If the kind is known already, emplace changes
      // nothing and it->second is the earlier number.
      const auto [it, added] = kinds.emplace(std::make_pair(length, m_.chunks[c].digest),
                                             static_cast<std::uint32_t>(kindKeys.size()));
      if (added) {
        kindKeys.emplace_back(length, &m_.chunks[c].digest);
        kindWeakKey.push_back(m_.chunks[c].weakKey);
      }
      kindOf[c] = it->second;
    }
  }
  std::vector<Found> found(kindKeys.size());
  std::vector<bool> whole(count, false);  // the file at the path is the new version
  std::vector<std::uint32_t> wholeSource(count, UINT32_MAX);
  std::vector<std::vector<bool>> partialGood(count);
  std::vector<std::uint32_t> partialSource(count, UINT32_MAX);
  std::vector<bool> checkedSame(count, false);  // old files that are new: not scanned
  // Results are taken in the order of `checks`, not in the order the jobs ended, so the source
  // numbers are the same on each run.
  for (Check& c : checks) {
    const ManifestFile& f = m_.files[c.file];
    if (c.partial) {
      partialSource[c.file] = AddSource(c.path, c.size);
      partialGood[c.file] = std::move(c.good);
      for (std::uint64_t j = 0; j < f.chunkCount; ++j) {
        if (partialGood[c.file][j]) {
          // The file as a whole is unfinished, but a good chunk in it can also be copied to other
          // places that need the same bytes.
          found[kindOf[f.firstChunk + j]].Offer(partialSource[c.file], j * m_.chunkLength);
        }
      }
      continue;
    }
    if (!c.same) continue;
    whole[c.file] = true;
    // A match found only in the old folder still has to be written to the target; it serves below
    // as a source for all of its chunks.
    if (c.inTarget) p_.files[c.file].state = FilePlan::State::kInPlace;
    // Marks only files of the old folder. A match in a separate target says nothing about the old
    // file of that name, which may still have to be scanned.
    if (!c.inTarget || inPlace) checkedSame[c.file] = true;
    wholeSource[c.file] = AddSource(c.path, c.size);
    for (std::uint64_t j = 0; j < f.chunkCount; ++j) {
      found[kindOf[f.firstChunk + j]].Offer(wholeSource[c.file], j * m_.chunkLength);
    }
  }
  for (const ManifestRepeat& repeat : m_.repeats) {
    // A repeat's offset holds only in a file that is byte for byte the new version, so repeats in
    // other files are passed over.
    if (wholeSource[repeat.file] != UINT32_MAX) {
      found[kindOf[repeat.chunk]].Offer(wholeSource[repeat.file], repeat.offset);
    }
  }
  RepeatedByteChunks repeated;
  // -1 stands for no fill, because 0 is itself a byte value that a chunk may repeat.
  std::vector<int> fillOf(kindKeys.size(), -1);
  for (std::size_t k = 0; k < kindKeys.size(); ++k) {
    if (const auto value =
            repeated.ValueOf(kindWeakKey[k], kindKeys[k].first, *kindKeys[k].second)) {
      fillOf[k] = *value;
    }
  }

  // 3. The every-chunk scan of the other old files for the kinds still
  // missing.
  TableOfChunks table;
  std::vector<std::uint32_t> kindOfEntry;
  for (std::size_t k = 0; k < kindKeys.size(); ++k) {
    // Kinds that have a place or a fill value stay out of the table. If only kinds 1 and 3 are
    // missing, kindOfEntry is {1, 3}, and a hit on entry 1 means kind 3; this relies on both being
    // appended together.
    if (found[k].known() || fillOf[k] >= 0) continue;
    table.Add(kindWeakKey[k], *kindKeys[k].second, kindKeys[k].first);
    kindOfEntry.push_back(static_cast<std::uint32_t>(k));
  }
  // With nothing missing, no old file is read by a scan.
  if (table.size() > 0) {
    if (!table.Load()) {
      *error = "out of memory for the chunk table";
      return false;
    }
    struct Job {
      std::uint32_t source;
      std::uint64_t begin, end;
    };
    std::vector<Job> jobs;
    // The map is sorted by path, which fixes the source numbers and with them the winner among
    // equal chunks.
    for (const auto& [path, size] : oldFiles) {
      if (size == 0) continue;
      if (auto it = manifestIndex.find(path);
          it != manifestIndex.end() && checkedSame[it->second]) {
        continue;  // already the new version: every chunk of it is known
      }
      // All sources are added before the jobs start, because the jobs read p_.sources without a
      // lock and growth could move its elements.
      const std::uint32_t source = AddSource(Under(old_, path), size);
      // Cutting a file into pieces lets several threads work on one large file.
      for (const auto& [begin, end] : PiecesOf(size, m_.chunkLength, kScanPiece)) {
        jobs.push_back({source, begin, end});
      }
    }
    std::mutex mutex;
    std::atomic<std::uint64_t> scanned{0};
    const bool ok = RunJobs(
        jobs.size(), options_.threads,
        [&](std::size_t j, std::string* jobError) {
          const Job& job = jobs[j];
          std::unordered_map<std::uint32_t, std::uint64_t> local;  // kind -> first offset
          std::atomic<std::uint64_t> counted{0};
          const bool scanOk = ScanRange(
              table, ToUtf8(p_.sources[job.source].path), job.begin, job.end, m_.chunkLength,
              [&](std::uint64_t offset, std::uint64_t entry) {
                // emplace keeps the first offset reported for a kind and ignores later ones, so a
                // chunk that occurs often costs one entry.
                local.emplace(kindOfEntry[entry], offset);
              },
              &counted, jobError);
          // What was read is counted before the result is looked at, so a failed scan still shows
          // in the progress.
          scanned += counted.load();
          Done(counted.load());
          if (!scanOk) return false;
          // Hits are gathered per job and merged once, so the lock is not taken for every hit.
          // Offer makes the order of the merges irrelevant.
          std::lock_guard<std::mutex> lock(mutex);
          for (const auto& [kind, offset] : local) found[kind].Offer(job.source, offset);
          return true;
        },
        error);
    if (!ok) return false;
    p_.bytesScanned = scanned.load();
  }
  p_.bytesChecked = checked_.load();

  // 4. A source for every chunk of every file to write.
  for (std::size_t i = 0; i < count; ++i) {
    const ManifestFile& f = m_.files[i];
    FilePlan& plan = p_.files[i];
    plan.chunks.resize(static_cast<std::size_t>(f.chunkCount));
    for (std::uint64_t j = 0; j < f.chunkCount; ++j) {
      ChunkSource& source = plan.chunks[j];
      // The true length keeps the sums exact: if only the last chunk of a 150,000-byte file is
      // missing, with chunks of 65,536, bytesFetch grows by 18,928 and bytesLocal by 131,072.
      const std::uint64_t length = m_.ChunkLengthOf(f, j);
      const std::uint32_t kind = kindOf[f.firstChunk + j];
      // The first case that fits wins, from least work to most: bytes already in their place, then
      // a repeated byte that needs no reading, then a copy from a local file, and a fetch only
      // when all of these fail.
      if (plan.state == FilePlan::State::kInPlace) {
        source.kind = ChunkSource::Kind::kInPlace;
      } else if (!partialGood[i].empty() && partialGood[i][j]) {
        source.kind = ChunkSource::Kind::kPartial;
      } else if (fillOf[kind] >= 0) {
        source.kind = ChunkSource::Kind::kFill;
        source.fill = static_cast<std::uint8_t>(fillOf[kind]);
      } else if (found[kind].known()) {
        source.kind = ChunkSource::Kind::kCopy;
        source.source = found[kind].source;
        source.offset = found[kind].offset;
      } else {
        source.kind = ChunkSource::Kind::kFetch;
      }
      (source.kind == ChunkSource::Kind::kFetch ? plan.bytesFetch : plan.bytesLocal) += length;
    }
  }
  // Removals are listed only when the update happens in the old folder itself; with a separate
  // target the old folder's files are not listed.
  if (inPlace) {
    for (const auto& [path, size] : oldFiles) {
      if (manifestIndex.count(path) == 0) p_.removals.push_back(path);
    }
  }
  for (const auto& [path, size] : partials) {
    // These belong to no file of the manifest. The suffix cut off above is put back, so the list
    // holds the names as they are on disk.
    if (manifestIndex.count(path) == 0) p_.strayPartials.push_back(path + kPartSuffix);
  }
  return true;
}

// existedBefore refers to the old folder, so a file that stands only in a separate target with
// other contents is reported as "new".
const char* StateOf(const Plan& plan, std::size_t i) {
  const FilePlan& file = plan.files[i];
  if (file.state == FilePlan::State::kInPlace) return "unchanged";
  return file.existedBefore ? "changed" : "new";
}

}  // namespace

std::uint64_t Plan::bytesLocal() const {
  std::uint64_t total = 0;
  for (const FilePlan& file : files) total += file.bytesLocal;
  return total;
}

std::uint64_t Plan::bytesFetch() const {
  std::uint64_t total = 0;
  for (const FilePlan& file : files) total += file.bytesFetch;
  return total;
}

bool MakePlan(const std::filesystem::path& oldFolder, const std::filesystem::path& target,
              const Manifest& manifest, const PlanOptions& options, Plan* plan,
              std::string* error) {
  // The file system calls in Planner that take no error code report failure by throwing; here that
  // becomes the same false and message as other failures. Other exceptions pass through.
  try {
    return Planner(oldFolder, target, manifest, options, plan).Run(error);
  } catch (const std::filesystem::filesystem_error& e) {
    *error = e.what();
    return false;
  }
}

std::uint64_t PlanWorkEstimate(const std::filesystem::path& oldFolder, const Manifest& manifest) {
  FolderListing listing;
  std::string ignored;
  // A failed listing is ignored, and the total then covers only what the listing holds.
  ListFolder(oldFolder, &listing, &ignored);
  std::map<std::string, std::uint64_t> sizes;
  for (const ManifestFile& file : manifest.files) sizes.emplace(file.path, file.size);
  std::uint64_t total = 0;
  for (const FolderFile& file : listing.files) {
    total += file.size;
    // A file of the new size is read by its check, and again by the scan
    // when it is not the new version.
    if (auto it = sizes.find(file.path); it != sizes.end() && it->second == file.size) {
      // With 10 MB in files of unchanged size and 5 MB in others, the estimate is 25 MB. It
      // assumes the second reading, so the real work is less when those files prove to be the new
      // version.
      total += file.size;
    }
  }
  return total;
}

std::string PlanText(const Manifest& manifest, const Plan& plan) {
  std::string text;
  char line[512];
  std::snprintf(line, sizeof line, "%-9s %14s %14s %14s  %s\n", "state", "size", "found",
                "to fetch", "file");
  text += line;
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const FilePlan& file = plan.files[i];
    std::snprintf(line, sizeof line, "%-9s %14" PRIu64 " %14" PRIu64 " %14" PRIu64 "  ",
                  StateOf(plan, i), manifest.files[i].size, file.bytesLocal, file.bytesFetch);
    // The path is appended outside `line`, so a long one is not cut by the buffer's 512 bytes.
    text += line + manifest.files[i].path + "\n";
  }
  for (const std::string& removed : plan.removals) {
    std::snprintf(line, sizeof line, "%-9s %14s %14s %14s  ", "removed", "", "", "");
    text += line + removed + "\n";
  }
  const std::uint64_t total = manifest.totalBytes();
  // The share is 0 for a version without bytes, which avoids a division by zero; 18,928 of 150,000
  // bytes shows as 12.6 %.
  std::snprintf(line, sizeof line,
                "files: %zu (%zu to write, %zu removed)\nnew version: %" PRIu64
                " bytes\nfound locally: %" PRIu64 " bytes\nto fetch: %" PRIu64 " bytes (%.1f %%)\n",
                manifest.files.size(),
                static_cast<std::size_t>(std::count_if(
                    plan.files.begin(), plan.files.end(),
                    [](const FilePlan& f) { return f.state == FilePlan::State::kWrite; })),
                plan.removals.size(), total, plan.bytesLocal(), plan.bytesFetch(),
                total == 0
                    ? 0.0
                    : 100.0 * static_cast<double>(plan.bytesFetch()) / static_cast<double>(total));
  text += line;
  return text;
}

std::string PlanJson(const Manifest& manifest, const Plan& plan) {
  // The ordered form keeps keys as they are written here, where plain nlohmann::json would sort
  // them.
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    files.push_back({{"path", manifest.files[i].path},
                     {"state", StateOf(plan, i)},
                     {"size", manifest.files[i].size},
                     {"found", plan.files[i].bytesLocal},
                     {"fetch", plan.files[i].bytesFetch}});
  }
  const nlohmann::ordered_json json = {{"manifest_sha256", HexOf(manifest.digest)},
                                       {"files", std::move(files)},
                                       {"removed", plan.removals},
                                       {"total",
                                        {{"size", manifest.totalBytes()},
                                         {"found", plan.bytesLocal()},
                                         {"fetch", plan.bytesFetch()},
                                         {"scanned", plan.bytesScanned},
                                         {"checked", plan.bytesChecked}}}};
  // Removed names come from the folder and not from the manifest, so they may hold bytes that are
  // not UTF-8. The replace handler substitutes those, where the default one would throw.
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace ZVK::Update

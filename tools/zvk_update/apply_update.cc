// ApplyUpdate: the partial files, the local copies beside the fetches, the
// read-back checks, the renames and the removals, in that order.
#include "tools/zvk_update/apply_update.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "os/random_access_file.h"
#include "tools/zvk_update/update_paths.h"
#include "tools/zvk_update/work_pool.h"

namespace ZVK::Update {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCopyJob = 64u << 20;
constexpr std::size_t kBlock = 4u << 20;

// A piece of local work in one new file: copy `length` bytes from a source
// at `from` to `to`, or fill them with `fill`.
struct LocalRun {
  std::size_t file;
  bool isFill;
  std::uint8_t fill;
  std::uint32_t source;
  std::uint64_t from;
  std::uint64_t to;
  std::uint64_t length;
};

// A range to fetch: chunks [firstChunk, firstChunk + chunks) of a file.
struct FetchRun {
  std::size_t file;
  std::uint64_t firstChunk;
  std::uint64_t chunks;
};

class Applier {
 public:
  Applier(const fs::path& target, const Manifest& manifest, const Plan& plan, ByteSource& source,
          const ApplyOptions& options, ApplyReport* report)
      : target_(target),
        m_(manifest),
        p_(plan),
        source_(source),
        options_(options),
        report_(*report) {}
  bool Run(ApplyFailure* failure, std::string* error);

 private:
  fs::path FinalOf(std::size_t i) const { return Under(target_, m_.files[i].path); }
  fs::path PartOf(std::size_t i) const {
    fs::path part = FinalOf(i);
    part += kPartSuffix;
    return part;
  }
  bool Prepare(std::string* error);
  bool CheckWay(std::size_t i, std::string* error) const;
  bool RunLocal(const LocalRun& run, std::string* error);
  bool Fetch(const std::vector<FetchRun>& runs, std::string* error);
  // Whether file i's partial file is its new version; *bad gets the chunks
  // that are not right when it is not (and `listBad` is set).
  bool Verify(std::size_t i, bool listBad, bool* good, std::vector<std::uint64_t>* bad,
              std::string* error);
  bool Rename(std::string* error);
  bool Remove(std::string* error);
  void AddLocal(std::uint64_t bytes) {
    if (options_.localDone != nullptr) options_.localDone->fetch_add(bytes);
  }

  const fs::path target_;
  const Manifest& m_;
  const Plan& p_;
  ByteSource& source_;
  const ApplyOptions options_;
  ApplyReport& report_;
  std::vector<std::size_t> toWrite_;
  std::mutex writeMutex_;
  std::string writeError_;  // the first failure to write a fetched range
};

// Whether `path` lies below `root` (not `root` itself).
bool IsInside(const fs::path& root, const fs::path& path) {
  const fs::path relative = path.lexically_relative(root);
  return !relative.empty() && relative.native() != "." && *relative.begin() != "..";
}

// The file system entry at `path`, not following a link.
fs::file_status StatusOf(const fs::path& path) {
  std::error_code code;
  return fs::symlink_status(path, code);
}

bool Applier::CheckWay(std::size_t i, std::string* error) const {
  // Each folder between the target and the file must be a real folder (or
  // not exist yet); the file itself a regular file, a link (replaced, never
  // followed) or nothing.
  const std::string& path = m_.files[i].path;
  fs::path at = target_;
  std::size_t start = 0;
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', start)) {
    at /= FromUtf8(path.substr(start, slash - start));
    start = slash + 1;
    const fs::file_status status = StatusOf(at);
    if (!fs::exists(status)) return true;
    if (fs::is_symlink(status)) {
      *error = "'" + ToUtf8(at) + "' is a symbolic link; refusing to write through it";
      return false;
    }
    if (!fs::is_directory(status)) {
      *error = "'" + ToUtf8(at) + "' is a file where the new version has the folder of '" + path +
               "'; move it away and run again";
      return false;
    }
  }
  const fs::file_status status = StatusOf(FinalOf(i));
  if (fs::is_directory(status)) {
    *error = "'" + ToUtf8(FinalOf(i)) +
             "' is a folder where the new version has a file; move it "
             "away and run again";
    return false;
  }
  const fs::file_status part = StatusOf(PartOf(i));
  if (fs::exists(part) && !fs::is_regular_file(part)) {
    *error = "'" + ToUtf8(PartOf(i)) + "' is not a regular file";
    return false;
  }
  return true;
}

bool Applier::Prepare(std::string* error) {
  for (std::size_t i = 0; i < m_.files.size(); ++i) {
    if (p_.files[i].state == FilePlan::State::kWrite) toWrite_.push_back(i);
  }
  for (const std::size_t i : toWrite_) {
    if (!CheckWay(i, error)) return false;
    std::error_code code;
    fs::create_directories(FinalOf(i).parent_path(), code);
    if (code) {
      *error =
          "cannot make the folder '" + ToUtf8(FinalOf(i).parent_path()) + "': " + code.message();
      return false;
    }
    if (!CheckWay(i, error)) return false;  // nothing changed the way meanwhile
    Os::RandomAccessFile part;
    if (!part.Open(ToUtf8(PartOf(i)), Os::RandomAccessFile::Mode::kReadWrite, error)) return false;
    // A partial file that the plan did not check holds nothing to keep.
    if (!p_.files[i].partialExists && !part.Resize(0, error)) return false;
    if (!part.Resize(m_.files[i].size, error)) return false;
  }
  return true;
}

bool Applier::RunLocal(const LocalRun& run, std::string* error) {
  Os::RandomAccessFile part;
  if (!part.Open(ToUtf8(PartOf(run.file)), Os::RandomAccessFile::Mode::kReadWrite, error)) {
    return false;
  }
  if (run.isFill) {
    const std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(run.length, kBlock)), run.fill);
    for (std::uint64_t done = 0; done < run.length;) {
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), run.length - done));
      if (!part.WriteAt(run.to + done, buffer.data(), take, error)) return false;
      done += take;
      AddLocal(take);
    }
    return true;
  }
  Os::RandomAccessFile in;
  const SourceFile& source = p_.sources[run.source];
  if (!in.Open(ToUtf8(source.path), Os::RandomAccessFile::Mode::kRead, error)) return false;
  // In pieces, so that the progress moves.
  for (std::uint64_t done = 0; done < run.length;) {
    const std::uint64_t take = std::min<std::uint64_t>(kBlock, run.length - done);
    if (!part.CopyFrom(in, run.from + done, run.to + done, take, error)) {
      *error += " (it changed since the update was planned)";
      return false;
    }
    done += take;
    AddLocal(take);
  }
  return true;
}

bool Applier::Fetch(const std::vector<FetchRun>& runs, std::string* error) {
  if (runs.empty()) return true;
  std::vector<ByteRange> ranges;
  for (const FetchRun& run : runs) {
    const ManifestFile& f = m_.files[run.file];
    const std::uint64_t offset = run.firstChunk * m_.chunkLength;
    std::uint64_t length = 0;
    for (std::uint64_t j = 0; j < run.chunks; ++j)
      length += m_.ChunkLengthOf(f, run.firstChunk + j);
    ranges.push_back({f.path, offset, length, f.size});
    report_.bytesFetched += length;
  }
  const auto arrived = [&](std::size_t r, const std::uint8_t* data) {
    const FetchRun& run = runs[r];
    const ManifestFile& f = m_.files[run.file];
    std::uint64_t at = 0;
    for (std::uint64_t j = 0; j < run.chunks; ++j) {
      const std::uint64_t length = m_.ChunkLengthOf(f, run.firstChunk + j);
      if (Sha256Of(data + at, static_cast<std::size_t>(length)) !=
          m_.chunks[f.firstChunk + run.firstChunk + j].digest) {
        return false;  // fetched again
      }
      at += length;
    }
    std::string writeError;
    Os::RandomAccessFile part;
    if (!part.Open(ToUtf8(PartOf(run.file)), Os::RandomAccessFile::Mode::kReadWrite, &writeError) ||
        !part.WriteAt(ranges[r].offset, data, static_cast<std::size_t>(at), &writeError)) {
      std::lock_guard<std::mutex> lock(writeMutex_);
      if (writeError_.empty()) writeError_ = writeError;
    }
    return true;
  };
  return source_.Fetch(ranges, arrived, error);
}

bool Applier::Verify(std::size_t i, bool listBad, bool* good, std::vector<std::uint64_t>* bad,
                     std::string* error) {
  const ManifestFile& f = m_.files[i];
  Os::RandomAccessFile part;
  if (!part.Open(ToUtf8(PartOf(i)), Os::RandomAccessFile::Mode::kReadWrite, error) ||
      !part.FlushToDisk(error)) {
    return false;
  }
  std::uint64_t size = 0;
  if (!part.Size(&size, error)) return false;
  const std::uint32_t n = m_.chunkLength;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max<std::uint64_t>(
      n, std::min<std::uint64_t>(kBlock / n * n, std::max<std::uint64_t>(f.size, 1)))));
  Sha256Stream stream;
  std::uint64_t chunk = 0;
  for (std::uint64_t at = 0; at < f.size;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), f.size - at));
    std::size_t got = 0;
    if (!part.ReadAt(at, buffer.data(), want, &got, error)) return false;
    if (got != want) break;
    stream.Add(buffer.data(), got);
    if (listBad) {
      for (std::size_t offset = 0; offset < got; offset += n, ++chunk) {
        const std::size_t length = std::min<std::size_t>(n, got - offset);
        if (Sha256Of(buffer.data() + offset, length) != m_.chunks[f.firstChunk + chunk].digest) {
          bad->push_back(chunk);
        }
      }
    }
    at += got;
    if (options_.verifyDone != nullptr) options_.verifyDone->fetch_add(got);
  }
  *good = size == f.size && stream.Finish() == f.digest;
  return true;
}

bool Applier::Rename(std::string* error) {
  std::set<fs::path> folders;
  for (const std::size_t i : toWrite_) {
    std::error_code code;
    fs::rename(PartOf(i), FinalOf(i), code);
    if (code) {
      *error = "cannot rename '" + ToUtf8(PartOf(i)) + "' to '" + ToUtf8(FinalOf(i)) +
               "': " + code.message();
      return false;
    }
    folders.insert(FinalOf(i).parent_path());
    ++report_.filesWritten;
  }
  for (const fs::path& folder : folders) {
    if (!Os::FlushFolderToDisk(ToUtf8(folder), error)) return false;
  }
  return true;
}

bool Applier::Remove(std::string* error) {
  std::set<fs::path> folders;
  const auto removeFile = [&](const std::string& relative, bool count) {
    const fs::path path = Under(target_, relative);
    // Only what the plan saw as a regular file, never through a link.
    if (!fs::is_regular_file(StatusOf(path))) return true;
    for (fs::path up = path.parent_path(); IsInside(target_, up); up = up.parent_path()) {
      if (fs::is_symlink(StatusOf(up))) return true;
    }
    std::error_code code;
    fs::remove(path, code);
    if (code) {
      *error = "cannot remove '" + ToUtf8(path) + "': " + code.message();
      return false;
    }
    if (count) ++report_.filesRemoved;
    folders.insert(path.parent_path());
    return true;
  };
  if (options_.removeDeleted) {
    for (const std::string& relative : p_.removals) {
      if (!removeFile(relative, true)) return false;
    }
  }
  for (const std::string& relative : p_.strayPartials) {
    if (!removeFile(relative, false)) return false;
  }
  // Folders that the removals left empty, deepest first, never the target.
  std::set<fs::path, std::greater<fs::path>> emptied;
  for (const fs::path& folder : folders) {
    for (fs::path up = folder; IsInside(target_, up); up = up.parent_path()) emptied.insert(up);
  }
  for (const fs::path& folder : emptied) {
    std::error_code code;
    if (fs::is_directory(StatusOf(folder)) && fs::is_empty(folder, code)) fs::remove(folder, code);
  }
  // Flushing is best effort here: a folder may be gone, and the update is
  // whole already.
  std::string ignored;
  for (const fs::path& folder : folders) {
    if (fs::is_directory(StatusOf(folder))) Os::FlushFolderToDisk(ToUtf8(folder), &ignored);
  }
  Os::FlushFolderToDisk(ToUtf8(target_), &ignored);
  return true;
}

bool Applier::Run(ApplyFailure* failure, std::string* error) {
  *failure = ApplyFailure::kTarget;
  std::error_code code;
  fs::create_directories(target_, code);
  if (!fs::is_directory(StatusOf(target_))) {
    *error = "cannot make the target folder '" + ToUtf8(target_) + "'";
    return false;
  }
  if (!Prepare(error)) return false;

  // The work: local runs (neighbouring chunks from one source merged) and
  // fetch runs (neighbouring chunks merged up to the longest range).
  std::vector<LocalRun> local;
  std::vector<FetchRun> fetches;
  for (const std::size_t i : toWrite_) {
    const ManifestFile& f = m_.files[i];
    const FilePlan& plan = p_.files[i];
    for (std::uint64_t j = 0; j < f.chunkCount; ++j) {
      const ChunkSource& c = plan.chunks[j];
      const std::uint64_t length = m_.ChunkLengthOf(f, j);
      const std::uint64_t to = j * m_.chunkLength;
      if (c.kind == ChunkSource::Kind::kCopy || c.kind == ChunkSource::Kind::kFill) {
        const bool isFill = c.kind == ChunkSource::Kind::kFill;
        if (!local.empty()) {
          LocalRun& last = local.back();
          if (last.file == i && last.isFill == isFill && last.to + last.length == to &&
              last.length + length <= kCopyJob &&
              (isFill ? last.fill == c.fill
                      : last.source == c.source && last.from + last.length == c.offset)) {
            last.length += length;
            continue;
          }
        }
        local.push_back({i, isFill, c.fill, c.source, c.offset, to, length});
        isFill ? report_.bytesFilled += length : report_.bytesCopied += length;
      } else if (c.kind == ChunkSource::Kind::kFetch) {
        if (!fetches.empty()) {
          FetchRun& last = fetches.back();
          if (last.file == i && last.firstChunk + last.chunks == j &&
              (last.chunks + 1) * m_.chunkLength <=
                  std::max<std::uint64_t>(options_.maxRangeBytes, m_.chunkLength)) {
            ++last.chunks;
            continue;
          }
        }
        fetches.push_back({i, j, 1});
      }
    }
  }
  // Copies and fills on the pool while the fetches run beside them.
  std::string fetchError;
  bool fetchOk = true;
  std::thread fetcher([&] { fetchOk = Fetch(fetches, &fetchError); });
  // One job per file, its runs in order: writers of one file would only
  // wait for each other on the file's lock (and spin there).
  std::vector<std::pair<std::size_t, std::size_t>> perFile;  // runs [first, end)
  for (std::size_t k = 0; k < local.size(); ++k) {
    if (perFile.empty() || local[perFile.back().first].file != local[k].file) {
      perFile.emplace_back(k, k);
    }
    perFile.back().second = k + 1;
  }
  // The files with the most to copy first, so that none starts last.
  std::vector<std::uint64_t> bytesOf(perFile.size(), 0);
  for (std::size_t j = 0; j < perFile.size(); ++j) {
    for (std::size_t k = perFile[j].first; k < perFile[j].second; ++k)
      bytesOf[j] += local[k].length;
  }
  std::vector<std::size_t> order(perFile.size());
  for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return bytesOf[a] > bytesOf[b]; });
  const bool localOk = RunJobs(
      order.size(), options_.threads,
      [&](std::size_t j, std::string* jobError) {
        for (std::size_t k = perFile[order[j]].first; k < perFile[order[j]].second; ++k) {
          if (!RunLocal(local[k], jobError)) return false;
        }
        return true;
      },
      error);
  fetcher.join();
  if (!localOk) return false;
  if (!fetchOk) {
    *failure = ApplyFailure::kSource;
    *error = fetchError;
    return false;
  }
  if (!writeError_.empty()) {
    *error = writeError_;
    return false;
  }

  // Every file read back whole; a file that fails gets its bad chunks
  // fetched again, once.
  std::vector<std::vector<std::uint64_t>> bad(toWrite_.size());
  std::vector<char> good(toWrite_.size(), 0);
  if (!RunJobs(
          toWrite_.size(), options_.threads,
          [&](std::size_t k, std::string* jobError) {
            bool ok = false;
            if (!Verify(toWrite_[k], false, &ok, nullptr, jobError)) return false;
            good[k] = ok ? 1 : 0;
            if (!ok && !Verify(toWrite_[k], true, &ok, &bad[k], jobError)) return false;
            return true;
          },
          error)) {
    return false;
  }
  std::vector<FetchRun> again;
  for (std::size_t k = 0; k < toWrite_.size(); ++k) {
    for (const std::uint64_t j : bad[k]) again.push_back({toWrite_[k], j, 1});
  }
  if (!again.empty()) {
    if (!Fetch(again, error)) {
      *failure = ApplyFailure::kSource;
      return false;
    }
    if (!writeError_.empty()) {
      *error = writeError_;
      return false;
    }
  }
  for (std::size_t k = 0; k < toWrite_.size(); ++k) {
    if (good[k]) continue;
    bool ok = false;
    if (!Verify(toWrite_[k], false, &ok, nullptr, error)) return false;
    if (!ok) {
      *failure = ApplyFailure::kSource;
      *error = "'" + m_.files[toWrite_[k]].path +
               "' does not come out as the manifest says (its SHA-256 differs although every "
               "chunk was checked): the manifest and the source disagree";
      return false;
    }
  }

  if (!Rename(error)) return false;
  if (!Remove(error)) return false;
  *failure = ApplyFailure::kNone;
  return true;
}

}  // namespace

bool ApplyUpdate(const fs::path& target, const Manifest& manifest, const Plan& plan,
                 ByteSource& source, const ApplyOptions& options, ApplyReport* report,
                 ApplyFailure* failure, std::string* error) {
  try {
    return Applier(target, manifest, plan, source, options, report).Run(failure, error);
  } catch (const std::exception& e) {
    *failure = ApplyFailure::kTarget;
    *error = e.what();
    return false;
  }
}

}  // namespace ZVK::Update

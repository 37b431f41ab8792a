// ApplyUpdate: the partial files, the fetches beside the files built in
// order and hashed as they are written, the renames and the removals, in
// that order.
#include "tools/zvk_update/apply_update.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/thread_annotations.h"
#include "os/random_access_file.h"
#include "tools/zvk_update/update_paths.h"
#include "tools/zvk_update/work_pool.h"

namespace ZVK::Update {
namespace {

namespace fs = std::filesystem;

// The block that a file is built in: read, hashed and written at once. A
// multiple of the uncached alignment, so that the blocks of a file whose
// chunk places are such multiples go past the system's cache.
constexpr std::size_t kBlock = 1u << 20;
static_assert(kBlock % Os::RandomAccessFile::kUncachedAlignment == 0);

// Memory at a multiple of the uncached alignment, for the reads and writes
// past the cache; small pages, since each block is used over and over.
class AlignedBlock {
 public:
  // At least `size` bytes; false when memory ran out.
  bool Reserve(std::size_t size) {
    if (size <= size_) return true;
    constexpr std::size_t kAlign = Os::RandomAccessFile::kUncachedAlignment;
    const std::size_t rounded = (size + kAlign - 1) / kAlign * kAlign;
    data_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kAlign, rounded)));
    size_ = data_ ? rounded : 0;
    return data_ != nullptr;
  }
  std::uint8_t* data() const { return data_.get(); }

 private:
  struct Free {
    void operator()(std::uint8_t* block) const { std::free(block); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
};

// A piece of a new file, in the file's order: `length` bytes at `to`
// copied from a source at `from`, filled with `fill`, or already in the
// partial file (fetched in this run, or kept from an earlier one).
struct Piece {
  enum class Kind : std::uint8_t { kCopy, kFill, kInPart };
  Kind kind;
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
  // The pieces of each file to write and the ranges to fetch.
  void Cut(std::vector<FetchRun>* fetches);
  // Fetches `runs` into the partial files; each file whose last run has
  // arrived is handed to the builders (when `release` is set).
  bool Fetch(const std::vector<FetchRun>& runs, bool release, std::string* error);
  // Builds the partial file of toWrite_[k] from its pieces in order and
  // flushes it to the disk; *good tells whether the SHA-256 of the bytes
  // written (and of those already in it) is the file's.
  bool Build(std::size_t k, AlignedBlock* buffer, bool* good, std::string* error);
  // The builders: each takes a ready file until none is left.
  void BuildReady(std::vector<char>* good);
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
  std::vector<std::size_t> slotOf_;         // manifest file -> index in toWrite_
  std::vector<std::vector<Piece>> pieces_;  // per file of toWrite_

  // Between the fetcher and the builders.
  Mutex mutex_;
  CondVar wake_;
  std::vector<std::size_t> fetchesLeft_ ZVK_GUARDED_BY(mutex_);  // per file of toWrite_
  std::deque<std::size_t> ready_ ZVK_GUARDED_BY(mutex_);         // files to build
  bool fetchEnded_ ZVK_GUARDED_BY(mutex_) = false;
  bool stop_ ZVK_GUARDED_BY(mutex_) = false;  // a failure: build nothing more
  std::size_t built_ ZVK_GUARDED_BY(mutex_) = 0;
  std::string buildError_ ZVK_GUARDED_BY(mutex_);  // the first failure of a builder
  std::string writeError_ ZVK_GUARDED_BY(mutex_);  // the first failure to write a fetched range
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

void Applier::Cut(std::vector<FetchRun>* fetches) {
  slotOf_.assign(m_.files.size(), SIZE_MAX);
  pieces_.assign(toWrite_.size(), {});
  std::vector<std::size_t> left(toWrite_.size(), 0);
  std::vector<std::uint64_t> localBytes(toWrite_.size(), 0);
  for (std::size_t k = 0; k < toWrite_.size(); ++k) {
    const std::size_t i = toWrite_[k];
    slotOf_[i] = k;
    const ManifestFile& f = m_.files[i];
    const FilePlan& plan = p_.files[i];
    std::vector<Piece>& pieces = pieces_[k];
    for (std::uint64_t j = 0; j < f.chunkCount; ++j) {
      const ChunkSource& c = plan.chunks[j];
      const std::uint64_t length = m_.ChunkLengthOf(f, j);
      const std::uint64_t to = j * m_.chunkLength;
      Piece piece{Piece::Kind::kInPart, c.fill, c.source, c.offset, to, length};
      if (c.kind == ChunkSource::Kind::kCopy) {
        piece.kind = Piece::Kind::kCopy;
        report_.bytesCopied += length;
        localBytes[k] += length;
      } else if (c.kind == ChunkSource::Kind::kFill) {
        piece.kind = Piece::Kind::kFill;
        report_.bytesFilled += length;
        localBytes[k] += length;
      } else if (c.kind == ChunkSource::Kind::kFetch) {
        // Neighbouring chunks merged up to the longest range.
        FetchRun* last = fetches->empty() ? nullptr : &fetches->back();
        if (last != nullptr && last->file == i && last->firstChunk + last->chunks == j &&
            (last->chunks + 1) * m_.chunkLength <=
                std::max<std::uint64_t>(options_.maxRangeBytes, m_.chunkLength)) {
          ++last->chunks;
        } else {
          fetches->push_back({i, j, 1});
          ++left[k];
        }
      }
      // Neighbours of one kind (and one source, one after the other, or one
      // byte value) make one piece.
      if (!pieces.empty()) {
        Piece& before = pieces.back();
        if (before.kind == piece.kind && before.to + before.length == to &&
            (piece.kind == Piece::Kind::kInPart ||
             (piece.kind == Piece::Kind::kFill && before.fill == piece.fill) ||
             (piece.kind == Piece::Kind::kCopy && before.source == piece.source &&
              before.from + before.length == piece.from))) {
          before.length += length;
          continue;
        }
      }
      pieces.push_back(piece);
    }
  }
  // The files with nothing to fetch start at once, those with the most to
  // copy first, so that none starts last.
  std::vector<std::size_t> now;
  for (std::size_t k = 0; k < toWrite_.size(); ++k) {
    if (left[k] == 0) now.push_back(k);
  }
  std::stable_sort(now.begin(), now.end(),
                   [&](std::size_t a, std::size_t b) { return localBytes[a] > localBytes[b]; });
  MutexLock lock(mutex_);
  fetchesLeft_ = std::move(left);
  ready_.assign(now.begin(), now.end());
}

bool Applier::Fetch(const std::vector<FetchRun>& runs, bool release, std::string* error) {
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
  AlignedBlock aligned;  // `arrived` runs on this thread, one range at a time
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
    // Past the cache, from a block at the alignment that this needs (the
    // copy costs far less than the cache memory that it saves).
    std::string writeError = "out of memory for a fetched range";
    bool written = aligned.Reserve(static_cast<std::size_t>(at));
    if (written) {
      std::copy(data, data + at, aligned.data());
      Os::RandomAccessFile part;
      written = part.Open(ToUtf8(PartOf(run.file)), Os::RandomAccessFile::Mode::kReadWrite,
                          &writeError) &&
                part.WriteAtUncached(ranges[r].offset, aligned.data(), static_cast<std::size_t>(at),
                                     &writeError);
    }
    MutexLock lock(mutex_);
    if (!written) {
      if (writeError_.empty()) writeError_ = writeError;
      stop_ = true;
      wake_.NotifyAll();
    } else if (release && --fetchesLeft_[slotOf_[run.file]] == 0) {
      ready_.push_back(slotOf_[run.file]);
      wake_.NotifyOne();
    }
    return true;
  };
  return source_.Fetch(ranges, arrived, error);
}

bool Applier::Build(std::size_t k, AlignedBlock* buffer, bool* good, std::string* error) {
  const std::size_t i = toWrite_[k];
  const ManifestFile& f = m_.files[i];
  Os::RandomAccessFile part;
  if (!part.Open(ToUtf8(PartOf(i)), Os::RandomAccessFile::Mode::kReadWrite, error)) return false;
  if (!buffer->Reserve(kBlock)) {
    *error = "out of memory for the blocks of '" + f.path + "'";
    return false;
  }
  std::uint8_t* const block = buffer->data();
  Sha256Stream stream;
  Os::RandomAccessFile in;
  std::uint32_t inSource = UINT32_MAX;
  for (const Piece& piece : pieces_[k]) {
    if (piece.kind == Piece::Kind::kCopy && piece.source != inSource) {
      if (!in.Open(ToUtf8(p_.sources[piece.source].path), Os::RandomAccessFile::Mode::kRead,
                   error)) {
        return false;
      }
      inSource = piece.source;
    }
    if (piece.kind == Piece::Kind::kFill) {
      std::fill(block, block + std::min<std::uint64_t>(kBlock, piece.length), piece.fill);
    }
    for (std::uint64_t done = 0; done < piece.length;) {
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, piece.length - done));
      std::size_t got = take;
      switch (piece.kind) {
        case Piece::Kind::kCopy:
          if (!in.ReadAt(piece.from + done, block, take, &got, error)) return false;
          if (got != take) {
            *error = "'" + ToUtf8(p_.sources[piece.source].path) + "' ends before byte " +
                     std::to_string(piece.from + piece.length) +
                     " (it changed since the update was planned)";
            return false;
          }
          break;
        case Piece::Kind::kFill:
          break;
        case Piece::Kind::kInPart:
          // Written past the cache: read from the disk.
          if (!part.ReadAtUncached(piece.to + done, block, take, &got, error)) return false;
          if (got != take) {
            *error = "'" + ToUtf8(PartOf(i)) + "' ends before byte " +
                     std::to_string(piece.to + piece.length) + ": something else cut it";
            return false;
          }
          break;
      }
      // The file's SHA-256 over exactly the bytes that it is made of, as
      // they are written: no second pass reads them back.
      stream.Add(block, take);
      if (piece.kind != Piece::Kind::kInPart) {
        // Past the cache: the file is not read again in this run, and its
        // old version's cache is freed at the rename anyway.
        if (!part.WriteAtUncached(piece.to + done, block, take, error)) return false;
        AddLocal(take);
      }
      done += take;
    }
  }
  if (!part.FlushToDisk(error)) return false;
  *good = stream.Finish() == f.digest;
  return true;
}

void Applier::BuildReady(std::vector<char>* good) {
  AlignedBlock buffer;  // one per builder, used again for each file
  for (;;) {
    std::size_t k = 0;
    {
      MutexLock lock(mutex_);
      // Once the fetches have ended, every file they release is queued.
      while (ready_.empty() && !stop_ && !fetchEnded_) wake_.Wait(mutex_);
      if (stop_ || ready_.empty()) return;
      k = ready_.front();
      ready_.pop_front();
    }
    std::string error;
    bool ok = false;
    bool built = false;
    try {
      built = Build(k, &buffer, &ok, &error);
    } catch (const std::exception& e) {
      error = e.what();
    }
    MutexLock lock(mutex_);
    if (!built) {
      if (buildError_.empty()) buildError_ = error;
      stop_ = true;
      wake_.NotifyAll();
      return;
    }
    (*good)[k] = ok ? 1 : 0;
    ++built_;
  }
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

  // The fetches on a thread of their own; the files are built on the
  // pool, those with nothing to fetch at once, the others as soon as their
  // last range has arrived.
  std::vector<FetchRun> fetches;
  Cut(&fetches);
  std::vector<char> good(toWrite_.size(), 0);
  std::string fetchError;
  bool fetchOk = true;
  std::thread fetcher([&] {
    try {
      fetchOk = Fetch(fetches, true, &fetchError);
    } catch (const std::exception& e) {
      fetchOk = false;
      fetchError = e.what();
    }
    MutexLock lock(mutex_);
    fetchEnded_ = true;
    if (!fetchOk) stop_ = true;
    wake_.NotifyAll();
  });
  {
    std::vector<std::thread> builders;
    for (unsigned t = 1; t < std::max(1u, options_.threads) && t < toWrite_.size(); ++t) {
      builders.emplace_back([&] { BuildReady(&good); });
    }
    BuildReady(&good);
    for (std::thread& builder : builders) builder.join();
  }
  fetcher.join();
  {
    MutexLock lock(mutex_);
    if (!writeError_.empty()) {
      *error = writeError_;
      return false;
    }
    if (!fetchOk) {
      *failure = ApplyFailure::kSource;
      *error = fetchError;
      return false;
    }
    if (!buildError_.empty()) {
      *error = buildError_;
      return false;
    }
    if (built_ != toWrite_.size()) {
      *error =
          "internal error: " + std::to_string(toWrite_.size() - built_) + " files were never built";
      return false;
    }
  }

  // A file whose SHA-256 came out wrong (a source changed since the plan,
  // or a chunk of the partial file since it was checked) has its chunks
  // checked one by one and the bad ones fetched again, once.
  std::vector<std::vector<std::uint64_t>> bad(toWrite_.size());
  if (!RunJobs(
          toWrite_.size(), options_.threads,
          [&](std::size_t k, std::string* jobError) {
            bool ok = true;
            return good[k] || Verify(toWrite_[k], true, &ok, &bad[k], jobError);
          },
          error)) {
    return false;
  }
  std::vector<FetchRun> again;
  for (std::size_t k = 0; k < toWrite_.size(); ++k) {
    for (const std::uint64_t j : bad[k]) again.push_back({toWrite_[k], j, 1});
  }
  if (!again.empty()) {
    if (!Fetch(again, false, error)) {
      *failure = ApplyFailure::kSource;
      return false;
    }
    MutexLock lock(mutex_);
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

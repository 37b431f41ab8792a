// The pool: workers take the next file from one atomic counter, so a large
// file keeps one thread busy while the others go on with the rest.
#include "tools/chunk_scan/file_scan.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "os/caller_file.h"
#include "os/system_error_text.h"
#include "os/task_allocator.h"

namespace ZVK::Tools {
namespace {

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// How many matches ChunksInFile may write for a file of `size` bytes.
std::uint64_t MatchBound(std::uint64_t size, std::uint64_t n) { return size / n + 1; }

// Room for the matches of a file of `size` bytes and for what it may grow
// by before the scan reads its size: an eighth more, at least 64; after the
// file outgrew the room `attempt` times, twice as much as it needed then.
std::uint64_t MatchRoom(std::uint64_t size, std::uint64_t n, int attempt) {
  const std::uint64_t bound = MatchBound(size, n);
  return attempt == 0 ? bound + std::max<std::uint64_t>(64, bound / 8) : 2 * bound;
}

// The scan on the calling thread, as its progress callback sees it.
struct GrowthCheck {
  Os::NativeFile handle = Os::kInvalidNativeFile;
  std::uint64_t n = 1;
  std::uint64_t room = 0;  // elements of the match array
  bool checked = false;    // the first progress call came
  bool outgrown = false;   // the file had grown past the array by then
  std::uint64_t sizeAtCheck = 0;
};
thread_local GrowthCheck* growthCheck = nullptr;

// ChunksInFile's progress callback: the growth check at the first call, then
// the meter.
std::uint8_t SOLSTICE_CALL Progress(std::uint64_t offset) {
  if (GrowthCheck* check = growthCheck; check != nullptr && !check->checked) {
    check->checked = true;
    if (Os::QueryFileSize(check->handle, &check->sizeAtCheck) &&
        MatchBound(check->sizeAtCheck, check->n) > check->room) {
      check->outgrown = true;
      return 0;  // stop: it has written one match at most
    }
  }
  return ProgressMeter::Callback(offset);
}

// Frees the digest texts of the first `count` elements.
void FreeDigests(std::vector<ChunkMatch>* matches, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    Os::TaskMemFree((*matches)[static_cast<std::size_t>(i)].digest);
    (*matches)[static_cast<std::size_t>(i)].digest = nullptr;
  }
}

void ScanOne(FileScan* file, const ChunkList& list, std::uint64_t n, bool aligned, bool keepMatches,
             ProgressMeter* meter, ScanFunction scan) {
  constexpr int kAttempts = 4;
  meter->BeginFile();
  std::vector<ChunkMatch> matches;
  std::int32_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t grownTo = 0;  // the size at the check of a scan that was outgrown
  bool done = false;
  for (int attempt = 0; attempt < kAttempts && !done; ++attempt) {
    std::uint32_t error = 0;
    const Os::NativeFile handle = Os::OpenFileForReading(file->path, &error);
    if (handle == Os::kInvalidNativeFile) {
      file->error = "cannot open it: " + Os::DescribeSystemError(error);
      meter->EndFile(file->size);  // its bytes count as done
      return;
    }
    if (!Os::QueryFileSize(handle, &size)) {
      Os::CloseFile(handle);
      file->error = "cannot read its size";
      meter->EndFile(file->size);
      return;
    }
    GrowthCheck check;
    check.handle = handle;
    check.n = n;
    check.room = MatchRoom(std::max(size, grownTo), n, attempt);
    matches.assign(static_cast<std::size_t>(check.room), ChunkMatch{});
    growthCheck = &check;
    count = scan(reinterpret_cast<void*>(handle), n, matches.data(), &Progress, aligned ? 1 : 0);
    growthCheck = nullptr;
    Os::CloseFile(handle);
    if (check.outgrown) {
      FreeDigests(&matches, count);
      file->grew = true;
      grownTo = check.sizeAtCheck;
      continue;
    }
    if (check.checked && check.sizeAtCheck != size) {
      file->grew = true;
      size = check.sizeAtCheck;
    }
    done = true;
  }
  meter->EndFile(file->size);
  if (!done) {
    file->error = "it grew faster than it could be scanned";
    return;
  }
  file->scanned = true;
  file->size = size;
  file->chunks = count;
  for (std::int32_t i = 0; i < count; ++i) {
    const char* digest = matches[static_cast<std::size_t>(i)].digest;
    if (digest != nullptr) file->bytesFound += list.LengthOf(digest);
    if (keepMatches) {
      file->matches.emplace_back(matches[static_cast<std::size_t>(i)].offset,
                                 digest ? digest : "(digest text lost: out of memory)");
    }
  }
  FreeDigests(&matches, count);
  file->bytesFound = std::min(file->bytesFound, size);
}

}  // namespace

bool ListFolder(const std::string& folder, std::vector<FileScan>* files,
                std::vector<UnreadableFolder>* unreadable, std::string* error) {
  const std::filesystem::path root(std::u8string(folder.begin(), folder.end()));
  std::vector<std::filesystem::path> pending{root};
  while (!pending.empty()) {
    const std::filesystem::path directory = std::move(pending.back());
    pending.pop_back();
    std::error_code code;
    std::filesystem::directory_iterator it(directory, code);
    for (const std::filesystem::directory_iterator end; !code && it != end; it.increment(code)) {
      std::error_code kind;
      if (it->is_directory(kind) && !it->is_symlink(kind)) {
        pending.push_back(it->path());
        continue;
      }
      if (!it->is_regular_file(kind)) continue;
      FileScan file;
      file.path = Utf8(it->path());
      std::error_code sizeError;
      const std::uintmax_t size = it->file_size(sizeError);
      file.size = sizeError ? 0 : static_cast<std::uint64_t>(size);
      files->push_back(std::move(file));
    }
    if (code) {
      if (directory == root) {
        *error = code.message();
        return false;
      }
      unreadable->push_back({Utf8(directory), code.message()});
    }
  }
  std::sort(files->begin(), files->end(),
            [](const FileScan& a, const FileScan& b) { return a.path < b.path; });
  std::sort(unreadable->begin(), unreadable->end(),
            [](const UnreadableFolder& a, const UnreadableFolder& b) { return a.path < b.path; });
  return true;
}

void ScanFiles(std::vector<FileScan>* files, const ChunkList& list, std::uint64_t n, bool aligned,
               unsigned threads, bool keepMatches, ProgressMeter* meter, ScanFunction scan) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < files->size(); i = next++) {
      ScanOne(&(*files)[i], list, n, aligned, keepMatches, meter, scan);
    }
  };
  const unsigned count =
      std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(files->size())));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < count; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
}

}  // namespace ZVK::Tools

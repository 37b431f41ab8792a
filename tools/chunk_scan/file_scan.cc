// The pool: workers take the next file from one atomic counter, so a large
// file keeps one thread busy while the others go on with the rest.
#include "tools/chunk_scan/file_scan.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "os/caller_file.h"
#include "os/task_allocator.h"

namespace ZVK::Tools {
namespace {

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

void ScanOne(FileScan* file, const ChunkList& list, std::uint64_t n, bool aligned, bool keepMatches,
             ProgressMeter* meter) {
  meter->BeginFile();
  std::uint32_t error = 0;
  const Os::NativeFile handle = Os::OpenFileForReading(file->path, &error);
  if (handle == Os::kInvalidNativeFile) {
    file->error = "cannot open: " + OpenFailureReason(error);
    meter->EndFile(file->size);  // its bytes count as done
    return;
  }
  std::uint64_t size = 0;
  if (!Os::QueryFileSize(handle, &size)) {
    Os::CloseFile(handle);
    file->error = "cannot read its size";
    meter->EndFile(file->size);
    return;
  }
  std::vector<ChunkMatch> matches(static_cast<std::size_t>(size / n + 1));
  const std::int32_t count = ChunksInFile(reinterpret_cast<void*>(handle), n, matches.data(),
                                          &ProgressMeter::Callback, aligned ? 1 : 0);
  meter->EndFile(file->size);
  Os::CloseFile(handle);
  file->scanned = true;
  file->size = size;
  file->chunks = count;
  for (std::int32_t i = 0; i < count; ++i) {
    const char* digest = matches[i].digest;
    if (digest != nullptr) file->bytesFound += list.LengthOf(digest);
    if (keepMatches) {
      file->matches.emplace_back(matches[i].offset,
                                 digest ? digest : "(digest text lost: out of memory)");
    }
    Os::TaskMemFree(matches[i].digest);
  }
  file->bytesFound = std::min(file->bytesFound, size);
}

}  // namespace

bool ListFolder(const std::string& folder, std::vector<FileScan>* files, std::string* error) {
  std::error_code code;
  const std::filesystem::path root(std::u8string(folder.begin(), folder.end()));
  std::filesystem::recursive_directory_iterator it(
      root, std::filesystem::directory_options::skip_permission_denied, code);
  if (code) {
    *error = code.message();
    return false;
  }
  for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(code)) {
    if (code) break;
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    FileScan file;
    file.path = Utf8(it->path());
    std::error_code sizeError;
    const std::uintmax_t size = it->file_size(sizeError);
    file.size = sizeError ? 0 : static_cast<std::uint64_t>(size);
    files->push_back(std::move(file));
  }
  if (code) {
    *error = code.message();
    return false;
  }
  std::sort(files->begin(), files->end(),
            [](const FileScan& a, const FileScan& b) { return a.path < b.path; });
  return true;
}

void ScanFiles(std::vector<FileScan>* files, const ChunkList& list, std::uint64_t n, bool aligned,
               unsigned threads, bool keepMatches, ProgressMeter* meter) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < files->size(); i = next++) {
      ScanOne(&(*files)[i], list, n, aligned, keepMatches, meter);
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

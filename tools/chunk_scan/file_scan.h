// Scanning files with SolsticeNative's ChunksInFile on a pool of threads,
// and finding the files under a folder.
//
// Thread rule: ScanFiles runs its own workers and returns when they are
// done; the list must not change meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/chunk_scan/chunk_list.h"
#include "tools/chunk_scan/progress_meter.h"

namespace ZVK::Tools {

struct FileScan {
  std::string path;
  std::uint64_t size = 0;  // taken before the scan, for the progress total
  // Filled by ScanFiles.
  bool scanned = false;
  std::string error;  // why the file could not be scanned
  std::int32_t chunks = 0;
  std::uint64_t bytesFound = 0;
  std::vector<std::pair<std::uint64_t, std::string>> matches;  // offset, digest text
};

// Every regular file under `folder`, in path order, with its size. A file
// whose size cannot be had is listed with size 0 and scanned like the rest.
// False with *error set when the folder cannot be listed at all.
bool ListFolder(const std::string& folder, std::vector<FileScan>* files, std::string* error);

// Scans every file of `files` on `threads` threads (at least one), each
// file once, with chunk length n. A file that cannot be opened or sized gets
// its error and is skipped. `keepMatches` keeps each match's offset and
// digest text. REQUIRES: the chunks of `list` are loaded.
void ScanFiles(std::vector<FileScan>* files, const ChunkList& list, std::uint64_t n, bool aligned,
               unsigned threads, bool keepMatches, ProgressMeter* meter);

}  // namespace ZVK::Tools

// Scanning files with SolsticeNative's ChunksInFile on a pool of threads,
// and finding the files under a folder.
//
// A file that grows while it is scanned is safe: ChunksInFile writes up to
// floor(S / n) + 1 matches, S being the size that it reads when its scan
// begins, after ours; so the match array is sized from our size with room
// to spare, and at the scan's first progress call (before which it writes
// at most one match) the file's size is read again. A file that has grown
// past the array by then is scanned again with a larger one. (The file only
// growing, as files being written do, the size at that call is at least the
// one the scan read.)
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
  bool grew = false;  // its size changed while it was scanned
  std::int32_t chunks = 0;
  std::uint64_t bytesFound = 0;
  std::vector<std::pair<std::uint64_t, std::string>> matches;  // offset, digest text
};

// A folder under the one listed that could not be read, and the system's
// reason.
struct UnreadableFolder {
  std::string path;
  std::string error;
};

// Every regular file under `folder`, at any depth, in path order, with its
// size (links to folders are not followed). A file whose size cannot be had
// is listed with size 0 and scanned like the rest. A folder below `folder`
// that cannot be read is added to *unreadable and the rest is listed.
// False with *error set when `folder` itself cannot be listed.
bool ListFolder(const std::string& folder, std::vector<FileScan>* files,
                std::vector<UnreadableFolder>* unreadable, std::string* error);

// The scan of one file: ChunksInFile, or in tests a stand-in that calls it
// (one that appends to the file first, say).
using ScanFunction = std::int32_t(SOLSTICE_CALL*)(void* file, std::uint64_t chunkLength,
                                                  ChunkMatch* matches, ProgressCallback progress,
                                                  std::uint8_t alignedOnly);

// Scans every file of `files` on `threads` threads (at least one), each
// file once, with chunk length n. A file that cannot be opened or sized gets
// its error and is skipped. `keepMatches` keeps each match's offset and
// digest text. REQUIRES: the chunks of `list` are loaded.
void ScanFiles(std::vector<FileScan>* files, const ChunkList& list, std::uint64_t n, bool aligned,
               unsigned threads, bool keepMatches, ProgressMeter* meter,
               ScanFunction scan = &ChunksInFile);

}  // namespace ZVK::Tools

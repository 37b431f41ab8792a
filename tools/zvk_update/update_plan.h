// The plan of an update: for each file of the new version (a manifest),
// where each of its chunks comes from. The old folder can supply a chunk
// from any of its files at any offset; what it cannot supply is fetched.
//
// How the old folder is read, cheapest first:
// - A file at the same path with the new size is checked as a whole: the
//   weak keys of its chunk places first (cheap), then, when they all agree,
//   its SHA-256. A file that passes is the new version already: it is left
//   where it is (in place) and serves all its chunks, and the manifest's
//   repeats name further chunks that lie in it.
// - A partial file of an earlier apply (PATH + kPartSuffix in the target)
//   is checked chunk place by chunk place; every chunk that passes its
//   SHA-256 stays where it is and is neither written nor fetched again.
// - Every other file of the old folder (and every file that failed the
//   whole-file check) is scanned once with the every-chunk scan against a
//   table of the chunks still missing, on every core, in pieces.
// Chunks that are one byte value repeated are written without a source.
//
// Thread rule: MakePlan runs its own threads and returns when they are
// done; a Plan is a value.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/zvk_update/manifest.h"

namespace ZVK::Update {

// Where one chunk of a new file comes from.
struct ChunkSource {
  enum class Kind : std::uint8_t {
    kInPlace,  // the file is already the new version where it lies
    kCopy,     // copied from sources[source] at `offset`
    kPartial,  // already in the file's partial file, at its place
    kFill,     // `length` copies of the byte `fill`
    kFetch,    // fetched from the update's source
  };
  Kind kind = Kind::kFetch;
  std::uint8_t fill = 0;
  std::uint32_t source = 0;
  std::uint64_t offset = 0;
};

// A file read as a source: its path and the size it had when planned.
struct SourceFile {
  std::filesystem::path path;
  std::uint64_t size = 0;
};

struct FilePlan {
  enum class State {
    kInPlace,  // the target holds the new version already
    kWrite,    // built in its partial file and renamed into place
  };
  State state = State::kWrite;
  bool existedBefore = false;       // the old folder has a file at this path
  bool partialExists = false;       // a partial file is there to go on with
  std::vector<ChunkSource> chunks;  // one per chunk of the manifest's file
  std::uint64_t bytesLocal = 0;     // in place, copied, partial or filled
  std::uint64_t bytesFetch = 0;
};

struct Plan {
  std::vector<SourceFile> sources;
  std::vector<FilePlan> files;  // one per file of the manifest, in its order
  // Files of the target that the new version does not hold, removed once
  // every new file is in place (in place updates only), and partial files
  // that belong to no new file.
  std::vector<std::string> removals;
  std::vector<std::string> strayPartials;
  std::uint64_t bytesScanned = 0;  // read by the every-chunk scan
  std::uint64_t bytesChecked = 0;  // read by the whole-file and partial checks

  std::uint64_t bytesLocal() const;
  std::uint64_t bytesFetch() const;
};

struct PlanOptions {
  unsigned threads = 1;
  // Grows by the bytes read while planning (checks and scans).
  std::atomic<std::uint64_t>* done = nullptr;
};

// Plans the update of `target` from `oldFolder` (the same folder for an
// update in place) to `manifest`. False with *error when a folder cannot be
// read.
bool MakePlan(const std::filesystem::path& oldFolder, const std::filesystem::path& target,
              const Manifest& manifest, const PlanOptions& options, Plan* plan, std::string* error);

// The bytes that MakePlan will read at most (for a progress bar): every
// old file once for a check or a scan, and again where a check is followed
// by a scan.
std::uint64_t PlanWorkEstimate(const std::filesystem::path& oldFolder, const Manifest& manifest);

// The plan for people, and as JSON (see the tool's --help).
std::string PlanText(const Manifest& manifest, const Plan& plan);
std::string PlanJson(const Manifest& manifest, const Plan& plan);

}  // namespace ZVK::Update

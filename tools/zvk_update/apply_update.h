// Applying a plan: the target folder becomes the new version of a manifest.
//
// Every file to write is built in its partial file beside its final name
// (PATH + kPartSuffix). The chunks that the source must supply are fetched
// in ranges of neighbouring chunks, each chunk checked against its SHA-256
// as it arrives (a range with a wrong chunk is fetched again), and written
// to their places. Each file is then built on the pool from its start to
// its end, once its last range has arrived (at once when it has none):
// chunks found locally are copied from where the plan found them (their
// SHA-256 was checked there), chunks of one byte value are written, and
// the bytes already in the partial file are read; the file's SHA-256 is
// computed over exactly these bytes as they go by, so no second pass reads
// the file back. The blocks written go past the system's cache where the
// file system allows it. Each partial file is then flushed to the disk. A
// file whose SHA-256 comes out wrong (a source that changed since the plan)
// has its chunks checked one by one and the bad ones fetched again, once.
//
// Only when every new file is whole and verified are they renamed into
// place, one rename each; only then are the files that the new version no
// longer has removed (in place updates only), and the folders that this
// left empty. So until the renames nothing that the plan reads from is
// touched, and at every moment each file is either its old or its new
// version, whole. A run that is cut off anywhere leaves partial files whose
// verified chunks the next plan finds and keeps: a second apply finishes
// the job and fetches nothing that is already on the disk and verified.
//
// Nothing is written outside the target: every path is a checked manifest
// path, and a symbolic link on the way to a file to write is refused
// instead of followed.
//
// Thread rule: runs its own threads and returns when they are done.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/zvk_update/byte_source.h"
#include "tools/zvk_update/manifest.h"
#include "tools/zvk_update/update_plan.h"

namespace ZVK::Update {

struct ApplyOptions {
  unsigned threads = 1;
  bool removeDeleted = true;
  // The longest range asked for at once.
  std::uint64_t maxRangeBytes = 8u << 20;
  // Grow as the run goes, for the progress bar.
  std::atomic<std::uint64_t>* localDone = nullptr;   // bytes copied or filled
  std::atomic<std::uint64_t>* verifyDone = nullptr;  // bytes read back to find bad chunks
};

struct ApplyReport {
  std::uint64_t bytesCopied = 0;
  std::uint64_t bytesFilled = 0;
  std::uint64_t bytesFetched = 0;  // as asked for (ranges), refetches included
  std::size_t filesWritten = 0;
  std::size_t filesRemoved = 0;
};

enum class ApplyFailure {
  kNone,
  kTarget,  // the target (or an old file) could not be read or written
  kSource,  // the source failed, or its bytes are not the manifest's
};

// Applies `plan` (made by MakePlan for this target and manifest), fetching
// from `source`. False with *error and *failure saying what went wrong.
bool ApplyUpdate(const std::filesystem::path& target, const Manifest& manifest, const Plan& plan,
                 ByteSource& source, const ApplyOptions& options, ApplyReport* report,
                 ApplyFailure* failure, std::string* error);

}  // namespace ZVK::Update

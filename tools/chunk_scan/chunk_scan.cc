// chunk-scan: finds the chunks of a basis file in a target file with
// SolsticeNative, as a host process would, and prints what it found.
//
//   chunk-scan [options] BASIS TARGET
//     -b, --block-size N   chunk length in bytes (suffix k or m for KiB or
//                          MiB); default 2048
//     --aligned            look only at offsets 0, n, 2n, ...
//     --summary            print a summary instead of the matches
//
// The basis file is cut into chunks of n bytes and a short last one; their
// weak keys and digest texts are loaded with InitializeWithChunks, and the
// target is scanned with ChunksInFile. Matches are printed one per line as
// "offset digest". On a terminal a progress bar runs on standard error.
// Exit status: 0 on success, 1 when a file cannot be read, 2 for a usage
// error such as a bad block size.
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/caller_file.h"
#include "os/system_error_codes.h"
#include "os/task_allocator.h"
#include "os/terminal.h"
#include "solstice/digest_text.h"
#include "solstice/solstice_native.h"
#include "solstice/weak_key.h"

namespace {

using namespace ZVK;

constexpr int kExitUnreadable = 1;
constexpr int kExitUsage = 2;

struct Options {
  std::uint64_t blockSize = 2048;
  bool aligned = false;
  bool summary = false;
  std::string basis;
  std::string target;
};

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: chunk-scan [-b N | --block-size N] [--aligned] [--summary] BASIS TARGET\n"
               "Finds the chunks of BASIS (N-byte pieces and the short last one) in TARGET.\n"
               "N takes a suffix k or m for KiB or MiB; default 2048.\n");
}

// A whole number from 1 to 2^32 - 1, with an optional k or m suffix.
bool ParseBlockSize(const std::string& text, std::uint64_t* size) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (value > 0xFFFFFFFFull) return false;
  }
  if (i == 0) return false;
  if (i + 1 == text.size() && (text[i] == 'k' || text[i] == 'K')) {
    value <<= 10;
  } else if (i + 1 == text.size() && (text[i] == 'm' || text[i] == 'M')) {
    value <<= 20;
  } else if (i != text.size()) {
    return false;
  }
  if (value == 0 || value > 0xFFFFFFFFull) return false;
  *size = value;
  return true;
}

// 0 when the options are good, else the exit status.
int ParseOptions(int argc, char** argv, Options* options) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      Usage(stdout);
      std::exit(0);
    } else if (argument == "--aligned") {
      options->aligned = true;
    } else if (argument == "--summary") {
      options->summary = true;
    } else if (argument == "-b" || argument == "--block-size" ||
               argument.rfind("--block-size=", 0) == 0) {
      std::string value;
      if (argument.size() > 13 && argument[12] == '=') {
        value = argument.substr(13);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        std::fprintf(stderr, "chunk-scan: %s needs a value\n", argument.c_str());
        return kExitUsage;
      }
      if (!ParseBlockSize(value, &options->blockSize)) {
        std::fprintf(stderr,
                     "chunk-scan: bad block size '%s': give a whole number of bytes from 1 to "
                     "4294967295 (suffix k or m for KiB or MiB)\n",
                     value.c_str());
        return kExitUsage;
      }
    } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
      std::fprintf(stderr, "chunk-scan: unknown option '%s'\n", argument.c_str());
      Usage(stderr);
      return kExitUsage;
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 2) {
    Usage(stderr);
    return kExitUsage;
  }
  options->basis = files[0];
  options->target = files[1];
  return 0;
}

std::string Reason(std::uint32_t error) {
  switch (error) {
    case Os::kErrorFileNotFound:
    case 3:  // ERROR_PATH_NOT_FOUND
      return "no such file";
    case Os::kErrorAccessDenied:
      return "access denied, or not a regular file";
    default:
      return "system error " + std::to_string(error);
  }
}

// Opens `path` or explains why not.
Os::NativeFile Open(const std::string& path) {
  std::uint32_t error = 0;
  const Os::NativeFile file = Os::OpenFileForReading(path, &error);
  if (file == Os::kInvalidNativeFile) {
    std::fprintf(stderr, "chunk-scan: cannot open '%s': %s\n", path.c_str(), Reason(error).c_str());
  }
  return file;
}

struct Basis {
  std::vector<std::string> digests;
  std::vector<ChunkRecord> records;
  std::unordered_map<std::string, std::uint64_t> lengthOf;
};

// Cuts the basis into chunks; false (after a message) when it cannot be read.
bool ReadBasis(const std::string& path, std::uint64_t n, Basis* basis) {
  const Os::NativeFile file = Open(path);
  if (file == Os::kInvalidNativeFile) return false;
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(n));
  for (;;) {
    std::size_t filled = 0;
    while (filled < chunk.size()) {
      std::uint32_t got = 0;
      if (!Os::ReadFromFile(file, chunk.data() + filled,
                            static_cast<std::uint32_t>(chunk.size() - filled), &got)) {
        std::fprintf(stderr, "chunk-scan: cannot read '%s'\n", path.c_str());
        Os::CloseFile(file);
        return false;
      }
      if (got == 0) break;
      filled += got;
    }
    if (filled == 0) break;
    basis->digests.push_back(Platform::DigestTextOf(chunk.data(), filled));
    ChunkRecord record{};
    record.weakKey = Platform::WeakKeyOf(chunk.data(), filled);
    record.length = filled;
    basis->records.push_back(record);
    basis->lengthOf.emplace(basis->digests.back(), filled);
    if (filled < chunk.size()) break;
  }
  Os::CloseFile(file);
  // The texts are in place now; the vector no longer moves.
  for (std::size_t i = 0; i < basis->records.size(); ++i) {
    basis->records[i].digest = basis->digests[i].c_str();
  }
  return true;
}

// The progress bar: ChunksInFile's callback carries no context, so its
// state lives here, for the one scan this program runs.
struct ProgressBar {
  std::uint64_t total = 0;
  int drawnPercent = -1;
  std::chrono::steady_clock::time_point start;
};
ProgressBar progressBar;

std::uint8_t SOLSTICE_CALL DrawProgress(std::uint64_t offset) {
  ProgressBar& bar = progressBar;
  if (bar.total == 0) return 1;
  const int percent = static_cast<int>(offset * 100 / bar.total);
  if (percent == bar.drawnPercent) return 1;
  bar.drawnPercent = percent;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - bar.start).count();
  const double speed = seconds > 0 ? static_cast<double>(offset) / seconds / 1e6 : 0;
  char cells[41];
  const int filled = percent * 40 / 100;
  for (int i = 0; i < 40; ++i) cells[i] = i < filled ? '#' : '-';
  cells[40] = '\0';
  std::fprintf(stderr, "\r[%s] %3d%% %8.1f MB/s", cells, percent, speed);
  std::fflush(stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, &options); status != 0) return status;

  Basis basis;
  if (!ReadBasis(options.basis, options.blockSize, &basis)) return kExitUnreadable;
  if (basis.records.size() > 0x7FFFFFFFu) {
    std::fprintf(stderr, "chunk-scan: '%s' has too many chunks for one table\n",
                 options.basis.c_str());
    return kExitUsage;
  }
  InitializeWithChunks(static_cast<std::int32_t>(basis.records.size()), basis.records.data());

  const Os::NativeFile target = Open(options.target);
  if (target == Os::kInvalidNativeFile) return kExitUnreadable;
  std::uint64_t size = 0;
  if (!Os::QueryFileSize(target, &size)) {
    std::fprintf(stderr, "chunk-scan: cannot read the size of '%s'\n", options.target.c_str());
    Os::CloseFile(target);
    return kExitUnreadable;
  }
  std::vector<ChunkMatch> matches(static_cast<std::size_t>(size / options.blockSize + 1));
  const bool showProgress = Os::StandardErrorIsTerminal();
  progressBar.total = size;
  progressBar.start = std::chrono::steady_clock::now();
  const std::int32_t count =
      ChunksInFile(reinterpret_cast<void*>(target), options.blockSize, matches.data(),
                   showProgress ? &DrawProgress : nullptr, options.aligned ? 1 : 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - progressBar.start).count();
  Os::CloseFile(target);
  if (showProgress) std::fprintf(stderr, "\r%60s\r", "");

  std::uint64_t matched = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const char* digest =
        matches[i].digest ? matches[i].digest : "(digest text lost: out of memory)";
    if (matches[i].digest) matched += basis.lengthOf[matches[i].digest];
    if (!options.summary) std::printf("%" PRIu64 " %s\n", matches[i].offset, digest);
    Os::TaskMemFree(matches[i].digest);
  }
  if (options.summary) {
    std::printf("chunks in basis:  %zu\n", basis.records.size());
    std::printf("chunks found:     %d\n", count);
    std::printf("bytes matched:    %" PRIu64 "\n", matched);
    std::printf("bytes unmatched:  %" PRIu64 "\n", size >= matched ? size - matched : 0);
    std::printf("scan time:        %.3f s (%.1f MB/s)\n", seconds,
                seconds > 0 ? static_cast<double>(size) / seconds / 1e6 : 0.0);
  }
  return 0;
}

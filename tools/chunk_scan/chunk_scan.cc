// chunk-scan: finds known chunks in a file or in every file under a folder
// with SolsticeNative, as a host process would, and prints what it found.
//
// The chunks come from a basis file cut into pieces of the block size (and
// a short last one) or from a table file (chunk_list.h); they are loaded
// with InitializeWithChunks, and the targets are scanned with ChunksInFile,
// a folder's files on a pool of threads. --help explains every option, the
// output and the exit statuses.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "os/terminal.h"
#include "solstice/solstice_native.h"
#include "tools/chunk_scan/chunk_list.h"
#include "tools/chunk_scan/file_scan.h"
#include "tools/chunk_scan/progress_meter.h"
#include "tools/common/tool_command_line.h"

namespace {

using namespace ZVK::Tools;
using ZVK::Tools::kExitUsage;

constexpr int kExitUnreadable = 1;
constexpr int kExitMalformedTable = 3;

constexpr char kFooter[] = R"(Output:
  A single TARGET file: one line "offset digest" per chunk found, in file
  order; with --summary the counts instead.
  A TARGET folder: one line per file with the bytes found (the lengths of the
  chunks found), the bytes not found and the number of chunks found, then a
  summary of the whole run.
  Progress goes to standard error: a bar with speed and time left on a
  terminal, a plain line every two seconds otherwise.

Table files:
  One chunk per line: weak key, digest text and length, separated by spaces
  or tabs; the key and the length are decimal numbers. Blank lines and lines
  that begin with '#' are skipped. --write-table writes this form.

Exit status:
  0  everything was scanned
  1  a file or folder could not be read: the basis, the table or TARGET (the
     run stops), or some files of a folder (they are reported and skipped,
     the rest is scanned)
  2  a usage error, such as a bad block size or a missing argument
  3  a malformed table line (the message names its line))";

struct Options {
  std::string blockSizeText;
  std::uint64_t blockSize = 2048;
  bool aligned = false;
  bool summary = false;
  bool sourceIsTable = false;
  std::string writeTable;
  unsigned threads = 0;
  std::string source;
  std::string target;
};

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

void Fail(const std::string& message) { std::fprintf(stderr, "chunk-scan: %s\n", message.c_str()); }

// -1 when the options are good, else the exit status.
int ParseOptions(int argc, char** argv, Options* options) {
  ToolCommandLine commandLine("chunk-scan",
                              "Finds known chunks in a file, or in every file under a folder, with "
                              "SolsticeNative's rolling chunk scan.");
  CLI::App& app = commandLine.app();
  app.footer(kFooter);
  app.add_option("SOURCE", options->source,
                 "The basis file, cut into chunks of the block size and a short last one; "
                 "with --table, a table file")
      ->required();
  app.add_option("TARGET", options->target,
                 "The file to scan, or a folder: every regular file under it, at any depth, is "
                 "scanned. May be left out with --write-table");
  app.add_option("-b,--block-size", options->blockSizeText,
                 "The chunk length n in bytes, from 1 to 4294967295; suffix k or m for KiB or "
                 "MiB. Default 2048, or with --table the longest length in the table")
      ->type_name("N");
  app.add_flag("--aligned", options->aligned,
               "Look only at offsets 0, n, 2n, ... (finds only chunks that did not move)");
  app.add_flag("--summary", options->summary,
               "For a single TARGET file, print the counts instead of the matches");
  app.add_flag("-t,--table", options->sourceIsTable,
               "SOURCE is a table file (see below) instead of a basis file");
  app.add_option("--write-table", options->writeTable,
                 "Write the chunks of SOURCE to this table file before scanning")
      ->type_name("FILE");
  app.add_option("-j,--threads", options->threads,
                 "Threads that scan a folder's files at once; default: the number of cores")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  if (const auto status = commandLine.Parse(argc, argv)) return *status;
  if (!options->blockSizeText.empty() &&
      !ParseBlockSize(options->blockSizeText, &options->blockSize)) {
    Fail("bad block size '" + options->blockSizeText +
         "': give a whole number of bytes from 1 to 4294967295 (suffix k or m for KiB or MiB)");
    return kExitUsage;
  }
  if (options->target.empty() && options->writeTable.empty()) {
    Fail("TARGET is required unless --write-table is given (see --help)");
    return kExitUsage;
  }
  return -1;
}

// Loads SOURCE; -1 on success, else the exit status.
int LoadChunks(Options* options, ChunkList* list) {
  const ListError error = options->sourceIsTable
                              ? ReadTableFile(options->source, list)
                              : CutBasisFile(options->source, options->blockSize, list);
  if (error.kind != ListError::Kind::kNone) {
    Fail(error.message);
    return error.kind == ListError::Kind::kMalformed ? kExitMalformedTable : kExitUnreadable;
  }
  if (options->sourceIsTable && options->blockSizeText.empty()) {
    std::uint64_t longest = 0;
    for (const ChunkRecord& record : list->records()) longest = std::max(longest, record.length);
    if (longest > 0 && longest <= 0xFFFFFFFFull) options->blockSize = longest;
  }
  if (list->size() > 0x7FFFFFFFu) {
    Fail("'" + options->source + "' has too many chunks for one table");
    return kExitUsage;
  }
  if (!options->writeTable.empty()) {
    std::string message;
    if (!WriteTableFile(options->writeTable, *list, &message)) {
      Fail(message);
      return kExitUnreadable;
    }
  }
  const std::vector<ChunkRecord>& records = list->records();
  InitializeWithChunks(static_cast<std::int32_t>(records.size()), records.data());
  return -1;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double MegabytesPerSecond(std::uint64_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0.0;
}

int ScanOneFile(const Options& options, ChunkList& list) {
  std::vector<FileScan> files(1);
  files[0].path = options.target;
  std::error_code error;
  files[0].size = std::filesystem::file_size(options.target, error);
  if (error) files[0].size = 0;
  ProgressMeter meter;
  const auto start = std::chrono::steady_clock::now();
  meter.Start(files[0].size, ZVK::Os::StandardErrorIsTerminal());
  ScanFiles(&files, list, options.blockSize, options.aligned, 1, !options.summary, &meter);
  meter.Stop();
  const double seconds = Seconds(start);
  const FileScan& file = files[0];
  if (!file.scanned) {
    Fail("cannot open '" + file.path +
         "': " + (file.error.rfind("cannot open: ", 0) == 0 ? file.error.substr(13) : file.error));
    return kExitUnreadable;
  }
  for (const auto& [offset, digest] : file.matches) {
    std::printf("%" PRIu64 " %s\n", offset, digest.c_str());
  }
  if (options.summary) {
    std::printf("chunks in basis:  %zu\n", list.size());
    std::printf("chunks found:     %d\n", file.chunks);
    std::printf("bytes matched:    %" PRIu64 "\n", file.bytesFound);
    std::printf("bytes unmatched:  %" PRIu64 "\n", file.size - file.bytesFound);
    std::printf("scan time:        %.3f s (%.1f MB/s)\n", seconds,
                MegabytesPerSecond(file.size, seconds));
  }
  return 0;
}

int ScanFolder(const Options& options, ChunkList& list) {
  std::vector<FileScan> files;
  std::string error;
  if (!ListFolder(options.target, &files, &error)) {
    Fail("cannot read the folder '" + options.target + "': " + error);
    return kExitUnreadable;
  }
  std::uint64_t total = 0;
  for (const FileScan& file : files) total += file.size;
  const unsigned threads =
      options.threads > 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  ProgressMeter meter;
  const auto start = std::chrono::steady_clock::now();
  meter.Start(total, ZVK::Os::StandardErrorIsTerminal());
  ScanFiles(&files, list, options.blockSize, options.aligned, threads, false, &meter);
  meter.Stop();
  const double seconds = Seconds(start);

  std::size_t unreadable = 0;
  std::uint64_t scannedBytes = 0, found = 0, chunks = 0;
  std::printf("%14s %14s %8s  %s\n", "bytes found", "not found", "chunks", "file");
  for (const FileScan& file : files) {
    if (!file.scanned) {
      ++unreadable;
      Fail("'" + file.path + "': " + file.error + " (skipped)");
      continue;
    }
    scannedBytes += file.size;
    found += file.bytesFound;
    chunks += static_cast<std::uint64_t>(file.chunks);
    std::printf("%14" PRIu64 " %14" PRIu64 " %8d  %s\n", file.bytesFound,
                file.size - file.bytesFound, file.chunks, file.path.c_str());
  }
  std::printf("files scanned:    %zu\n", files.size() - unreadable);
  std::printf("files unreadable: %zu\n", unreadable);
  std::printf("chunks in table:  %zu\n", list.size());
  std::printf("chunks found:     %" PRIu64 "\n", chunks);
  std::printf("bytes matched:    %" PRIu64 "\n", found);
  std::printf("bytes unmatched:  %" PRIu64 "\n", scannedBytes - found);
  std::printf("scan time:        %.3f s (%.1f MB/s on %u threads)\n", seconds,
              MegabytesPerSecond(scannedBytes, seconds), threads);
  return unreadable > 0 ? kExitUnreadable : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, &options); status >= 0) return status;
  ChunkList list;
  if (const int status = LoadChunks(&options, &list); status >= 0) return status;
  if (options.target.empty()) return 0;

  std::error_code error;
  const std::filesystem::path target(std::u8string(options.target.begin(), options.target.end()));
  const std::filesystem::file_status status = std::filesystem::status(target, error);
  if (std::filesystem::is_directory(status)) return ScanFolder(options, list);
  if (!std::filesystem::exists(status)) {
    Fail("cannot open '" + options.target + "': no such file or folder");
    return kExitUnreadable;
  }
  return ScanOneFile(options, list);
}

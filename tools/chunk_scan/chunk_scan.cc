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
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "os/terminal.h"
#include "solstice/solstice_native.h"
#include "tools/chunk_scan/chunk_list.h"
#include "tools/chunk_scan/file_scan.h"
#include "tools/chunk_scan/progress_meter.h"
#include "tools/common/byte_count_text.h"
#include "tools/common/printable_text.h"
#include "tools/common/tool_command_line.h"

namespace {

using namespace ZVK::Tools;
using Json = nlohmann::ordered_json;

// The exit statuses this file adds to kExitUsage of the shared command line code. Scripts rely on
// them, so they must stay in step with the "Exit status" list in kFooter.
constexpr int kExitUnreadable = 1;
constexpr int kExitMalformedTable = 3;

// The help text is the only full description of the output for users: the column order, JSON keys
// and exit statuses below are printed by ScanOneFile, ScanFolder and FileObject, and a change
// there needs the same change here.
constexpr char kFooter[] = R"(Output:
  A single TARGET file: one line "offset digest" per chunk found, in file
  order; with --summary the counts instead.
  A TARGET folder: one line per file with the bytes found (the lengths of the
  chunks found), the bytes not found and the number of chunks found, in path
  order, then a summary of the whole run. An empty file is listed like any
  other, with 0 bytes found, 0 not found and 0 chunks; a folder of nothing
  but empty files gives one such line per file and a summary with 0 bytes.
  (A table's empty chunk, of length 0, counts as 1 chunk of 0 bytes where
  SolsticeNative finds it: in every empty file, and at the end of a file
  whose last bytes match nothing.)
  File names are printed as they are when they are printable; a name that
  holds a line break, another control character or bytes that are not UTF-8,
  or that begins with '"', is printed in double quotes with those bytes
  escaped (\n, \t, \xHH, \\, \"), so that every file is one line.
  With --json: one JSON object a line instead (the names as JSON texts; a
  name that is not UTF-8 also as "path_hex", its bytes in hexadecimal):
    file mode    {"path", "size", "chunks", "bytes_found", "bytes_not_found",
                  "matches": [{"offset", "digest"}, ...]} (no "matches" with
                  --summary)
    folder mode  one object per file as above without "matches", then one
                  {"path", "error"} per file or folder that could not be read
  Progress goes to standard error: a bar with speed and time left on a
  terminal, a plain line every two seconds otherwise.

Table files:
  One chunk per line: weak key, digest text and length, separated by spaces
  or tabs; the key (below 2^48) and the length are decimal numbers, the
  digest text is 64 lowercase hexadecimal digits. Blank lines and lines that
  begin with '#' are skipped. --write-table writes this form, beside its
  final name first and then renamed into place; it refuses to write over
  SOURCE or TARGET (under any name or link) or into the TARGET folder.

Exit status:
  0  everything was scanned
  1  something could not be read or written, with the system's reason: the
     basis, the table or TARGET (the run stops), the table to write, or some
     files or folders of a TARGET folder (they are reported and skipped, the
     rest is scanned)
  2  a usage error, such as a bad block size, a missing argument or a table
     to write over an input
  3  a malformed table line (the message names its line))";

// What ParseOptions fills in. blockSizeText stays beside blockSize because an empty text is how
// LoadChunks knows that no size was given and may take one from the table. A threads value of 0
// means one per core, and an empty target means that only the table is written.
struct Options {
  std::string blockSizeText;
  std::uint64_t blockSize = 2048;
  bool aligned = false;
  bool summary = false;
  bool json = false;
  bool sourceIsTable = false;
  std::string writeTable;
  unsigned threads = 0;
  std::string source;
  std::string target;
};

// Messages go to standard error, so that standard output holds nothing but results and can be
// piped into another program.
void Fail(const std::string& message) { std::fprintf(stderr, "chunk-scan: %s\n", message.c_str()); }

// Going through std::u8string makes the path read the bytes as UTF-8 on every platform; a plain
// std::string would be read in the system's code page on Windows.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// '"NAME"' or 'NAME' for messages: a name as one printable field.
std::string Named(const std::string& path) { return "'" + LineField(path) + "'"; }

// True when both name the same existing file, through any path or link.
bool SameFile(const std::string& a, const std::string& b) {
  // A table file that does not exist yet ends as false here, with or without an error code, so
  // writing a new file is not refused.
  std::error_code code;
  return std::filesystem::equivalent(PathOf(a), PathOf(b), code) && !code;
}

// True when `path` would lie inside the folder `folder`.
bool InsideFolder(const std::string& path, const std::string& folder) {
  std::error_code code;
  // The table file may not exist yet, so weakly_canonical resolves links in the part that exists
  // and only normalizes the rest. The folder must exist, hence the strict canonical below.
  const std::filesystem::path inner = std::filesystem::weakly_canonical(PathOf(path), code);
  if (code) return false;
  const std::filesystem::path outer = std::filesystem::canonical(PathOf(folder), code);
  if (code) return false;
  auto at = inner.begin();
  // Compares whole path components, not characters: for the folder /data/in, the path
  // /data/input/t.txt differs at the third component ("input" against "in") and is outside,
  // although its text begins with the folder's.
  for (const auto& part : outer) {
    if (at == inner.end() || *at != part) return false;
    ++at;
  }
  return true;
}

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
  app.add_flag("--json", options->json,
               "Print one JSON object a line, for programs, instead of the lines for people");
  app.add_flag("-t,--table", options->sourceIsTable,
               "SOURCE is a table file (see below) instead of a basis file");
  app.add_option("--write-table", options->writeTable,
                 "Write the chunks of SOURCE to this table file before scanning")
      ->type_name("FILE");
  app.add_option("-j,--threads", options->threads,
                 "Threads that scan a folder's files at once; default: the number of cores")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  // A status from Parse ends the run as it is; main treats each value of 0 or more as final.
  if (const auto status = commandLine.Parse(argc, argv)) return *status;
  // Without --block-size the default of 2048 stays in place. The size is later a divisor when the
  // scan works out its room for matches, so it must be at least 1.
  if (!options->blockSizeText.empty() &&
      !ParseByteCount(options->blockSizeText, 0xFFFFFFFFull, &options->blockSize)) {
    return commandLine.UsageError(
        "bad block size '" + options->blockSizeText +
        "': give a whole number of bytes from 1 to 4294967295 (suffix k or m for KiB or MiB)");
  }
  if (options->target.empty() && options->writeTable.empty()) {
    return commandLine.UsageError("TARGET is required unless --write-table is given");
  }
  if (!options->writeTable.empty()) {
    // The table is written before anything is read from TARGET: writing it
    // over an input would destroy what is to be scanned.
    for (const std::string* input : {&options->source, &options->target}) {
      // TARGET may be left out, and an empty name is no input to compare with.
      if (!input->empty() && SameFile(options->writeTable, *input)) {
        return commandLine.UsageError("--write-table " + Named(options->writeTable) +
                                      " is the same file as " + Named(*input) +
                                      ": it would overwrite an input");
      }
    }
    std::error_code code;
    // A TARGET that is missing or cannot be examined gives false here and passes; main reports it
    // once the chunks are loaded.
    if (!options->target.empty() && std::filesystem::is_directory(PathOf(options->target), code) &&
        InsideFolder(options->writeTable, options->target)) {
      return commandLine.UsageError("--write-table " + Named(options->writeTable) +
                                    " lies in the TARGET folder " + Named(options->target) +
                                    ": it would be scanned");
    }
  }
  return -1;
}

// Loads SOURCE; -1 on success, else the exit status.
int LoadChunks(Options* options, ChunkList* list) {
  // Only the basis file needs the block size at this point; a table brings a length for each
  // chunk.
  const ListError error = options->sourceIsTable
                              ? ReadTableFile(options->source, list)
                              : CutBasisFile(options->source, options->blockSize, list);
  if (error.kind != ListError::Kind::kNone) {
    Fail(error.message);
    return error.kind == ListError::Kind::kMalformed ? kExitMalformedTable : kExitUnreadable;
  }
  // A size given by the user wins over the table. Otherwise the longest length is taken, so that a
  // short last chunk does not set n: lengths 4096, 4096 and 1000 give 4096. An empty table, one
  // with only lengths of 0, or a longest length beyond 32 bits leaves the default.
  if (options->sourceIsTable && options->blockSizeText.empty()) {
    std::uint64_t longest = 0;
    for (const ChunkRecord& record : list->records()) longest = std::max(longest, record.length);
    if (longest > 0 && longest <= 0xFFFFFFFFull) options->blockSize = longest;
  }
  // The count is passed on as a signed 32-bit number, so this check must come before the cast
  // below: 2147483647 chunks still fit, one more would turn negative.
  if (list->size() > 0x7FFFFFFFu) {
    Fail(Named(options->source) + " has too many chunks for one table");
    return ZVK::Tools::kExitUsage;
  }
  // Written before any scan, so a failure here ends the run with no results printed.
  if (!options->writeTable.empty()) {
    std::string message;
    if (!WriteTableFile(options->writeTable, *list, &message)) {
      Fail(message);
      return kExitUnreadable;
    }
  }
  // The records belong to the list and are valid only while it is unchanged. main keeps the list
  // alive until the scan is over, and nothing may be added to it from here on.
  const std::vector<ChunkRecord>& records = list->records();
  InitializeWithChunks(static_cast<std::int32_t>(records.size()), records.data());
  return -1;
}

// The steady clock does not jump when the system time is set, so a duration cannot come out
// negative.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Counts in millions of bytes, not MiB: 50000000 bytes in 0.5 s give 100.0. A scan too short to
// measure gives 0.0 instead of a division by zero.
double MegabytesPerSecond(std::uint64_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0.0;
}

// Prints one JSON object as a line.
void PrintJson(const Json& object) {
  // The indent of -1 keeps the object on one line, and JSON escapes line breaks inside names. The
  // replace handler puts U+FFFD for bytes that are not UTF-8, where the default one would throw.
  std::printf("%s\n", object.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
}

// The start of a JSON object for `path`: "path", and "path_hex" when the
// name is not UTF-8 (the JSON text then has U+FFFD in place of its bad bytes).
Json PathObject(const std::string& path) {
  Json object = {{"path", path}};
  // A trial dump serves as the UTF-8 check: with its default strict handler it throws type_error
  // on a bad byte. The text itself is thrown away.
  try {
    (void)Json(path).dump();
  } catch (const Json::type_error&) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // The bytes must be unsigned: as a signed char, 0xE9 would be negative and so would the index
    // c >> 4. Here it gives 14 and 9, so "e9".
    for (const unsigned char c : path) {
      hex += kHex[c >> 4];
      hex += kHex[c & 15];
    }
    object["path_hex"] = hex;
  }
  return object;
}

// Stands in for FileObject where there are no counts to give; the "error" key lets a reader tell
// the two apart.
Json ErrorObject(const std::string& path, const std::string& error) {
  Json object = PathObject(path);
  object["error"] = error;
  return object;
}

// Only for a file with scanned set, since ScanOne fills in the counts on success alone. It also
// caps bytesFound at size, so the subtraction cannot wrap. The keys come out in the order they are
// added here, because Json is the ordered kind.
Json FileObject(const FileScan& file) {
  Json object = PathObject(file.path);
  object["size"] = file.size;
  object["chunks"] = file.chunks;
  object["bytes_found"] = file.bytesFound;
  object["bytes_not_found"] = file.size - file.bytesFound;
  return object;
}

// A notice only: the file still counts as scanned and the exit status does not change. ScanOne
// sets grew when the size at the first progress call differs from the size at opening, or when the
// matches outgrew their room and the scan was repeated.
void NoteGrowth(const FileScan& file) {
  if (file.grew) {
    Fail(Named(file.path) +
         ": it changed size while it was scanned; what it held when its scan began was scanned");
  }
}

// Runs the folder path's ScanFiles on a list of one file with one thread, so both modes share the
// same scan. The matches are kept unless --summary is given.
int ScanOneFile(const Options& options, ChunkList& list) {
  std::vector<FileScan> files(1);
  files[0].path = options.target;
  std::error_code error;
  // This size only sets the meter's total; ScanOne reads the size again from the open file and
  // replaces it. An error is therefore not reported here: if the file cannot be opened, the scan
  // gives the reason.
  files[0].size = std::filesystem::file_size(PathOf(options.target), error);
  if (error) files[0].size = 0;
  ProgressMeter meter;
  const auto start = std::chrono::steady_clock::now();
  meter.Start(files[0].size, ZVK::Os::StandardErrorIsTerminal());
  ScanFiles(&files, list, options.blockSize, options.aligned, 1, !options.summary, &meter);
  // The meter writes to standard error as well, so it is stopped before any message or result is
  // printed.
  meter.Stop();
  const double seconds = Seconds(start);
  const FileScan& file = files[0];
  if (!file.scanned) {
    Fail(Named(file.path) + ": " + file.error);
    return kExitUnreadable;
  }
  NoteGrowth(file);
  if (options.json) {
    Json object = FileObject(file);
    // With --summary the key is left out altogether, so an empty "matches" array means that
    // nothing was found.
    if (!options.summary) {
      Json matches = Json::array();
      for (const auto& [offset, digest] : file.matches) {
        matches.push_back({{"offset", offset}, {"digest", digest}});
      }
      object["matches"] = std::move(matches);
    }
    PrintJson(object);
    return 0;
  }
  // Prints nothing with --summary, because the scan was then told not to keep the matches.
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

// ListFolder sorts the files by path and the workers fill in each entry where it stands, so the
// report below is in path order whichever thread finishes first. Printing starts only after the
// whole scan.
int ScanFolder(const Options& options, ChunkList& list) {
  std::vector<FileScan> files;
  std::vector<UnreadableFolder> unreadableFolders;
  std::string error;
  // False means that TARGET itself could not be listed. A subfolder that fails is collected in
  // unreadableFolders and does not stop the run.
  if (!ListFolder(options.target, &files, &unreadableFolders, &error)) {
    Fail("cannot read the folder " + Named(options.target) + ": " + error);
    return kExitUnreadable;
  }
  // The sizes at listing time, for the meter only. The totals of the report are added up again
  // after the scan, when the sizes are those that were scanned.
  std::uint64_t total = 0;
  for (const FileScan& file : files) total += file.size;
  // hardware_concurrency may return 0 when the number of cores is unknown, hence the minimum of 1.
  const unsigned threads =
      options.threads > 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  ProgressMeter meter;
  const auto start = std::chrono::steady_clock::now();
  meter.Start(total, ZVK::Os::StandardErrorIsTerminal());
  // Folder mode prints counts alone, so the matches are not kept; otherwise those of every file
  // would stay in memory until the end.
  ScanFiles(&files, list, options.blockSize, options.aligned, threads, false, &meter);
  meter.Stop();
  const double seconds = Seconds(start);

  std::size_t unreadable = 0;
  std::uint64_t scannedBytes = 0, found = 0, chunks = 0;
  if (!options.json)
    std::printf("%14s %14s %8s  %s\n", "bytes found", "not found", "chunks", "file");
  for (const FileScan& file : files) {
    // A file that failed adds to none of the sums, so bytes matched and unmatched together make up
    // exactly the bytes scanned. With --json the failure appears on both streams, so a program
    // need not read standard error.
    if (!file.scanned) {
      ++unreadable;
      Fail(Named(file.path) + ": " + file.error + " (skipped)");
      if (options.json) PrintJson(ErrorObject(file.path, file.error));
      continue;
    }
    NoteGrowth(file);
    scannedBytes += file.size;
    found += file.bytesFound;
    chunks += static_cast<std::uint64_t>(file.chunks);
    if (options.json) {
      PrintJson(FileObject(file));
    } else {
      std::printf("%14" PRIu64 " %14" PRIu64 " %8d  %s\n", file.bytesFound,
                  file.size - file.bytesFound, file.chunks, LineField(file.path).c_str());
    }
  }
  // A listing can also break off midway: the files found in that folder before the error are still
  // scanned and reported above.
  for (const UnreadableFolder& folder : unreadableFolders) {
    Fail("cannot read the folder " + Named(folder.path) + ": " + folder.error + " (skipped)");
    if (options.json) PrintJson(ErrorObject(folder.path, folder.error));
  }
  if (!options.json) {
    std::printf("files scanned:    %zu\n", files.size() - unreadable);
    std::printf("files unreadable: %zu\n", unreadable);
    std::printf("folders unreadable: %zu\n", unreadableFolders.size());
    std::printf("chunks in table:  %zu\n", list.size());
    std::printf("chunks found:     %" PRIu64 "\n", chunks);
    std::printf("bytes matched:    %" PRIu64 "\n", found);
    std::printf("bytes unmatched:  %" PRIu64 "\n", scannedBytes - found);
    std::printf("scan time:        %.3f s (%.1f MB/s on %u threads)\n", seconds,
                MegabytesPerSecond(scannedBytes, seconds), threads);
  }
  // One unreadable file or folder is enough for status 1, although the rest was scanned and
  // reported.
  return unreadable > 0 || !unreadableFolders.empty() ? kExitUnreadable : 0;
}

}  // namespace

// Each step returns -1 to go on or an exit status to stop. The chunks are loaded, and the table
// written, before TARGET is looked at, so a bad SOURCE is reported first and the table is there
// even if TARGET turns out to be missing.
int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, &options); status >= 0) return status;
  ChunkList list;
  if (const int status = LoadChunks(&options, &list); status >= 0) return status;
  // ParseOptions lets TARGET be empty only with --write-table, and LoadChunks has written that
  // table by now.
  if (options.target.empty()) return 0;

  std::error_code error;
  // Follows links, so a link to a folder is scanned as a folder. With an error code given,
  // failures come back in the status type instead of as an exception.
  const std::filesystem::file_status status =
      std::filesystem::status(PathOf(options.target), error);
  if (std::filesystem::is_directory(status)) return ScanFolder(options, list);
  if (!std::filesystem::exists(status)) {
    // A missing path may come with an error code set, so the type is asked first. The system's own
    // reason is kept for other failures, such as a denied access.
    const bool missing = status.type() == std::filesystem::file_type::not_found || !error;
    Fail("cannot open " + Named(options.target) + ": " +
         (missing ? std::string("no such file or folder") : error.message()));
    return kExitUnreadable;
  }
  // Anything else that exists is treated as a single file, not just regular files.
  return ScanOneFile(options, list);
}

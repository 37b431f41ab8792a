// zvk-update: game updates from the chunks a player already has.
//
//   zvk-update manifest NEW_FOLDER -o MANIFEST   what the new version holds
//   zvk-update plan OLD_FOLDER MANIFEST          what the old folder supplies
//   zvk-update apply OLD_FOLDER MANIFEST --source SOURCE --out TARGET
//   zvk-update dump MANIFEST                     the manifest as JSON
//
// --help explains every option, the output and the exit statuses.
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <thread>

#include "os/terminal.h"
#include "tools/common/byte_count_text.h"
#include "tools/common/tool_command_line.h"
#include "tools/zvk_update/apply_update.h"
#include "tools/zvk_update/byte_source.h"
#include "tools/zvk_update/folder_files.h"
#include "tools/zvk_update/make_manifest.h"
#include "tools/zvk_update/manifest.h"
#include "tools/zvk_update/progress_bar.h"
#include "tools/zvk_update/update_paths.h"
#include "tools/zvk_update/update_plan.h"

namespace {

using namespace ZVK::Update;

// Parses the command line and runs one of four commands, each returning the exit status of the
// process. Plan and apply share LoadManifest and PlanWithProgress; apply opens its source between
// the two, so a bad source shows before the long work starts. Long steps count bytes in atomics,
// which a callback given to the progress bar turns into a share and a line of text. The bar is
// stopped before results or errors are printed and while the variables its callback refers to
// still exist.
constexpr int kExitFiles = 1;
// Comes from the shared tool code, while the help below spells the statuses out as digits; a
// change to either needs the other.
constexpr int kExitUsage = ZVK::Tools::kExitUsage;
constexpr int kExitManifest = 3;
// Given only when ApplyUpdate blames the source; a source that cannot even be opened counts as a
// usage error.
constexpr int kExitSource = 4;

constexpr char kFooter[] = R"(Commands:
  manifest NEW_FOLDER -o MANIFEST
      Writes the manifest of every regular file under NEW_FOLDER (the new
      version): paths, sizes, SHA-256 digests and chunks (weak key and
      SHA-256 each), and the places where the version repeats its own
      chunks. The same folder gives the same bytes. Prints the manifest's
      SHA-256, the digest to sign.
  plan OLD_FOLDER MANIFEST [--json]
      What OLD_FOLDER (any file, any offset) can supply of each new file,
      and the bytes to fetch, per file and in total. Reads, never writes.
  apply OLD_FOLDER MANIFEST --source SOURCE --out TARGET
      Makes TARGET the new version: copies every chunk found from where it
      lies, fetches the rest from SOURCE (a folder holding the new version,
      or an http:// or https:// base URL under which the new files lie, read
      with range requests), checks every chunk and every file against its
      SHA-256, and renames the new files into place only when all are whole.
      TARGET may be OLD_FOLDER itself (an update in place); files that the
      new version does not have are then removed, last. A run cut off at
      any point leaves every file old or new and whole; run it again to
      finish, and it fetches nothing that is already there and verified.
  dump MANIFEST
      The manifest as JSON, for reading.

Output:
  plan prints one line per new file (state, size, bytes found, bytes to
  fetch) and per removed file, then the totals; --json the same as JSON.
  Progress goes to standard error: a bar on a terminal, plain lines
  otherwise; --quiet turns it off.

Exit status:
  0  done
  1  a folder or file could not be read or written (NEW_FOLDER, OLD_FOLDER,
     TARGET), or NEW_FOLDER holds what a manifest cannot (a link, a path
     that is not safe on every system)
  2  a usage error
  3  the manifest is refused: damaged, of an unknown version, or unsafe
     (the message names what is wrong)
  4  the source failed: unreachable, no range requests, errors that
     persisted after the tries, or bytes that are not the manifest's)";

// The message goes in as an argument, not as the format, so a '%' in a path prints as it is.
void Fail(const std::string& message) { std::fprintf(stderr, "zvk-update: %s\n", message.c_str()); }

// hardware_concurrency may return 0 when the number is not known, hence at least one thread.
unsigned Threads(unsigned asked) {
  return asked > 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
}

// Gives 0 before any time has passed, which the callers take as "no rate yet".
double Rate(std::uint64_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
}

struct Common {
  // 0 means not given: the option itself accepts 1 to 1024 only.
  unsigned threads = 0;
  bool quiet = false;
};

// Lists the folder first only to size the progress bar. MakeManifest gets the folder, not the
// listing, so a file that changes in between upsets the bar's total but is not taken from a stale
// list.
int RunManifest(const std::string& folder, const std::string& output, const std::string& length,
                const Common& common) {
  MakeManifestOptions options;
  // Empty means that the option was not given, and the default of MakeManifestOptions stays.
  if (!length.empty()) {
    std::uint64_t chunkLength = 0;
    if (!ZVK::Tools::ParseByteCount(length, kMaxChunkLength, &chunkLength)) {
      Fail("bad chunk length '" + length + "': give 1 to 1073741824 bytes (suffix k or m)");
      return kExitUsage;
    }
    // The cast loses nothing, since the parse above is bounded by kMaxChunkLength.
    options.chunkLength = static_cast<std::uint32_t>(chunkLength);
  }
  options.threads = Threads(common.threads);
  std::atomic<std::uint64_t> done{0};
  options.done = &done;
  FolderListing listing;
  std::string error;
  if (!ListFolder(FromUtf8(folder), &listing, &error)) {
    Fail(error);
    return kExitFiles;
  }
  std::uint64_t total = 0;
  // Takes each byte as counted three times in `done`: files of 10 and 20 bytes give 90. The factor
  // has to match how often MakeManifest counts a byte, or the bar's share is off.
  for (const FolderFile& file : listing.files) total += 3 * file.size;
  ProgressBar bar;
  bar.Start(ZVK::Os::StandardErrorIsTerminal(), common.quiet, [&](double seconds, double* share) {
    const std::uint64_t now = done.load();
    *share = total == 0 ? 1 : static_cast<double>(now) / static_cast<double>(total);
    // An average since the start: 300 of 900 MB after 30 s is 10 MB/s and leaves 60 s. Without a
    // rate Clock gets -1 instead of a quotient by zero, and the std::min keeps the unsigned
    // difference from wrapping when the count passes the total.
    const double rate = Rate(now, seconds);
    return "reading " + Megabytes(now) + " of " + Megabytes(total) + ", " +
           Megabytes(static_cast<std::uint64_t>(rate)) + "/s, " +
           Clock(rate > 0 ? static_cast<double>(total - std::min(total, now)) / rate : -1) +
           " left";
  });
  Manifest manifest;
  const bool ok = MakeManifest(FromUtf8(folder), options, &manifest, &error);
  // Stopped on both outcomes, before the error or the figures are printed.
  bar.Stop();
  if (!ok) {
    Fail("cannot make the manifest of '" + folder + "': " + error);
    return kExitFiles;
  }
  // Takes the manifest by a pointer it may write through; the digest printed at the end is read
  // only after this call, so keep the order.
  const std::vector<std::uint8_t> bytes = EncodeManifest(&manifest);
  if (!WriteManifestFile(output, bytes, &error)) {
    Fail(error);
    return kExitFiles;
  }
  std::printf("files:        %zu\n", manifest.files.size());
  std::printf("bytes:        %" PRIu64 "\n", manifest.totalBytes());
  std::printf("chunks:       %zu of %u bytes\n", manifest.chunks.size(), manifest.chunkLength);
  std::printf("repeats:      %zu\n", manifest.repeats.size());
  std::printf("manifest:     %zu bytes\n", bytes.size());
  std::printf("sha256:       %s\n", HexOf(manifest.digest).c_str());
  return 0;
}

// Picks the exit status by the start of the message: "cannot " means that the file could not be
// read (1), anything else that the manifest is refused (3). The wording of ReadManifestFile's
// errors therefore matters to callers of the tool. On success *status is left alone.
bool LoadManifest(const std::string& path, Manifest* manifest, int* status) {
  std::string error;
  if (ReadManifestFile(path, manifest, &error)) return true;
  Fail(error);
  *status = error.rfind("cannot ", 0) == 0 ? kExitFiles : kExitManifest;
  return false;
}

// Plans with a progress bar; false with the exit status set.
bool PlanWithProgress(const std::string& oldFolder, const std::string& target,
                      const Manifest& manifest, const Common& common, Plan* plan, int* status) {
  std::atomic<std::uint64_t> done{0};
  PlanOptions options;
  options.threads = Threads(common.threads);
  options.done = &done;
  // Only an estimate for the bar; the count may pass it, which the callback below allows for.
  const std::uint64_t total = PlanWorkEstimate(FromUtf8(oldFolder), manifest);
  ProgressBar bar;
  bar.Start(ZVK::Os::StandardErrorIsTerminal(), common.quiet, [&](double seconds, double* share) {
    const std::uint64_t now = done.load();
    *share = total == 0 ? 1 : static_cast<double>(now) / static_cast<double>(total);
    const double rate = Rate(now, seconds);
    return "checking " + Megabytes(now) + ", " + Megabytes(static_cast<std::uint64_t>(rate)) +
           "/s, " +
           Clock(rate > 0 ? static_cast<double>(total - std::min(total, now)) / rate : -1) +
           " left";
  });
  std::string error;
  // Plan passes the old folder as the target too, while apply passes its --out folder.
  const bool ok = MakePlan(FromUtf8(oldFolder), FromUtf8(target), manifest, options, plan, &error);
  bar.Stop();
  if (!ok) {
    Fail(error);
    *status = kExitFiles;
  }
  return ok;
}

int RunPlan(const std::string& oldFolder, const std::string& manifestPath, bool json,
            const Common& common) {
  Manifest manifest;
  int status = 0;
  if (!LoadManifest(manifestPath, &manifest, &status)) return status;
  Plan plan;
  const auto start = std::chrono::steady_clock::now();
  // With the old folder as its own target, the plan describes an update in place.
  if (!PlanWithProgress(oldFolder, oldFolder, manifest, common, &plan, &status)) return status;
  // Includes the estimate of the work as well as the planning, but not the reading of the
  // manifest.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // With --json nothing else goes to standard output, so that it can be parsed as it stands.
  if (json) {
    std::printf("%s", PlanJson(manifest, plan).c_str());
  } else {
    std::printf("%s", PlanText(manifest, plan).c_str());
    // The speed covers both kinds of reading: 1 GB checked and 2 GB scanned in 10 s show as 300
    // MB/s.
    std::printf(
        "plan time:    %.2f s (checked %s, scanned %s at %s/s on %u threads)\n", seconds,
        Megabytes(plan.bytesChecked).c_str(), Megabytes(plan.bytesScanned).c_str(),
        Megabytes(static_cast<std::uint64_t>(Rate(plan.bytesChecked + plan.bytesScanned, seconds)))
            .c_str(),
        Threads(common.threads));
  }
  return 0;
}

struct ApplyArguments {
  std::string source;
  std::string target;
  // The help texts of --transfers and --tries repeat these two defaults in words, so change them
  // together.
  unsigned transfers = 4;
  unsigned tries = 5;
  bool keepRemoved = false;
};

int RunApply(const std::string& oldFolder, const std::string& manifestPath,
             const ApplyArguments& arguments, const Common& common) {
  Manifest manifest;
  int status = 0;
  if (!LoadManifest(manifestPath, &manifest, &status)) return status;
  SourceOptions sourceOptions;
  sourceOptions.transfers = arguments.transfers;
  sourceOptions.tries = arguments.tries;
  std::string error;
  // Opened before the plan, so a mistake in --source costs no planning time.
  std::unique_ptr<ByteSource> source = OpenByteSource(arguments.source, sourceOptions, &error);
  if (!source) {
    Fail(error);
    return kExitUsage;
  }
  Plan plan;
  if (!PlanWithProgress(oldFolder, arguments.target, manifest, common, &plan, &status)) {
    return status;
  }
  std::atomic<std::uint64_t> local{0}, verified{0};
  ApplyOptions options;
  options.threads = Threads(common.threads);
  options.removeDeleted = !arguments.keepRemoved;
  options.localDone = &local;
  options.verifyDone = &verified;
  // Both sums are taken once, before the apply starts, so the bar's total stays fixed while it
  // runs.
  const std::uint64_t toCopy = plan.bytesLocal();
  const std::uint64_t toFetch = plan.bytesFetch();
  ProgressBar bar;
  bar.Start(ZVK::Os::StandardErrorIsTerminal(), common.quiet, [&](double seconds, double* share) {
    const std::uint64_t copied = local.load();
    // Rejected or repeated bytes count as received, so 110 MB may come in for 100 MB to fetch; the
    // cap keeps the share from passing 1.
    const std::uint64_t fetched = std::min(toFetch, source->bytesReceived());
    const std::uint64_t all = toCopy + toFetch;
    *share = all == 0 ? 1 : static_cast<double>(copied + fetched) / static_cast<double>(all);
    // Only fetched bytes make the rate, so the time left is that of the download and takes no
    // account of copying.
    const double rate = Rate(fetched, seconds);
    // Three cases: nothing left to fetch gives 0, no rate yet gives -1, and otherwise 200 MB left
    // at 10 MB/s gives 20 s.
    const double left =
        toFetch > fetched ? (rate > 0 ? static_cast<double>(toFetch - fetched) / rate : -1) : 0;
    return "found " + Megabytes(toCopy) + ", fetched " + Megabytes(fetched) + " of " +
           Megabytes(toFetch) + ", " + Megabytes(static_cast<std::uint64_t>(rate)) + "/s, " +
           Clock(left) + " left";
  });
  ApplyReport report;
  ApplyFailure failure = ApplyFailure::kNone;
  const bool ok = ApplyUpdate(FromUtf8(arguments.target), manifest, plan, *source, options, &report,
                              &failure, &error);
  bar.Stop();
  if (!ok) {
    Fail(error);
    // Only a failure put down to the source gives 4; every other one counts as a file error.
    return failure == ApplyFailure::kSource ? kExitSource : kExitFiles;
  }
  std::size_t unchanged = 0;
  // Taken from the plan: files found in place there are the unchanged ones.
  for (const FilePlan& file : plan.files)
    unchanged += file.state == FilePlan::State::kInPlace ? 1 : 0;
  std::printf("files written:   %zu\n", report.filesWritten);
  std::printf("files unchanged: %zu\n", unchanged);
  std::printf("files removed:   %zu\n", report.filesRemoved);
  std::printf("bytes found:     %" PRIu64 "\n", toCopy);
  // The number in brackets comes from the source itself and includes tries that failed, so it can
  // be the larger one.
  std::printf("bytes fetched:   %" PRIu64 " (received %" PRIu64 ")\n", report.bytesFetched,
              source->bytesReceived());
  return 0;
}

int RunDump(const std::string& manifestPath) {
  Manifest manifest;
  int status = 0;
  if (!LoadManifest(manifestPath, &manifest, &status)) return status;
  std::printf("%s", ManifestJson(manifest).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ZVK::Tools::ToolCommandLine commandLine(
      "zvk-update",
      "Game updates from the chunks a player already has: manifests of a new version, plans and "
      "their application from a folder or any web server.");
  CLI::App& app = commandLine.app();
  app.footer(kFooter);
  // Exactly one command must be given, which is why the last return of main can take dump for
  // granted.
  app.require_subcommand(1);
  // CLI11 keeps references to the variables bound to options and fills them in Parse, so they all
  // have to live until then.
  Common common;
  const auto addCommon = [&](CLI::App* command) {
    command
        ->add_option("-j,--threads", common.threads,
                     "Threads that read and hash at once; default: the number of cores")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u));
    command->add_flag("-q,--quiet", common.quiet, "No progress on standard error");
  };

  // Several commands bind the same oldFolder and manifestPath; that works because one run has a
  // single command.
  std::string newFolder, output, length, oldFolder, manifestPath;
  CLI::App* manifestCommand = app.add_subcommand("manifest", "Write the manifest of a new version");
  manifestCommand->add_option("NEW_FOLDER", newFolder, "The folder of the new version")->required();
  manifestCommand->add_option("-o,--output", output, "The manifest file to write")
      ->required()
      ->type_name("MANIFEST");
  // Kept as text because of the suffix; RunManifest parses it and reports a bad value as a usage
  // error.
  manifestCommand
      ->add_option("-b,--chunk-length", length,
                   "The chunk length in bytes, 1 to 1073741824; suffix k or m. Default 64k")
      ->type_name("N");
  addCommon(manifestCommand);

  bool json = false;
  CLI::App* planCommand =
      app.add_subcommand("plan", "Show what an old folder supplies of a new version");
  planCommand->add_option("OLD_FOLDER", oldFolder, "The installed version")->required();
  planCommand->add_option("MANIFEST", manifestPath, "The manifest of the new version")->required();
  planCommand->add_flag("--json", json, "Print the plan as JSON");
  addCommon(planCommand);

  ApplyArguments apply;
  CLI::App* applyCommand = app.add_subcommand("apply", "Update a folder to a new version");
  applyCommand->add_option("OLD_FOLDER", oldFolder, "The installed version")->required();
  applyCommand->add_option("MANIFEST", manifestPath, "The manifest of the new version")->required();
  applyCommand
      ->add_option("--source", apply.source,
                   "A folder of the new version, or the http:// or https:// URL under "
                   "which its files lie")
      ->required()
      ->type_name("SOURCE");
  applyCommand
      ->add_option("--out", apply.target,
                   "The folder to make the new version: OLD_FOLDER itself for an update "
                   "in place, or another (made when missing)")
      ->required()
      ->type_name("TARGET");
  applyCommand->add_option("--transfers", apply.transfers, "Ranges fetched at once; default 4")
      ->type_name("N")
      ->check(CLI::Range(1u, 64u));
  applyCommand
      ->add_option("--tries", apply.tries, "Tries per range before the run fails; default 5")
      ->type_name("N")
      ->check(CLI::Range(1u, 100u));
  applyCommand->add_flag("--keep-removed", apply.keepRemoved,
                         "Keep the files that the new version no longer has");
  addCommon(applyCommand);

  CLI::App* dumpCommand = app.add_subcommand("dump", "Print a manifest as JSON");
  dumpCommand->add_option("MANIFEST", manifestPath, "The manifest")->required();

  // Looks at the first word before CLI11 does, so that an unknown command gets a message that
  // names the valid ones. Options such as --help and an empty command line go on to the parser. A
  // new command has to be added to this list too, or it is refused here.
  const std::string first = argc > 1 ? argv[1] : "";
  if (!first.empty() && first[0] != '-' && first != "manifest" && first != "plan" &&
      first != "apply" && first != "dump") {
    return commandLine.UsageError("unknown command '" + first +
                                  "': give manifest, plan, apply or dump");
  }
  // A value ends the run with that status; without one the options are filled in and a command was
  // chosen.
  if (const auto status = commandLine.Parse(argc, argv)) return *status;
  if (manifestCommand->parsed()) return RunManifest(newFolder, output, length, common);
  if (planCommand->parsed()) return RunPlan(oldFolder, manifestPath, json, common);
  if (applyCommand->parsed()) return RunApply(oldFolder, manifestPath, apply, common);
  // The other three are ruled out above, so this is dump.
  return RunDump(manifestPath);
}

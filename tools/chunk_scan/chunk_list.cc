// Basis files cut into chunks, and table files read and written.
#include "tools/chunk_scan/chunk_list.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "os/process_info.h"
#include "solstice/digest_text.h"
#include "solstice/weak_key.h"
#include "tools/common/printable_text.h"

namespace ZVK::Tools {
namespace {

// The system's reason for the last failure of the C library.
std::string Reason(int error) {
  // Streams need not set errno when they fail. The callers clear it before each operation, so 0
  // means no reason was recorded, and strerror(0) would misleadingly describe success.
  return error != 0 ? std::strerror(error) : "the system gave no reason";
}

std::filesystem::path PathOf(const std::string& utf8) {
  // The u8string makes the path constructor read the bytes as UTF-8 on every platform, instead of
  // in the native narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A whole decimal number up to `limit`, nothing else.
bool ParseNumber(const std::string& text, std::uint64_t limit, std::uint64_t* value) {
  // The largest 64-bit number has 20 digits. Leading zeros count towards that length too.
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With limit 281474976710655 and result 28147497671065,
    // the digit 5 passes, while 6 lowers the quotient to 28147497671064 and is refused. The limit
    // must be at least 9, or the subtraction would wrap.
    if (result > (limit - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  return true;
}

// What SolsticeNative writes and compares: 64 digits from "0123456789abcdef".
bool IsDigestText(const std::string& text) {
  if (text.size() != 2 * Platform::kDigestSize) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

void ChunkList::Add(std::uint64_t weakKey, std::string digest, std::uint64_t length) {
  // Must come before the move on the next line, which may leave digest empty.
  lengthOf_.emplace(digest, length);
  digests_.push_back(std::move(digest));
  // The record's digest pointer is left unset, as later additions may move the texts; records()
  // fills it in. Each call appends one text and one record, so equal indexes belong together.
  ChunkRecord record{};
  record.weakKey = weakKey;
  record.length = length;
  records_.push_back(record);
}

// Sets every digest pointer afresh on each call, which is why it is not const. The pointers refer
// to texts owned by this list: after another Add, call it again before using them.
const std::vector<ChunkRecord>& ChunkList::records() {
  // The texts no longer move once the list is complete.
  for (std::size_t i = 0; i < records_.size(); ++i) records_[i].digest = digests_[i].c_str();
  return records_;
}

std::uint64_t ChunkList::LengthOf(const std::string& digest) const {
  const auto found = lengthOf_.find(digest);
  // 0 stands for an unknown digest, but a table row may also carry length 0, so the two cases look
  // alike to the caller.
  return found == lengthOf_.end() ? 0 : found->second;
}

// Cuts the file into pieces of n bytes with a shorter last one: 10 bytes with n = 4 give lengths
// 4, 4 and 2. An empty file adds nothing and still succeeds. After a read error the chunks added
// so far stay in the list.
ListError CutBasisFile(const std::string& path, std::uint64_t n, ChunkList* list) {
  const std::string shown = "'" + PrintableText(path) + "'";
  errno = 0;
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return {ListError::Kind::kUnreadable, "cannot open " + shown + ": " + Reason(errno)};
  std::vector<char> chunk(static_cast<std::size_t>(n));
  for (;;) {
    errno = 0;
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // Only bad() means a real read error; a short last piece sets the fail and end-of-file bits as
    // a matter of course.
    if (in.bad()) {
      return {ListError::Kind::kUnreadable, "cannot read " + shown + ": " + Reason(errno)};
    }
    const std::size_t filled = static_cast<std::size_t>(in.gcount());
    if (filled == 0) break;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.data());
    list->Add(Platform::WeakKeyOf(bytes, filled), Platform::DigestTextOf(bytes, filled), filled);
    if (filled < chunk.size()) break;
  }
  return {};
}

// Stops at the first malformed row, leaving the rows before it in the list. Line numbers start at
// 1 and include blank and comment lines, so they match what an editor shows.
ListError ReadTable(std::istream& in, const std::string& name, ChunkList* list) {
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    // Without this, a blank line with a Windows line end would count as a row, since the search
    // below skips only spaces and tabs.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream fields(line);
    std::string keyText, digest, lengthText, extra;
    fields >> keyText >> digest >> lengthText;
    std::uint64_t key = 0;
    std::uint64_t length = 0;
    const char* wrong = nullptr;
    // An empty third field covers every row that is too short. The extra read catches a fourth
    // field, so a comment after the length is refused too.
    if (lengthText.empty() || (fields >> extra)) {
      wrong = "expected three fields: weak key, digest text and length";
    } else if (!ParseNumber(keyText, (std::uint64_t{1} << 48) - 1, &key)) {
      wrong = "the weak key must be a decimal number below 2^48";
    } else if (!IsDigestText(digest)) {
      wrong = "the digest text must be 64 lowercase hexadecimal digits";
    } else if (!ParseNumber(lengthText, UINT64_MAX, &length)) {
      wrong = "the length must be a decimal number below 2^64";
    }
    if (wrong != nullptr) {
      return {ListError::Kind::kMalformed, PrintableText(name) + ":" + std::to_string(number) +
                                               ": malformed table line: " + wrong};
    }
    list->Add(key, digest, length);
  }
  return {};
}

ListError ReadTableFile(const std::string& path, ChunkList* list) {
  const std::string shown = "'" + PrintableText(path) + "'";
  errno = 0;
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return {ListError::Kind::kUnreadable, "cannot open " + shown + ": " + Reason(errno)};
  errno = 0;
  ListError error = ReadTable(in, path, list);
  // getline ends the loop alike at the end of the file and on a read error, so a table cut short
  // by an error would otherwise pass as complete. A malformed row found earlier keeps its own
  // message.
  if (error.kind == ListError::Kind::kNone && in.bad()) {
    return {ListError::Kind::kUnreadable, "cannot read " + shown + ": " + Reason(errno)};
  }
  return error;
}

void WriteTable(std::ostream& out, ChunkList& list) {
  out << "# chunk table: weak key, digest text, length\n";
  // Going through records() is what makes the digest pointers valid. ReadTable accepts this
  // output, as it skips the '#' heading.
  for (const ChunkRecord& record : list.records()) {
    out << record.weakKey << ' ' << record.digest << ' ' << record.length << '\n';
  }
}

bool WriteTableFile(const std::string& path, ChunkList& list, std::string* message) {
  const std::string shown = "'" + PrintableText(path) + "'";
  std::error_code code;
  // The overload with an error code does not throw. A path that does not exist yet is neither a
  // folder nor in place, so it takes the rename route.
  const std::filesystem::file_status status = std::filesystem::status(PathOf(path), code);
  if (std::filesystem::is_directory(status)) {
    *message = "cannot write the table to " + shown + ": it is a folder";
    return false;
  }
  // A device or pipe is written as it is; a file is replaced whole.
  const bool inPlace = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  // Process 412 writes "t.txt" as "t.txt.partial-412". The same folder keeps the rename within one
  // directory, and the process number keeps concurrent runs apart.
  const std::string written =
      inPlace ? path : path + ".partial-" + std::to_string(Os::CurrentProcessId());
  errno = 0;
  std::ofstream out(PathOf(written), std::ios::binary | std::ios::trunc);
  if (!out) {
    *message = "cannot write the table to " + shown + ": " + Reason(errno);
    return false;
  }
  errno = 0;
  WriteTable(out, list);
  // Pushes buffered data out so that a failure such as a full disk shows in the stream state, and
  // errno is saved before close can change it.
  out.flush();
  int error = errno;
  bool ok = static_cast<bool>(out);
  out.close();
  // Closing can fail as well; its error is taken only if nothing failed earlier, so the first
  // cause is the one reported.
  if (ok && out.fail()) {
    ok = false;
    error = errno;
  }
  if (ok && !inPlace) {
    std::filesystem::rename(PathOf(written), PathOf(path), code);
    if (code) {
      *message = "cannot write the table to " + shown + ": " + code.message();
      // This reuses code, so the message had to be built from the rename's error first.
      std::filesystem::remove(PathOf(written), code);
      return false;
    }
  }
  if (!ok) {
    *message = "cannot write the table to " + shown + ": " + Reason(error);
    // Only the partial file is deleted; a device or pipe named by the caller stays, and so does an
    // existing table.
    if (!inPlace) std::filesystem::remove(PathOf(written), code);
    return false;
  }
  return true;
}

}  // namespace ZVK::Tools

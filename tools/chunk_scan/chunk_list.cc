// Basis files cut into chunks, and table files read and written.
#include "tools/chunk_scan/chunk_list.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/caller_file.h"
#include "os/system_error_codes.h"
#include "solstice/digest_text.h"
#include "solstice/weak_key.h"

namespace ZVK::Tools {

void ChunkList::Add(std::uint64_t weakKey, std::string digest, std::uint64_t length) {
  lengthOf_.emplace(digest, length);
  digests_.push_back(std::move(digest));
  ChunkRecord record{};
  record.weakKey = weakKey;
  record.length = length;
  records_.push_back(record);
}

const std::vector<ChunkRecord>& ChunkList::records() {
  // The texts no longer move once the list is complete.
  for (std::size_t i = 0; i < records_.size(); ++i) records_[i].digest = digests_[i].c_str();
  return records_;
}

std::uint64_t ChunkList::LengthOf(const std::string& digest) const {
  const auto found = lengthOf_.find(digest);
  return found == lengthOf_.end() ? 0 : found->second;
}

std::string OpenFailureReason(std::uint32_t error) {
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

ListError CutBasisFile(const std::string& path, std::uint64_t n, ChunkList* list) {
  std::uint32_t error = 0;
  const Os::NativeFile file = Os::OpenFileForReading(path, &error);
  if (file == Os::kInvalidNativeFile) {
    return {ListError::Kind::kUnreadable,
            "cannot open '" + path + "': " + OpenFailureReason(error)};
  }
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(n));
  for (;;) {
    std::size_t filled = 0;
    while (filled < chunk.size()) {
      std::uint32_t got = 0;
      if (!Os::ReadFromFile(file, chunk.data() + filled,
                            static_cast<std::uint32_t>(chunk.size() - filled), &got)) {
        Os::CloseFile(file);
        return {ListError::Kind::kUnreadable, "cannot read '" + path + "'"};
      }
      if (got == 0) break;
      filled += got;
    }
    if (filled == 0) break;
    list->Add(Platform::WeakKeyOf(chunk.data(), filled),
              Platform::DigestTextOf(chunk.data(), filled), filled);
    if (filled < chunk.size()) break;
  }
  Os::CloseFile(file);
  return {};
}

namespace {

// A whole decimal number below `limit`, nothing else.
bool ParseNumber(const std::string& text, std::uint64_t limit, std::uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (result > (limit - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  return true;
}

}  // namespace

ListError ReadTableFile(const std::string& path, ChunkList* list) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    return {ListError::Kind::kUnreadable,
            "cannot open '" + path + "': " + (exists ? "cannot read it" : "no such file")};
  }
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream fields(line);
    std::string keyText, digest, lengthText, extra;
    fields >> keyText >> digest >> lengthText;
    std::uint64_t key = 0;
    std::uint64_t length = 0;
    const bool good = !lengthText.empty() && !(fields >> extra) &&
                      ParseNumber(keyText, (std::uint64_t{1} << 48) - 1, &key) &&
                      ParseNumber(lengthText, UINT64_MAX, &length);
    if (!good) {
      return {ListError::Kind::kMalformed,
              path + ":" + std::to_string(number) +
                  ": malformed table line: expected 'weak-key digest length' (the key and the "
                  "length as decimal numbers, the key below 2^48)"};
    }
    list->Add(key, digest, length);
  }
  if (in.bad()) return {ListError::Kind::kUnreadable, "cannot read '" + path + "'"};
  return {};
}

bool WriteTableFile(const std::string& path, ChunkList& list, std::string* message) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    *message = "cannot write '" + path + "'";
    return false;
  }
  std::fprintf(out, "# chunk table: weak key, digest text, length\n");
  for (const ChunkRecord& record : list.records()) {
    std::fprintf(out, "%" PRIu64 " %s %" PRIu64 "\n", record.weakKey, record.digest, record.length);
  }
  const bool ok = std::fflush(out) == 0 && std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !ok) {
    *message = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace ZVK::Tools

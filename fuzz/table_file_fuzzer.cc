// chunk-scan's table file reader, which reads what users hand it.
//
//   - It reads a table or names a malformed line, never anything else.
//   - A table it reads holds only chunks that can match: a key below 2^48
//     and 64 lowercase hexadecimal digits, one per line that is not blank
//     and not a comment; written out and read again, it is the same table.
//   - The malformed line it names is the first one: the lines before it
//     read as a table, the named one alone does not.
//
// Input: the table file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tools/chunk_scan/chunk_list.h"

using namespace ZVK::Tools;

namespace {

ListError Read(const std::string& text, ChunkList* list) {
  std::istringstream in(text);
  return ReadTable(in, "t", list);
}

bool IsDigestText(const char* text) {
  if (std::strlen(text) != 64) return false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ChunkList list;
  const ListError error = Read(text, &list);
  ZVK_FUZZ_CHECK(error.kind != ListError::Kind::kUnreadable);

  if (error.kind == ListError::Kind::kNone) {
    std::size_t chunkLines = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t start = line.find_first_not_of(" \t");
      if (start != std::string::npos && line[start] != '#') ++chunkLines;
    }
    ZVK_FUZZ_CHECK(list.size() == chunkLines);
    for (const ChunkRecord& record : list.records()) {
      ZVK_FUZZ_CHECK(record.weakKey < (std::uint64_t{1} << 48));
      ZVK_FUZZ_CHECK(IsDigestText(record.digest));
    }
    std::ostringstream written;
    WriteTable(written, list);
    ChunkList again;
    ZVK_FUZZ_CHECK(Read(written.str(), &again).kind == ListError::Kind::kNone);
    ZVK_FUZZ_CHECK(again.size() == list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const ChunkRecord& a = list.records()[i];
      const ChunkRecord& b = again.records()[i];
      ZVK_FUZZ_CHECK(a.weakKey == b.weakKey && a.length == b.length);
      ZVK_FUZZ_CHECK(std::strcmp(a.digest, b.digest) == 0);
    }
    return 0;
  }

  // "t:N: malformed table line: ..."
  ZVK_FUZZ_CHECK(error.message.rfind("t:", 0) == 0);
  const std::size_t colon = error.message.find(':', 2);
  ZVK_FUZZ_CHECK(colon != std::string::npos &&
                 error.message.compare(colon, 24, ": malformed table line: ") == 0);
  const std::size_t number = std::stoul(error.message.substr(2, colon - 2));
  ZVK_FUZZ_CHECK(number >= 1);
  std::istringstream lines(text);
  std::string before, named, line;
  for (std::size_t i = 1; std::getline(lines, line); ++i) {
    if (i < number) before += line + "\n";
    if (i == number) named = line;
  }
  ChunkList prefix, alone;
  ZVK_FUZZ_CHECK(Read(before, &prefix).kind == ListError::Kind::kNone);
  ZVK_FUZZ_CHECK(Read(named, &alone).kind == ListError::Kind::kMalformed);
  return 0;
}

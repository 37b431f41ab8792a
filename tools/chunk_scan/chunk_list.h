// ChunkList: the chunk descriptions that chunk-scan loads into SolsticeNative,
// and the two places they come from: a basis file cut into chunks, or a
// table file.
//
// A table file is text, one chunk per line: the weak key (decimal, below
// 2^48), the digest text (64 lowercase hexadecimal digits, the only form
// that can ever match) and the length (decimal), separated by spaces or
// tabs. Blank lines and lines that begin with '#' are skipped. Any other
// line is malformed. WriteTableFile writes that form, with a comment line
// first.
//
// Every failure says the system's reason.
//
// Thread rule: not thread-safe; one thread builds a list, and after that
// any number may read it.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "solstice/solstice_native.h"

namespace ZVK::Tools {

class ChunkList {
 public:
  void Add(std::uint64_t weakKey, std::string digest, std::uint64_t length);

  std::size_t size() const { return digests_.size(); }
  // The records for InitializeWithChunks; valid while the list is unchanged.
  const std::vector<ChunkRecord>& records();
  // The length of the first chunk with this digest text; 0 when none.
  std::uint64_t LengthOf(const std::string& digest) const;

 private:
  std::vector<std::string> digests_;
  std::vector<ChunkRecord> records_;
  std::unordered_map<std::string, std::uint64_t> lengthOf_;
};

// A failure to read a basis or table file, said for a person.
struct ListError {
  enum class Kind { kNone, kUnreadable, kMalformed } kind = Kind::kNone;
  std::string message;
};

// Cuts the file at `path` into chunks of n bytes and a short last one.
ListError CutBasisFile(const std::string& path, std::uint64_t n, ChunkList* list);

// Reads a table from `in`; `name` names it in messages. A malformed line is
// an error "NAME:LINE: malformed table line: what is wrong".
ListError ReadTable(std::istream& in, const std::string& name, ChunkList* list);

// Reads the table file at `path` (ReadTable).
ListError ReadTableFile(const std::string& path, ChunkList* list);

// Writes `list` to `out` in the table form, a comment line first.
void WriteTable(std::ostream& out, ChunkList& list);

// Writes `list` as a table file. A regular file (or a new one) is written
// beside its final name and renamed into place once whole, so a failed write
// leaves the old file as it was and no half table; anything else that
// exists (a device, a pipe) is written to as it is. False with *message set
// on failure.
bool WriteTableFile(const std::string& path, ChunkList& list, std::string* message);

}  // namespace ZVK::Tools

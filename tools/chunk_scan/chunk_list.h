// ChunkList: the chunk descriptions that chunk-scan loads into SolsticeNative,
// and the two places they come from: a basis file cut into chunks, or a
// table file.
//
// A table file is text, one chunk per line: the weak key (decimal), the
// digest text and the length (decimal), separated by spaces or tabs. Blank
// lines and lines that begin with '#' are skipped. WriteTableFile writes
// that form, with a comment line first.
//
// Thread rule: not thread-safe; one thread builds a list, and after that
// any number may read it.
#pragma once

#include <cstdint>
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

// Reads a table file. A malformed line is an error that names the line.
ListError ReadTableFile(const std::string& path, ChunkList* list);

// Writes `list` as a table file; false with *message set on failure.
bool WriteTableFile(const std::string& path, ChunkList& list, std::string* message);

// "no such file", "access denied, or not a regular file" or "system error N".
std::string OpenFailureReason(std::uint32_t error);

}  // namespace ZVK::Tools

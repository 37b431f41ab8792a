// The manifest's byte format: encoding, the checks of decoding, the JSON
// dump. docs/update-manifest.md describes the layout.
#include "tools/zvk_update/manifest.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "solstice/digest_text.h"
#include "tools/zvk_update/update_paths.h"

namespace ZVK::Update {
namespace {

// Turns a manifest into bytes and back, moves those bytes to and from disk, and prints a manifest
// as JSON. The layout is a fixed header, then the file, chunk and repeat records, then a SHA-256
// of all that precedes it. Decoder reads the sections in that order through one shared position;
// its header step proves that the counts match the input's length exactly, and the later steps
// rely on that. EncodeManifest writes the same fields in the same order, so a change to either
// side needs the matching change in the other.
constexpr std::uint8_t kMagic[8] = {0x89, 'Z', 'V', 'K', 'U', 'P', 'D', '\n'};
// 8 signature bytes, four 4-byte fields and five 8-byte fields: 8 + 16 + 40 = 64.
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kTrailerSize = 32;
constexpr std::size_t kFileFixedSize = 2 + 8 + 32;  // path length, size, SHA-256
constexpr std::size_t kChunkSize = 6 + 32;          // weak key, SHA-256
constexpr std::size_t kRepeatSize = 4 + 4 + 8;      // chunk, file, offset

// Writes the lowest byte first, whatever the machine's own byte order: 0x1234 in 2 bytes becomes
// 34 12. Higher bytes are dropped, so the value must fit the width.
void Put(std::vector<std::uint8_t>* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The inverse of Put: starts at the last byte and shifts each earlier one in below it. It checks
// no bounds; the caller must know that the bytes are there.
std::uint64_t Get(const std::uint8_t* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// a * b + c without overflow; false when it would overflow.
bool MulAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t* result) {
  // Divides instead of multiplying, so the test itself cannot overflow. If the maximum were 255, b
  // = 10 and c = 6 would allow a up to 24: 24 * 10 + 6 is 246, while 25 would give 256. A zero b
  // is tested first to avoid dividing by it.
  if (b != 0 && a > (std::numeric_limits<std::uint64_t>::max() - c) / b) return false;
  *result = a * b + c;
  return true;
}

// One decoding run over the caller's bytes. It keeps only a pointer to them, so they must stay
// valid until Run returns.
class Decoder {
 public:
  Decoder(const std::uint8_t* data, std::size_t size, Manifest* manifest, std::string* error)
      : data_(data), size_(size), m_(*manifest), error_(*error) {}
  bool Run();

 private:
  // Always returns false, so a check can store its message and leave in one statement.
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  bool Header();
  bool Files();
  bool Chunks();
  bool Repeats();

  const std::uint8_t* data_;
  std::size_t size_;
  Manifest& m_;
  std::string& error_;
  std::uint64_t fileCount_ = 0, chunkCount_ = 0, repeatCount_ = 0, totalBytes_ = 0, pathBytes_ = 0;
  // Offset of the next unread byte. Header sets it past the fixed fields, and each later step
  // leaves it where the next section starts.
  std::size_t at_ = 0;
};

// The order is fixed: each step uses what earlier ones read and checked, and the first failure
// stops the rest. The manifest may then be partly filled.
bool Decoder::Run() {
  m_ = Manifest{};
  return Header() && Files() && Chunks() && Repeats();
}

bool Decoder::Header() {
  const std::size_t least = kHeaderSize + kTrailerSize;
  // Must come first: the fixed offsets read below, and the subtraction of the trailer size, need
  // at least this many bytes.
  if (size_ < least) {
    return Fail("truncated: " + std::to_string(size_) + " bytes, fewer than the " +
                std::to_string(least) + " of an empty manifest");
  }
  if (std::memcmp(data_, kMagic, sizeof kMagic) != 0) {
    return Fail("not a manifest: its first bytes are not a manifest's signature");
  }
  // Tested before the other fields, since their meaning depends on the version.
  const std::uint64_t version = Get(data_ + 8, 4);
  if (version != kManifestVersion) {
    return Fail("format version " + std::to_string(version) +
                ", which this tool does not read (it reads version " +
                std::to_string(kManifestVersion) + ")");
  }
  const std::uint64_t n = Get(data_ + 12, 4);
  // Zero is refused because the chunk counts of the files are worked out from this length.
  if (n == 0 || n > kMaxChunkLength) {
    return Fail("chunk length " + std::to_string(n) + " is outside 1 to " +
                std::to_string(kMaxChunkLength));
  }
  m_.chunkLength = static_cast<std::uint32_t>(n);
  fileCount_ = Get(data_ + 16, 4);
  const std::uint64_t flags = Get(data_ + 20, 4);
  chunkCount_ = Get(data_ + 24, 8);
  repeatCount_ = Get(data_ + 32, 8);
  totalBytes_ = Get(data_ + 40, 8);
  pathBytes_ = Get(data_ + 48, 8);
  const std::uint64_t reserved = Get(data_ + 56, 8);
  if (flags != 0 || reserved != 0) return Fail("reserved header fields are not zero");
  if (chunkCount_ > kMaxChunks) {
    return Fail("chunk count " + std::to_string(chunkCount_) + " is above the limit of " +
                std::to_string(kMaxChunks));
  }
  // The length the header describes, each step checked for overflow.
  std::uint64_t expected = 0;
  // Starts from the 96 bytes of header and trailer. Two files, three chunks, one repeat and 10
  // path bytes give 96 + 84 + 114 + 16 + 10 = 320. The running sum is passed by value as c, so
  // writing the result back into it is fine.
  if (!MulAdd(fileCount_, kFileFixedSize, kHeaderSize + kTrailerSize, &expected) ||
      !MulAdd(chunkCount_, kChunkSize, expected, &expected) ||
      !MulAdd(repeatCount_, kRepeatSize, expected, &expected) ||
      !MulAdd(pathBytes_, 1, expected, &expected)) {
    return Fail("the counts of the header overflow (" + std::to_string(fileCount_) + " files, " +
                std::to_string(chunkCount_) + " chunks, " + std::to_string(repeatCount_) +
                " repeats, " + std::to_string(pathBytes_) + " path bytes)");
  }
  if (expected > size_) {
    return Fail("truncated: the header describes " + std::to_string(expected) +
                " bytes, there are " + std::to_string(size_));
  }
  // Together with the test above this demands an exact match, so the variable path bytes are the
  // only thing left that could shift the later sections.
  if (expected < size_) {
    return Fail(std::to_string(size_ - expected) + " bytes more than the header describes (" +
                std::to_string(expected) + ")");
  }
  // The trailer cannot cover itself, so the hash stops where it begins.
  const Digest actual = Sha256Of(data_, size_ - kTrailerSize);
  if (std::memcmp(actual.data(), data_ + size_ - kTrailerSize, kTrailerSize) != 0) {
    return Fail("its SHA-256 does not match its contents: the manifest is damaged or altered");
  }
  std::copy(data_ + size_ - kTrailerSize, data_ + size_, m_.digest.begin());
  at_ = kHeaderSize;
  return true;
}

// Reads the file records and rebuilds what is not stored: each file's first chunk and chunk count.
// Its totals must end up equal to the header's, which ties the chunk section to the files.
bool Decoder::Files() {
  // Sizes are checked against the counts above, so these allocations are
  // bounded by the manifest's own length.
  m_.files.resize(static_cast<std::size_t>(fileCount_));
  std::uint64_t chunks = 0, bytes = 0, pathBytes = 0;
  std::vector<std::string> paths;
  paths.reserve(m_.files.size());
  const std::size_t end = size_ - kTrailerSize;
  for (std::size_t i = 0; i < m_.files.size(); ++i) {
    ManifestFile& file = m_.files[i];
    const std::string which = "file " + std::to_string(i + 1);
    // Compares the bytes left instead of adding to the position, so nothing can wrap around. The
    // trailer is not counted as room for records.
    if (end - at_ < kFileFixedSize) return Fail("truncated in " + which);
    const std::size_t length = static_cast<std::size_t>(Get(data_ + at_, 2));
    at_ += 2;
    pathBytes += length;
    // Holding the paths to the header's total keeps a long path from eating into the chunk records
    // that follow.
    if (pathBytes > pathBytes_ || end - at_ < length + 8 + 32) {
      return Fail("the paths take more than the " + std::to_string(pathBytes_) +
                  " bytes that the header says (at " + which + ")");
    }
    file.path.assign(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    file.size = Get(data_ + at_, 8);
    std::copy(data_ + at_ + 8, data_ + at_ + 40, file.digest.begin());
    at_ += 40;
    if (const std::string fault = PathFault(file.path); !fault.empty()) {
      return Fail(which + " " + QuotedPath(file.path) + ": " + fault);
    }
    // Strictly ascending order means that comparing neighbours is enough to find duplicates. The
    // comparison is by bytes, not by any language's sorting rules.
    if (i > 0 && !(m_.files[i - 1].path < file.path)) {
      if (m_.files[i - 1].path == file.path) {
        return Fail("the path " + QuotedPath(file.path) + " is listed twice");
      }
      return Fail(which + " " + QuotedPath(file.path) + " is out of order (paths are sorted)");
    }
    // Derived from the sizes before this file. With chunk length 100, sizes 250, 0 and 100 give
    // counts 3, 0 and 1 and first chunks 0, 3 and 3.
    file.firstChunk = chunks;
    file.chunkCount = ChunkCountOf(file.size, m_.chunkLength);
    // This test keeps chunks at or below chunkCount_, so the subtraction cannot wrap: with 5 in
    // the header and 3 used, a file that needs 3 more is refused. The second half catches a byte
    // total that wraps past 64 bits.
    if (file.chunkCount > chunkCount_ - chunks || bytes + file.size < bytes) {
      return Fail("the file sizes need more chunks of " + std::to_string(m_.chunkLength) +
                  " bytes than the " + std::to_string(chunkCount_) + " that the header says (at " +
                  which + " " + QuotedPath(file.path) + ", " + std::to_string(file.size) +
                  " bytes)");
    }
    chunks += file.chunkCount;
    bytes += file.size;
    paths.push_back(file.path);
  }
  // The loop refuses only too many path bytes. Too few would leave the position short of the chunk
  // section, so equality is checked here.
  if (pathBytes != pathBytes_) {
    return Fail("the paths take " + std::to_string(pathBytes) + " bytes, the header says " +
                std::to_string(pathBytes_));
  }
  if (chunks != chunkCount_) {
    return Fail("the file sizes need " + std::to_string(chunks) + " chunks of " +
                std::to_string(m_.chunkLength) + " bytes, the header says " +
                std::to_string(chunkCount_));
  }
  if (bytes != totalBytes_) {
    return Fail("the file sizes add up to " + std::to_string(bytes) + " bytes, the header says " +
                std::to_string(totalBytes_));
  }
  // Concerns the paths as a set, so it has to wait until all of them are read.
  if (const std::string fault = PathSetFault(paths); !fault.empty()) return Fail(fault);
  return true;
}

// Needs no bounds checks of its own: the header matched the exact length, and Files used exactly
// the path bytes it announced.
bool Decoder::Chunks() {
  m_.chunks.resize(static_cast<std::size_t>(chunkCount_));
  for (ManifestChunk& chunk : m_.chunks) {
    // Weak keys take 6 bytes on disk, so only their low 48 bits survive encoding.
    chunk.weakKey = Get(data_ + at_, 6);
    std::copy(data_ + at_ + 6, data_ + at_ + kChunkSize, chunk.digest.begin());
    at_ += kChunkSize;
  }
  return true;
}

// Reads the repeats and checks that each names an existing chunk and file and lies wholly inside
// that file.
bool Decoder::Repeats() {
  m_.repeats.resize(static_cast<std::size_t>(repeatCount_));
  for (std::size_t i = 0; i < m_.repeats.size(); ++i) {
    ManifestRepeat& repeat = m_.repeats[i];
    repeat.chunk = static_cast<std::uint32_t>(Get(data_ + at_, 4));
    repeat.file = static_cast<std::uint32_t>(Get(data_ + at_ + 4, 4));
    repeat.offset = Get(data_ + at_ + 8, 8);
    at_ += kRepeatSize;
    const std::string which = "repeat " + std::to_string(i + 1);
    // Must precede the lookups below, which index both vectors with these numbers.
    if (repeat.chunk >= m_.chunks.size() || repeat.file >= m_.files.size()) {
      return Fail(which + " names chunk " + std::to_string(repeat.chunk) + " of file " +
                  std::to_string(repeat.file) + ", which do not exist");
    }
    const ManifestFile& owner = m_.files[m_.FileOfChunk(repeat.chunk)];
    const std::uint64_t length = m_.ChunkLengthOf(owner, repeat.chunk - owner.firstChunk);
    const ManifestFile& in = m_.files[repeat.file];
    // The first half keeps the subtraction from wrapping. For a 1000-byte file and a 300-byte
    // chunk, offset 700 is the last one accepted; 701 leaves only 299 bytes.
    if (repeat.offset > in.size || in.size - repeat.offset < length) {
      return Fail(which + " lies past the end of " + QuotedPath(in.path));
    }
    if (i > 0) {
      const ManifestRepeat& before = m_.repeats[i - 1];
      // Requires strictly rising (chunk, file) pairs: (2,1), (2,4), (3,0) passes, while a second
      // (2,4) is refused. So a pair has at most one repeat.
      if (before.chunk > repeat.chunk ||
          (before.chunk == repeat.chunk && before.file >= repeat.file)) {
        return Fail(which + " is out of order or repeats a (chunk, file) pair");
      }
    }
  }
  return true;
}

}  // namespace

// Binary search over firstChunk, which never falls from file to file. Empty files share their
// number with the next file: with counts 3, 0 and 1 the first chunks are 0, 3 and 3, and chunk 3
// belongs to the last file. The chunk must exist; Decoder::Repeats checks that before it asks.
std::uint32_t Manifest::FileOfChunk(std::uint64_t chunk) const {
  // The last file whose first chunk is at most `chunk` and that has chunks.
  const auto it = std::upper_bound(
      files.begin(), files.end(), chunk,
      [](std::uint64_t value, const ManifestFile& file) { return value < file.firstChunk; });
  auto index = static_cast<std::uint32_t>(it - files.begin()) - 1;
  while (files[index].chunkCount == 0 || chunk >= files[index].firstChunk + files[index].chunkCount)
    --index;
  return index;
}

std::uint64_t Manifest::totalBytes() const {
  std::uint64_t total = 0;
  for (const ManifestFile& file : files) total += file.size;
  return total;
}

// Takes a pointer because it also stores the new digest in the manifest. It checks nothing: files
// and repeats must already be in the order that Decoder accepts, and the values must fit their
// fields.
std::vector<std::uint8_t> EncodeManifest(Manifest* manifest) {
  std::uint64_t pathBytes = 0;
  for (const ManifestFile& file : manifest->files) pathBytes += file.path.size();
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderSize + manifest->files.size() * kFileFixedSize + pathBytes +
              manifest->chunks.size() * kChunkSize + manifest->repeats.size() * kRepeatSize +
              kTrailerSize);
  out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
  Put(&out, kManifestVersion, 4);
  Put(&out, manifest->chunkLength, 4);
  Put(&out, manifest->files.size(), 4);
  // The flags field; this and the last header field must be zero, or Decoder::Header refuses the
  // manifest.
  Put(&out, 0, 4);
  Put(&out, manifest->chunks.size(), 8);
  Put(&out, manifest->repeats.size(), 8);
  Put(&out, manifest->totalBytes(), 8);
  Put(&out, pathBytes, 8);
  Put(&out, 0, 8);
  for (const ManifestFile& file : manifest->files) {
    Put(&out, file.path.size(), 2);
    out.insert(out.end(), file.path.begin(), file.path.end());
    Put(&out, file.size, 8);
    out.insert(out.end(), file.digest.begin(), file.digest.end());
  }
  for (const ManifestChunk& chunk : manifest->chunks) {
    Put(&out, chunk.weakKey, 6);
    out.insert(out.end(), chunk.digest.begin(), chunk.digest.end());
  }
  for (const ManifestRepeat& repeat : manifest->repeats) {
    Put(&out, repeat.chunk, 4);
    Put(&out, repeat.file, 4);
    Put(&out, repeat.offset, 8);
  }
  // Computed before the trailer is appended, so it covers exactly the bytes that the decoder
  // hashes.
  manifest->digest = Sha256Of(out.data(), out.size());
  out.insert(out.end(), manifest->digest.begin(), manifest->digest.end());
  return out;
}

// On failure the manifest may hold the parts decoded so far; use it only after true.
bool DecodeManifest(const std::uint8_t* data, std::size_t size, Manifest* manifest,
                    std::string* error) {
  return Decoder(data, size, manifest, error).Run();
}

bool ReadManifestFile(const std::string& path, Manifest* manifest, std::string* error) {
  std::ifstream in(FromUtf8(path), std::ios::binary);
  if (!in) {
    *error = "cannot open the manifest '" + path + "'";
    return false;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "cannot read the manifest '" + path + "'";
    return false;
  }
  // Collects the decoder's message apart, so that the path can be put in front of it.
  std::string fault;
  if (!DecodeManifest(bytes.data(), bytes.size(), manifest, &fault)) {
    *error = "the manifest '" + path + "' is refused: " + fault;
    return false;
  }
  return true;
}

// Writes under a temporary name beside the target and renames at the end, so a failed write leaves
// an existing manifest untouched. The temporary file is not removed on failure; the next attempt
// truncates it.
bool WriteManifestFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       std::string* error) {
  const std::filesystem::path final = FromUtf8(path);
  std::filesystem::path part = final;
  part += kPartSuffix;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out before the state is tested; otherwise a write error could show up
    // only in the destructor, where nobody sees it.
    out.flush();
    if (!out) {
      *error = "cannot write '" + ToUtf8(part) + "'";
      return false;
    }
  }
  std::error_code code;
  // Runs after the block above has closed the stream, as Windows may refuse to rename an open
  // file. The error_code overload reports failure without throwing.
  std::filesystem::rename(part, final, code);
  if (code) {
    *error = "cannot rename '" + ToUtf8(part) + "' to '" + path + "': " + code.message();
    return false;
  }
  return true;
}

// Uses ordered_json so that keys appear in the order written here, not sorted. The top-level
// digest has meaning only once the manifest has been encoded or decoded.
std::string ManifestJson(const Manifest& manifest) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const ManifestFile& file : manifest.files) {
    nlohmann::ordered_json chunks = nlohmann::ordered_json::array();
    for (std::uint64_t i = 0; i < file.chunkCount; ++i) {
      const ManifestChunk& chunk = manifest.chunks[file.firstChunk + i];
      chunks.push_back({{"weak_key", chunk.weakKey},
                        {"length", manifest.ChunkLengthOf(file, i)},
                        {"sha256", HexOf(chunk.digest)}});
    }
    files.push_back({{"path", file.path},
                     {"size", file.size},
                     {"sha256", HexOf(file.digest)},
                     {"chunks", std::move(chunks)}});
  }
  nlohmann::ordered_json repeats = nlohmann::ordered_json::array();
  for (const ManifestRepeat& repeat : manifest.repeats) {
    // The chunk stays an index into the whole manifest, counted across the files in order, while
    // the file is given by its path.
    repeats.push_back({{"chunk", repeat.chunk},
                       {"file", manifest.files[repeat.file].path},
                       {"offset", repeat.offset}});
  }
  const nlohmann::ordered_json json = {{"format_version", kManifestVersion},
                                       {"sha256", HexOf(manifest.digest)},
                                       {"chunk_length", manifest.chunkLength},
                                       {"files", std::move(files)},
                                       {"repeats", std::move(repeats)}};
  // Paths are UTF-8 (checked); replace keeps the dump going for anything else.
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace ZVK::Update

/*
 * Makes repeatable test bytes, describes them as chunk records through the library's own key and
 * digest functions, and puts them on disk for the life of a TempFile.
 */
#include "tests/cpp/solstice_files.h"

#include <atomic>
#include <fstream>

#include "os/process_info.h"
#include "solstice/digest_text.h"
#include "solstice/weak_key.h"

namespace ZVK::Testing {

Bytes Pseudorandom(std::uint32_t seed, std::size_t size) {
  Bytes bytes(size, '\0');
  // A xorshift state of zero would stay zero; the + 1 makes seed 0 start from 1.
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<char>(x >> 24);
  }
  return bytes;
}

zvk::solstice::Chunk ChunkOf(const Bytes& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return {Platform::WeakKeyOf(data, bytes.size()), Platform::DigestTextOf(data, bytes.size()),
          bytes.size()};
}

TempFile::TempFile(const Bytes& content) {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test processes apart, the counter the objects within one.
  path_ = std::filesystem::temp_directory_path() /
          ("cpp_solstice_test_" + std::to_string(Os::CurrentProcessId()) + "_" +
           std::to_string(++counter) + ".bin");
  // The temporary stream closes at the end of this statement, so the content is written out before
  // a test opens the path.
  std::ofstream(path_, std::ios::binary)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
}

TempFile::~TempFile() { std::filesystem::remove(path_); }

}  // namespace ZVK::Testing

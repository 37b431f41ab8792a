// The manifest's byte format: a round trip keeps everything, and every cut
// or flipped byte of a manifest is refused, never read past.
#include "tools/zvk_update/manifest.h"

#include <gtest/gtest.h>

namespace ZVK::Update {
namespace {

Manifest Sample() {
  Manifest m;
  m.chunkLength = 8;
  m.files = {{"a/b.bin", 20, {}, 0, 3}, {"c", 0, {}, 3, 0}, {"d", 8, {}, 3, 1}};
  m.chunks.resize(4);
  for (std::size_t i = 0; i < m.chunks.size(); ++i) {
    m.chunks[i].weakKey = 0xABCDEF012345ull + i;
    m.chunks[i].digest.fill(static_cast<std::uint8_t>(i + 1));
  }
  m.files[0].digest.fill(0x11);
  m.files[2].digest.fill(0x22);
  m.repeats = {{3, 0, 5}};
  return m;
}

TEST(ManifestTest, ARoundTripKeepsEveryField) {
  Manifest written = Sample();
  const std::vector<std::uint8_t> bytes = EncodeManifest(&written);
  // 64 of header, 3 files, 4 chunks, 1 repeat, 32 of digest.
  EXPECT_EQ(bytes.size(), 64u + 3 * 42 + 9 + 4 * 38 + 16 + 32);
  Manifest read;
  std::string error;
  ASSERT_TRUE(DecodeManifest(bytes.data(), bytes.size(), &read, &error)) << error;
  EXPECT_EQ(read.chunkLength, 8u);
  ASSERT_EQ(read.files.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read.files[i].path, written.files[i].path);
    EXPECT_EQ(read.files[i].size, written.files[i].size);
    EXPECT_EQ(read.files[i].digest, written.files[i].digest);
    EXPECT_EQ(read.files[i].firstChunk, written.files[i].firstChunk);
    EXPECT_EQ(read.files[i].chunkCount, written.files[i].chunkCount);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(read.chunks[i].weakKey, written.chunks[i].weakKey);
    EXPECT_EQ(read.chunks[i].digest, written.chunks[i].digest);
  }
  EXPECT_EQ(read.repeats, written.repeats);
  EXPECT_EQ(read.digest, written.digest);
  EXPECT_EQ(read.digest, Sha256Of(bytes.data(), bytes.size() - 32));
  EXPECT_EQ(read.FileOfChunk(3), 2u);
  EXPECT_EQ(read.ChunkLengthOf(read.files[0], 2), 4u);
}

TEST(ManifestTest, EveryCutAndEveryFlippedByteIsRefused) {
  Manifest m = Sample();
  const std::vector<std::uint8_t> bytes = EncodeManifest(&m);
  Manifest read;
  std::string error;
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    // A copy of exactly `size` bytes, so that a read past it would be seen
    // by the sanitizers.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + size);
    EXPECT_FALSE(DecodeManifest(cut.data(), cut.size(), &read, &error)) << size;
    EXPECT_FALSE(error.empty()) << size;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::vector<std::uint8_t> flipped = bytes;
    flipped[at] ^= 0x01;
    EXPECT_FALSE(DecodeManifest(flipped.data(), flipped.size(), &read, &error)) << at;
  }
}

}  // namespace
}  // namespace ZVK::Update

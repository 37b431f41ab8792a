// A ByteSource that reads the ranges from a folder holding the new version.
//
// Thread rule: as ByteSource.
#pragma once

#include <atomic>
#include <filesystem>

#include "tools/zvk_update/byte_source.h"

namespace ZVK::Update {

class FolderSource final : public ByteSource {
 public:
  FolderSource(std::filesystem::path folder, const SourceOptions& options)
      : folder_(std::move(folder)), options_(options) {}
  bool Fetch(const std::vector<ByteRange>& ranges,
             const std::function<bool(std::size_t, const std::uint8_t*)>& arrived,
             std::string* error) override;
  std::uint64_t bytesReceived() const override { return received_.load(); }

 private:
  std::filesystem::path folder_;
  SourceOptions options_;
  std::atomic<std::uint64_t> received_{0};
};

}  // namespace ZVK::Update

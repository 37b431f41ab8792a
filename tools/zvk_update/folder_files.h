// The files under a folder, as manifests and plans see them: regular files
// by their relative paths (UTF-8, '/' between folders), in byte order.
//
// Thread rule: pure functions of the file system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ZVK::Update {

struct FolderFile {
  std::string path;  // relative to the folder
  std::uint64_t size = 0;
};

struct FolderListing {
  std::vector<FolderFile> files;
  // Entries that are neither regular files nor folders (symbolic links,
  // devices, ...): never followed, read or removed.
  std::vector<std::string> others;
};

// Lists `root`, which must be a folder; false with *error otherwise or when
// a folder under it cannot be read.
bool ListFolder(const std::filesystem::path& root, FolderListing* listing, std::string* error);

}  // namespace ZVK::Update

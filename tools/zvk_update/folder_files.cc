// Folder listings: a walk that follows no link.
#include "tools/zvk_update/folder_files.h"

#include <algorithm>
#include <system_error>

#include "tools/zvk_update/update_paths.h"

namespace ZVK::Update {

// Walks the tree under a root and splits what it finds into regular files with their sizes and all
// other entries, folders left out. Entries are appended as the walk goes, so a failure part way
// leaves a partial, unsorted listing.
bool ListFolder(const std::filesystem::path& root, FolderListing* listing, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code code;
  // symlink_status does not follow links, so a root that is itself a link is refused, as is a
  // missing one.
  if (!fs::is_directory(fs::symlink_status(root, code))) {
    *error = "'" + ToUtf8(root) + "' is not a folder";
    return false;
  }
  fs::recursive_directory_iterator it(root, fs::directory_options::none, code);
  // An error also ends the walk, so `code` has to be looked at after the loop to tell a failure
  // from the normal end.
  for (const fs::recursive_directory_iterator end; !code && it != end; it.increment(code)) {
    const fs::file_status status = it->symlink_status(code);
    if (code) break;
    const std::u8string generic = it->path().lexically_relative(root).generic_u8string();
    const std::string relative(generic.begin(), generic.end());
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) {
      listing->others.push_back(relative);
      continue;
    }
    const std::uintmax_t size = it->file_size(code);
    if (code) break;
    listing->files.push_back({relative, static_cast<std::uint64_t>(size)});
  }
  if (code) {
    *error = "cannot list '" + ToUtf8(root) + "': " + code.message();
    return false;
  }
  // Directory order varies between systems; sorting makes equal trees give equal lists.
  std::sort(listing->files.begin(), listing->files.end(),
            [](const FolderFile& a, const FolderFile& b) { return a.path < b.path; });
  std::sort(listing->others.begin(), listing->others.end());
  return true;
}

}  // namespace ZVK::Update

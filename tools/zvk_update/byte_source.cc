// OpenByteSource: a URL or a folder.
#include "tools/zvk_update/byte_source.h"

#include <filesystem>

#include "tools/zvk_update/folder_source.h"
#include "tools/zvk_update/http_source.h"
#include "tools/zvk_update/update_paths.h"

namespace ZVK::Update {

// Decides by the text first and the disk second: a web prefix wins without a folder check, and any
// other string must name an existing folder.
std::unique_ptr<ByteSource> OpenByteSource(const std::string& source, const SourceOptions& options,
                                           std::string* error) {
  if (source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0) {
    return std::make_unique<HttpSource>(source, options);
  }
  // With a code to fill, is_directory does not throw; a failed lookup counts as no folder.
  std::error_code code;
  if (std::filesystem::is_directory(FromUtf8(source), code)) {
    return std::make_unique<FolderSource>(FromUtf8(source), options);
  }
  *error = "the source '" + source + "' is neither a folder nor an http:// or https:// URL";
  return nullptr;
}

}  // namespace ZVK::Update

// FolderSource: positional reads, a try per range more when its bytes are
// wrong (a file being replaced meanwhile may be right the next time).
#include "tools/zvk_update/folder_source.h"

#include <vector>

#include "os/random_access_file.h"
#include "tools/zvk_update/update_paths.h"

namespace ZVK::Update {

// Reads the ranges one after another on the calling thread and lets the callback judge the bytes
// of each. Bytes that it rejects are read again up to the limit of tries, while a file that cannot
// be read or is too short ends the run at once.
bool FolderSource::Fetch(const std::vector<ByteRange>& ranges,
                         const std::function<bool(std::size_t, const std::uint8_t*)>& arrived,
                         std::string* error) {
  std::vector<std::uint8_t> buffer;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const ByteRange& range = ranges[i];
    const std::string path = ToUtf8(Under(folder_, range.path));
    // One buffer serves every range, so the pointer given to `arrived` holds only during that
    // call.
    buffer.resize(static_cast<std::size_t>(range.length));
    bool good = false;
    for (unsigned attempt = 0; attempt < std::max(1u, options_.tries) && !good; ++attempt) {
      // Opened anew for each try, so a file replaced under the same path is seen.
      Os::RandomAccessFile in;
      std::size_t got = 0;
      if (!in.Open(path, Os::RandomAccessFile::Mode::kRead, error) ||
          !in.ReadAt(range.offset, buffer.data(), buffer.size(), &got, error)) {
        return false;
      }
      // Counts every try, so the total can exceed the sum of the ranges.
      received_ += got;
      if (got != range.length) {
        *error = "'" + path + "' ends before byte " + std::to_string(range.offset + range.length) +
                 ": it is not the file of the manifest";
        return false;
      }
      good = arrived(i, buffer.data());
    }
    if (!good) {
      *error = "bytes " + std::to_string(range.offset) + " to " +
               std::to_string(range.offset + range.length - 1) + " of '" + path +
               "' are not those of the manifest (SHA-256 differs)";
      return false;
    }
  }
  return true;
}

}  // namespace ZVK::Update

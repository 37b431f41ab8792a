// The system's directory for temporary files.
//
// Thread rule: may be called from any thread; nothing is cached, so a change
// of the environment shows at the next call.
#pragma once

#include <string>

namespace ZVK::Os {

// The directory in UTF-8 with a trailing separator. On Windows it is what
// GetTempPathW gives (TMP, TEMP, USERPROFILE or the Windows directory); on
// Linux $TMPDIR when it is set to an absolute path, otherwise "/tmp/". The
// directory is not checked or created.
std::string SystemTemporaryDirectory();

}  // namespace ZVK::Os

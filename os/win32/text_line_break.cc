// Win32 backend of the text line break: a text-mode stream writes CR LF.
#include "os/text_line_break.h"

namespace ZVK::Os {

const char* TextLineBreak() { return "\r\n"; }

}  // namespace ZVK::Os

// Whether the process's standard error is an interactive terminal, for
// programs that draw progress only where a person watches.
//
// Thread rule: may be called from any thread.
#pragma once

namespace ZVK::Os {

bool StandardErrorIsTerminal();

}  // namespace ZVK::Os

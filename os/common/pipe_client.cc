// What every pipe client has unless its backend does better: the defaults
// that let a scripted stand-in implement only reads and writes.
#include "os/named_pipe.h"

namespace ZVK::Os {

bool PipeClient::WaitForData(int /*timeoutMs*/, std::uint32_t* /*error*/) { return true; }

void PipeClient::Shutdown() {}

bool PipeClient::IsConnected() { return true; }

}  // namespace ZVK::Os

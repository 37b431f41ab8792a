#include "client/transport/named_pipe_connection.h"

#include "os/named_pipe.h"

namespace ZVK::Platform {

NamedPipeConnection::NamedPipeConnection(std::string pipeName) : pipeName_(std::move(pipeName)) {
  if (pipeName_.empty()) throw "Pipename cannot be empty";
}

bool NamedPipeConnection::Connect() {
  try {
    auto stream = std::make_unique<NamedPipeStream>(Os::PipePathForName(pipeName_));
    // A replaced stream closes its handle; the host sees that instance end.
    stream_ = std::move(stream);
    return true;
  } catch (...) {
    return false;
  }
}

bool NamedPipeConnection::EnsureConnected() {
  if (pipeName_.empty()) return false;
  if (stream_) return true;
  return Connect();
}

}  // namespace ZVK::Platform

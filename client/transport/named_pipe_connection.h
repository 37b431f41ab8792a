// The library's connection to the platform host: the pipe name and the
// lazily opened stream, kept for the rest of the process once open.
//
// Thread rule: Connect and EnsureConnected are not synchronised here; the
// initialisation and the pipe exchange serialise them.
#pragma once

#include <memory>
#include <string>

#include "client/transport/named_pipe_stream.h"

namespace ZVK::Platform {

class NamedPipeConnection {
 public:
  // Stores `pipeName` (without the "\\.\pipe\" prefix); does not touch the
  // pipe. Throws the text "Pipename cannot be empty" for an empty name.
  explicit NamedPipeConnection(std::string pipeName);
  NamedPipeConnection(const NamedPipeConnection&) = delete;
  NamedPipeConnection& operator=(const NamedPipeConnection&) = delete;

  // Opens a new stream on the pipe's full path. On success it replaces any
  // earlier stream and the result is true; on any failure the stream stays as
  // it was and the result is false. Never throws; the failure's text is
  // dropped. A name holding '\' or '/' never connects.
  bool Connect();

  // True when a stream is present; otherwise tries Connect.
  bool EnsureConnected();

  const std::string& pipeName() const { return pipeName_; }

  // The open stream, or null before the first successful Connect.
  NamedPipeStream* stream() const { return stream_.get(); }

 private:
  std::string pipeName_;
  std::unique_ptr<NamedPipeStream> stream_;
};

}  // namespace ZVK::Platform

// POSIX backend of system error texts: our own words for the Windows codes
// that this backend reports.
#include "os/system_error_text.h"

#include "os/system_error_codes.h"

namespace ZVK::Os {

std::string SystemErrorText(std::uint32_t code) {
  switch (code) {
    case kErrorSuccess:
      return "no error";
    case kErrorFileNotFound:
      return "no pipe of that name is being served";
    case kErrorAccessDenied:
      return "access is denied (the pipe's server runs as another user)";
    case kErrorNotEnoughMemory:
      return "not enough memory";
    case kErrorInvalidParameter:
      return "an argument is not valid";
    case kErrorBrokenPipe:
      return "the pipe has been ended";
    case kErrorInvalidName:
      return "the pipe name is not valid";
    case kErrorFilenameTooLong:
      return "the pipe name is too long";
    case kErrorAlreadyExists:
      return "a pipe of that name already exists";
    case kErrorPipeBusy:
      return "the pipe is busy with another client";
    case kErrorNoData:
      return "the pipe is being closed";
    case kErrorPipeNotConnected:
      return "no process is on the other end of the pipe";
    case kErrorWaitTimeout:
      return "the wait timed out";
    case kErrorOperationAborted:
      return "the operation was aborted";
    default:
      return "unknown system error";
  }
}

}  // namespace ZVK::Os

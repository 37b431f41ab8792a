// POSIX backend: errno to Windows system error code.
#include "os/posix/posix_error.h"

#include <cerrno>

#include "os/system_error_codes.h"

namespace ZVK::Os::Posix {

// Maps each errno value to one fixed code through a stateless switch. Several values share a code,
// so the result cannot be turned back: ENOENT and ECONNREFUSED both give kErrorFileNotFound.
std::uint32_t WindowsCodeFromErrno(int err) {
  switch (err) {
    case 0:
      return kErrorSuccess;
    case ENOENT:
    case ECONNREFUSED:
      return kErrorFileNotFound;
    case EACCES:
    case EPERM:
      return kErrorAccessDenied;
    case ENOMEM:
    case ENOBUFS:
      return kErrorNotEnoughMemory;
    case EINVAL:
    case EBADF:
      return kErrorInvalidParameter;
    case EPIPE:
      return kErrorNoData;
    case ECONNRESET:
    case ECONNABORTED:
      return kErrorBrokenPipe;
    case ENOTCONN:
      return kErrorPipeNotConnected;
    case EAGAIN:
      return kErrorPipeBusy;
    case EADDRINUSE:
      return kErrorAlreadyExists;
    case ENAMETOOLONG:
      return kErrorFilenameTooLong;
    case ETIMEDOUT:
      return kErrorWaitTimeout;
    // A value without a case, such as EINTR, still becomes a failure, so only 0 reads as success.
    default:
      return kErrorGenFailure;
  }
}

}  // namespace ZVK::Os::Posix

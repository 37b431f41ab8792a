#include "tools/zvk_host/system_error_text.h"

#include "os/system_error_codes.h"

namespace ZVK::Host {
namespace {

// Codes a process start or a pipe creation reports; 3 and 193 come only from
// Windows (a missing directory, a file that is no program).
constexpr std::uint32_t kErrorPathNotFound = 3;
constexpr std::uint32_t kErrorBadExeFormat = 193;

const char* Meaning(std::uint32_t code) {
  switch (code) {
    case Os::kErrorFileNotFound:
      return "the file does not exist";
    case kErrorPathNotFound:
      return "the path does not exist";
    case Os::kErrorAccessDenied:
      return "access is denied";
    case Os::kErrorNotEnoughMemory:
      return "not enough memory";
    case Os::kErrorInvalidParameter:
      return "an invalid parameter";
    case Os::kErrorInvalidName:
      return "the name is not valid";
    case Os::kErrorFilenameTooLong:
      return "the name is too long";
    case Os::kErrorAlreadyExists:
      return "it already exists";
    case Os::kErrorPipeBusy:
      return "all pipe instances are busy";
    case kErrorBadExeFormat:
      return "the file is not a program this system can run";
    default:
      return nullptr;
  }
}

}  // namespace

std::string SystemErrorText(std::uint32_t code) {
  const char* meaning = Meaning(code);
  std::string text = "system error " + std::to_string(code);
  if (meaning != nullptr) text += std::string(": ") + meaning;
  return text;
}

}  // namespace ZVK::Host

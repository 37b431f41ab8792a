// OsScanEnvironment: the OS layer's caller files and task allocator.
#include "solstice/scan_environment.h"

#include "os/task_allocator.h"

namespace ZVK::Platform {

bool OsScanEnvironment::QuerySize(std::uint64_t* size) { return Os::QueryFileSize(file_, size); }

bool OsScanEnvironment::Read(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  return Os::ReadFromFile(file_, buffer, size, bytesRead);
}

void* OsScanEnvironment::AllocateText(std::size_t size) { return Os::TaskMemAlloc(size); }

void OsScanEnvironment::FreeText(void* block) { Os::TaskMemFree(block); }

}  // namespace ZVK::Platform

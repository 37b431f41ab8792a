/*
 * Copies text byte by byte into a caller's buffer. For "hello", size 6 writes it whole, size 5
 * writes "hell" and size 4 writes nothing; each returns 5.
 */
#include "client/exports/copy_out_text.h"

namespace ZVK::Platform {

size_t CopyOutText(const std::string& text, char* buffer, size_t size) {
  const size_t n = text.size();
  if (buffer == nullptr || size == 0 || n > size) return n;
  size_t copied = 0;
  while (copied + 1 < size && copied < n && text[copied] != '\0') {
    buffer[copied] = text[copied];
    ++copied;
  }
  buffer[copied] = '\0';
  return n;
}

}  // namespace ZVK::Platform

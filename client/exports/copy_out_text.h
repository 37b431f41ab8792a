// The one way every export hands text to the game.
#pragma once

#include <cstddef>
#include <string>

namespace ZVK::Platform {

// Copies `text` into the caller's `buffer` of `size` bytes and returns the
// text's full length n, whatever was written:
// - null buffer, size 0, or n > size: nothing is written (ask for the length
//   first with a null buffer);
// - otherwise the bytes are copied until size - 1 of them or the text's first
//   NUL byte, then one NUL is written. A size of exactly n therefore gets all
//   but the last byte; the whole text needs n + 1.
size_t CopyOutText(const std::string& text, char* buffer, size_t size);

}  // namespace ZVK::Platform

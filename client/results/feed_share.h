// The answer to a feed share: the id of the post it made.
#pragma once

#include <cstdint>

#include "client/results/response_base.h"

namespace ZVK::Platform {

struct FeedShare : ResponseBase {
  const char* postIdElement = "PostId";

  std::uint64_t postId = 0;  // the 64 bits of "PostId" read as a signed number

  // Reads the record from `answer`; always reports success.
  bool Parse(const char* answer);
};

}  // namespace ZVK::Platform

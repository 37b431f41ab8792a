/*
 * Reads a feed share answer into its record: the base fields, then the post id.
 */
#include "client/results/feed_share.h"

#include "client/base/response_element_reader.h"

namespace ZVK::Platform {

bool FeedShare::Parse(const char* answer) {
  ParseResponseBase(answer);
  postId = static_cast<std::uint64_t>(ReadInt64(answer, postIdElement));
  return true;
}

}  // namespace ZVK::Platform

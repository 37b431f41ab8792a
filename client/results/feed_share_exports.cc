// The feed share export.
#include "client/results/record_handles.h"

using namespace ZVK::Platform;

// A null handle gives 0, as does the untouched record of a failure message.
extern "C" ZVK_EXPORT zvid ZVK_CALL zvk_FeedShare_GetPostID(const zvkFeedShare* share) {
  return share == nullptr ? 0 : Unwrap(share)->postId;
}

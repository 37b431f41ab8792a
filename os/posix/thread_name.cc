// POSIX backend of thread names: pthread_setname_np and pthread_getname_np.
#include "os/thread_name.h"

#include <pthread.h>

namespace ZVK::Os {

bool SetCurrentThreadName(const std::string& name) {
  return ::pthread_setname_np(::pthread_self(), ShortThreadName(name).c_str()) == 0;
}

std::string CurrentThreadName() {
  char buffer[kMaxThreadNameBytes + 1] = {};
  if (::pthread_getname_np(::pthread_self(), buffer, sizeof(buffer)) != 0) return std::string();
  return buffer;
}

}  // namespace ZVK::Os

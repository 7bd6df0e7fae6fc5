#include "base/thread_name.h"

#include <pthread.h>

#include <string>

namespace base {

void name_current_thread(std::string_view name) {
  const std::string kept(name.substr(0, 15));
  pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace base

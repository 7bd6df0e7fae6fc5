#include "framework/app/state_changes.h"

namespace brix {

StateChangeQueue& StateChangeQueue::current() {
  thread_local StateChangeQueue queue;
  return queue;
}

}  // namespace brix

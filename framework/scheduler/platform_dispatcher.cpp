/*
 * Waits on the parker directly; without a timeout the result is true.
 */
#include "framework/scheduler/platform_dispatcher.h"

namespace brix {

bool PlatformDispatcher::park(Parker& parker, std::optional<Duration> timeout) {
  if (timeout) return parker.park_timeout(*timeout);
  parker.park();
  return true;
}

}  // namespace brix

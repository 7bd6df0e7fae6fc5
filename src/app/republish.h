#pragma once

#include <cstdint>

namespace kivora::app {

struct AppShared;

// Everything the windows show, in this order: the current-wallpaper data, the view data and the
// tray's model.
void republish(AppShared& shared, bool with_backdrop);

// One more, never past the maximum: the usage counters stop rather than wrap.
inline void count_one(uint32_t& counter) {
  if (counter != UINT32_MAX) ++counter;
}

}  // namespace kivora::app

#pragma once

#include "framework/platform/window_id.h"
#include "framework/scheduler/time.h"
#include "framework/support/shared_string.h"

namespace brix {

// One tab of a native tab group of top-level windows.
struct SystemWindowTab {
  WindowId id;
  SharedString title;
  AnyWindowHandle handle;
  // When the window was last activated or deactivated.
  Instant activated_at;

  friend bool operator==(const SystemWindowTab&, const SystemWindowTab&) = default;
};

}  // namespace brix

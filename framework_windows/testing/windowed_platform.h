#pragma once

#include <memory>

#include "base/result.h"
#include "framework_windows/platform.h"

namespace brix_windows::testing {

// The real platform, showing its windows on the current X session rather than only in memory.
inline base::Result<std::unique_ptr<WindowsPlatform>> windowed_platform() {
  std::unique_ptr<WindowsPlatform> platform = TRY(WindowsPlatform::create(false));
  TRY(platform->set_headless(WindowingMode::windowed(current_session())));
  return platform;
}

}  // namespace brix_windows::testing

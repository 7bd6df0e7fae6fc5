#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.h"
#include "framework_windows/frame_request.h"
#include "host/win/types.h"

// Keeps frames coming while a touchpad manipulation runs, and lets a paint that arrives while
// the window draws ask for a later frame instead.
namespace brix_windows {

// What a manipulation viewport reports.
enum class ManipulationStatus : uint32_t {
  building = 0,
  enabled = 1,
  disabled = 2,
  running = 3,
  inertia = 4,
  ready = 5,
  suspended = 6,
};

class ManipulationUpdateManager {
 public:
  virtual ~ManipulationUpdateManager() = default;
  virtual base::Result<void> update() = 0;
};

class ManipulationViewport {
 public:
  virtual ~ManipulationViewport() = default;
  virtual base::Result<ManipulationStatus> status() = 0;
};

struct DirectManipulationState {
  std::shared_ptr<ManipulationUpdateManager> update_manager;
  std::shared_ptr<ManipulationViewport> viewport;
  std::shared_ptr<WindowFrameRequest> frame_signal;
  // When a touchpad pointer last went down.
  std::optional<std::chrono::steady_clock::time_point> last_contact;
};

// Run on every paint before the frame is drawn: asks for the next frame while the viewport
// moves, and for one second after a touchpad contact.
void direct_manipulation_tick(DirectManipulationState& state,
                              std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// A paint that came while the window was drawing: the paint is taken as done and a frame is
// asked for instead.
void defer_draw(WindowFrameRequest& frame_signal, host::win::WindowHandle window);
void validate_window(host::win::WindowHandle window);

}  // namespace brix_windows

#include "framework_windows/fast/frame_schedule.h"

#include "base/log.h"
#include "host/win/window.h"

namespace brix_windows {

void direct_manipulation_tick(DirectManipulationState& state, std::chrono::steady_clock::time_point now) {
  if (base::Result<void> updated = state.update_manager->update(); !updated.ok()) {
    LOG_ERROR("brix_windows::fast::frame_schedule", "{}", updated.error().to_string());
  }
  base::Result<ManipulationStatus> status = state.viewport->status();
  if (status.ok() && (status.value() == ManipulationStatus::running || status.value() == ManipulationStatus::inertia)) {
    state.last_contact.reset();
    state.frame_signal->request();
    return;
  }
  if (!state.last_contact) return;
  // A clock that went backwards counts as a contact just now.
  if (*state.last_contact >= now || now - *state.last_contact < std::chrono::seconds(1)) {
    state.frame_signal->request();
    return;
  }
  state.last_contact.reset();
}

void defer_draw(WindowFrameRequest& frame_signal, host::win::WindowHandle window) {
  validate_window(window);
  frame_signal.request();
}

void validate_window(host::win::WindowHandle window) { host::win::validate(window); }

}  // namespace brix_windows

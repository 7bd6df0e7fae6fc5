#include "framework_windows/drop_target.h"

#include "base/log.h"
#include "framework_windows/events.h"
#include "framework_windows/log_targets.h"
#include "host/win/window.h"

namespace brix_windows {

brix::Point<brix::Pixels> WindowDropTarget::client_position(host::win::Point screen) const {
  std::optional<host::win::Point> client = host::win::screen_to_client(state_->hwnd, screen);
  if (!client) LOG_ERROR(kWindowLog, "unable to convert the drag point to the window's client area");
  host::win::Point p = client.value_or(screen);
  return {brix::Pixels(static_cast<float>(p.x) / state_->scale_factor),
          brix::Pixels(static_cast<float>(p.y) / state_->scale_factor)};
}

host::win::DropEffect WindowDropTarget::drag_enter(const host::win::DragData& data, host::win::Point screen) {
  if (!data.offers_files) return host::win::DropEffect::none;
  if (data.files_error) {
    LOG_ERROR(kWindowLog, "reading the dragged files: {}", *data.files_error);
    return host::win::DropEffect::copy;
  }
  send_input_event(*state_, brix::FileDropEvent{brix::FileDropPhase::Entered, client_position(screen), data.files});
  return host::win::DropEffect::copy;
}

host::win::DropEffect WindowDropTarget::drag_over(host::win::Point screen) {
  send_input_event(*state_, brix::FileDropEvent{brix::FileDropPhase::Pending, client_position(screen), {}});
  return host::win::DropEffect::copy;
}

void WindowDropTarget::drag_leave() { send_input_event(*state_, brix::FileDropEvent{brix::FileDropPhase::Exited, {}, {}}); }

host::win::DropEffect WindowDropTarget::drop(const host::win::DragData&, host::win::Point screen) {
  send_input_event(*state_, brix::FileDropEvent{brix::FileDropPhase::Submit, client_position(screen), {}});
  return host::win::DropEffect::copy;
}

}  // namespace brix_windows

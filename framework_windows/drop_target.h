#pragma once

#include <memory>

#include "framework_windows/native_window_state.h"
#include "host/win/drop_target.h"

namespace brix_windows {

// Turns files dragged over a window into the framework's file-drop input events: entered
// with the paths, pending while moving, submit on release, exited when the drag leaves. It
// always offers to copy files and refuses a drag without files. Holds the window's state
// until the window layer lets it go.
class WindowDropTarget final : public host::win::DropTarget {
 public:
  explicit WindowDropTarget(std::shared_ptr<NativeWindowState> state) : state_(std::move(state)) {}

  host::win::DropEffect drag_enter(const host::win::DragData& data, host::win::Point screen) override;
  host::win::DropEffect drag_over(host::win::Point screen) override;
  void drag_leave() override;
  host::win::DropEffect drop(const host::win::DragData& data, host::win::Point screen) override;

 private:
  // The point in the client area, logical pixels.
  brix::Point<brix::Pixels> client_position(host::win::Point screen) const;

  std::shared_ptr<NativeWindowState> state_;
};

}  // namespace brix_windows

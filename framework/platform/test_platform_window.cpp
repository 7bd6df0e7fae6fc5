#include "framework/platform/test_platform_window.h"

namespace brix {

TestPlatformWindow::~TestPlatformWindow() {
  // A native window that is gone calls nothing any more.
  state_->closed = true;
  state_->on_request_frame.clear();
  state_->on_appearance_changed.clear();
  state_->on_resize.clear();
  state_->on_moved.clear();
  state_->on_display_change.clear();
  state_->on_input.clear();
  state_->on_hit_test_window_control.clear();
  state_->on_close.clear();
  state_->input_handler.reset();
}

}  // namespace brix

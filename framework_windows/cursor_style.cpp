// The system cursor the framework's cursor styles show, told to every open window.
#include <mutex>
#include <shared_mutex>

#include "base/log.h"
#include "framework_windows/events.h"
#include "framework_windows/platform.h"
#include "host/win/cursor.h"
#include "host/win/message_loop.h"

namespace brix_windows {

namespace {
namespace win = host::win;

// Several codes share a shape: 1 and 16 both give the I-beam, and 6, 7, 8 and 14 the horizontal
// resize. A code with no case, such as 0 or 3, gets the arrow.
win::CursorShape cursor_shape(brix::CursorStyle style) {
  switch (style.code) {
    case 1:
    case 16: return win::CursorShape::ibeam;
    case 2: return win::CursorShape::crosshair;
    case 5:
    case 18: return win::CursorShape::hand;
    case 6:
    case 7:
    case 8:
    case 14: return win::CursorShape::resize_ew;
    case 9:
    case 10:
    case 11:
    case 15: return win::CursorShape::resize_ns;
    case 12: return win::CursorShape::resize_nwse;
    case 13: return win::CursorShape::resize_nesw;
    case 17: return win::CursorShape::not_allowed;
    default: return win::CursorShape::arrow;
  }
}
}  // namespace

void WindowsPlatform::set_cursor_style(brix::CursorStyle style) {
  win::Cursor cursor = win::load_cursor(cursor_shape(style));
  // An unchanged cursor posts nothing, so repeated calls do not fill the windows' queues.
  if (state_->current_cursor == cursor) return;
  {
    // A shared lock is enough, as the list of windows is read and not changed.
    std::shared_lock guard(windows_->lock);
    for (const auto& entry : windows_->entries) {
      auto posted = win::post_message(entry->window, kCursorStyleChanged, state_->validation_number,
                                      static_cast<int64_t>(cursor.value));
      // A failed post is logged and the loop goes on, so the other windows still learn of the
      // cursor.
      if (!posted.ok()) LOG_ERROR("brix_windows::platform", "unable to tell a window its cursor: {}", posted.error().to_string());
    }
  }
  state_->current_cursor = cursor;
}

}  // namespace brix_windows

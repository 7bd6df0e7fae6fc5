#pragma once

#include <xcb/xcb.h>

#include <array>
#include <mutex>

#include "host/win/cursor.h"

struct xcb_cursor_context_t;

namespace host::win::detail {

// The cursors shown over the layer's windows, made once each: the shapes of the user's
// Xcursor theme (named by the desktop's resources, Xcursor.theme and Xcursor.size, found
// along XCURSOR_PATH or the usual icon folders), the core cursor font's where the theme has
// none, and a blank cursor for a hidden pointer. Any thread.
class XCursors {
 public:
  XCursors(xcb_connection_t* connection, xcb_screen_t* screen);
  ~XCursors();
  XCursors(const XCursors&) = delete;
  XCursors& operator=(const XCursors&) = delete;

  xcb_cursor_t get(Cursor cursor);

 private:
  xcb_cursor_t blank();
  xcb_cursor_t shape(CursorShape shape);
  xcb_cursor_t from_font(CursorShape shape);

  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  std::mutex mutex_;
  bool theme_tried_ = false;
  xcb_cursor_context_t* theme_ = nullptr;  // null when the theme cannot be read
  std::array<xcb_cursor_t, 13> made_{};    // by Cursor value; 0 is the blank cursor
};

}  // namespace host::win::detail

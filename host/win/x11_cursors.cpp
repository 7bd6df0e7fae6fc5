#include "host/win/x11_cursors.h"

#include <xcb/xcb_cursor.h>

#include <array>

namespace host::win::detail {
namespace {

// The theme's names for each shape: the long-standing name first (every theme and the core
// cursor font know it, so the lookup rarely walks the themes a theme inherits from), then the
// newer one. A fixed array: a returned initializer_list's storage would end with the call.
std::array<const char*, 2> theme_names(CursorShape shape) {
  switch (shape) {
    case CursorShape::arrow: return {"left_ptr", "default"};
    case CursorShape::ibeam: return {"xterm", "text"};
    case CursorShape::wait: return {"watch", "wait"};
    case CursorShape::crosshair: return {"crosshair", nullptr};
    case CursorShape::hand: return {"hand2", "pointer"};
    case CursorShape::not_allowed: return {"crossed_circle", "not-allowed"};
    case CursorShape::resize_ns: return {"sb_v_double_arrow", "ns-resize"};
    case CursorShape::resize_ew: return {"sb_h_double_arrow", "ew-resize"};
    case CursorShape::resize_nwse: return {"bottom_right_corner", "nwse-resize"};
    case CursorShape::resize_nesw: return {"bottom_left_corner", "nesw-resize"};
    case CursorShape::resize_all: return {"fleur", "move"};
    case CursorShape::progress: return {"left_ptr_watch", "progress"};
  }
  return {"left_ptr", nullptr};
}

// The core cursor font's glyphs for each shape.
uint16_t cursor_glyph(CursorShape shape) {
  switch (shape) {
    case CursorShape::arrow: return 68;        // left_ptr
    case CursorShape::ibeam: return 152;       // xterm
    case CursorShape::wait: return 150;        // watch
    case CursorShape::crosshair: return 34;    // crosshair
    case CursorShape::hand: return 60;         // hand2
    case CursorShape::not_allowed: return 0;   // X_cursor
    case CursorShape::resize_ns: return 116;   // sb_v_double_arrow
    case CursorShape::resize_ew: return 108;   // sb_h_double_arrow
    case CursorShape::resize_nwse: return 14;  // bottom_right_corner
    case CursorShape::resize_nesw: return 12;  // bottom_left_corner
    case CursorShape::resize_all: return 52;   // fleur
    case CursorShape::progress: return 150;    // watch
  }
  return 68;
}

}  // namespace

XCursors::XCursors(xcb_connection_t* connection, xcb_screen_t* screen) : connection_(connection), screen_(screen) {}

XCursors::~XCursors() {
  if (theme_) xcb_cursor_context_free(theme_);
}

xcb_cursor_t XCursors::get(Cursor cursor) {
  std::lock_guard lock(mutex_);
  size_t slot = cursor.value < made_.size() ? cursor.value : 1;
  if (!made_[slot]) made_[slot] = slot == 0 ? blank() : shape(static_cast<CursorShape>(slot - 1));
  return made_[slot];
}

xcb_cursor_t XCursors::blank() {
  // One transparent pixel.
  xcb_cursor_t id = xcb_generate_id(connection_);
  xcb_pixmap_t pixmap = xcb_generate_id(connection_);
  xcb_create_pixmap(connection_, 1, pixmap, screen_->root, 1, 1);
  xcb_create_cursor(connection_, id, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_pixmap(connection_, pixmap);
  return id;
}

xcb_cursor_t XCursors::shape(CursorShape shape) {
  if (!theme_tried_) {
    theme_tried_ = true;
    // Reads the theme's name and size now, from the resources the desktop set on the screen.
    if (xcb_cursor_context_new(connection_, screen_, &theme_) < 0) theme_ = nullptr;
  }
  if (theme_)
    for (const char* name : theme_names(shape))
      if (name != nullptr)
        if (xcb_cursor_t id = xcb_cursor_load_cursor(theme_, name); id != XCB_CURSOR_NONE) return id;
  return from_font(shape);
}

xcb_cursor_t XCursors::from_font(CursorShape shape) {
  xcb_cursor_t id = xcb_generate_id(connection_);
  xcb_font_t font = xcb_generate_id(connection_);
  xcb_open_font(connection_, font, 6, "cursor");
  uint16_t glyph = cursor_glyph(shape);
  xcb_create_glyph_cursor(connection_, id, font, font, glyph, glyph + 1, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
  xcb_close_font(connection_, font);
  return id;
}

}  // namespace host::win::detail

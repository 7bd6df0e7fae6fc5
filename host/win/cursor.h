#pragma once

#include <cstdint>

namespace host::win {

enum class CursorShape : uint8_t {
  arrow,
  ibeam,
  wait,
  crosshair,
  hand,
  not_allowed,
  resize_ns,
  resize_ew,
  resize_nwse,
  resize_nesw,
  resize_all,
  progress,
};

// A cursor the layer can show. Zero is "no cursor" (the pointer is hidden).
struct Cursor {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(Cursor, Cursor) = default;
};

Cursor load_cursor(CursorShape shape);

// Shows the cursor over the calling thread's window that has the pointer (the one that
// last received set_cursor or a mouse message); a null cursor hides the pointer there.
// Returns the cursor shown before.
Cursor set_cursor(Cursor cursor);
Cursor current_cursor();

}  // namespace host::win

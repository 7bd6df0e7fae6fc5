#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>

namespace host::win {

// A window of this process. Handles are never reused within a run, so a stale handle can
// only fail, never reach another window. Zero is "no window".
struct WindowHandle {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend auto operator<=>(WindowHandle, WindowHandle) = default;
};

// A thread that owns a message queue.
struct ThreadId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend auto operator<=>(ThreadId, ThreadId) = default;
};

// Device pixels.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(Point, Point) = default;
};

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool contains(Point p) const {
    return p.x >= x && p.y >= y && p.x - x < width && p.y - y < height;
  }
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(Rect, Rect) = default;
};

// One queued message. `text` carries what a key press typed (UTF-16, as the character
// messages deliver it) so that translate_message can produce those messages later.
struct Message {
  WindowHandle window{};
  uint32_t message = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  uint32_t time_ms = 0;
  uint8_t text_length = 0;
  std::array<char16_t, 8> text{};
};

// A window procedure: (window, message, wparam, lparam) -> result.
using WindowProc = std::function<int64_t(WindowHandle, uint32_t, uint64_t, int64_t)>;

}  // namespace host::win

template <>
struct std::hash<host::win::WindowHandle> {
  size_t operator()(host::win::WindowHandle h) const noexcept { return std::hash<uint64_t>{}(h.value); }
};

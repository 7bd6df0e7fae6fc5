#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/result.h"
#include "host/win/clipboard.h"
#include "host/win/cursor.h"
#include "host/win/monitors.h"
#include "host/win/window.h"
#include "host/win/window_registry.h"
#include "host/win/window_system.h"

namespace host::win::detail {

// The native side of top-level windows. The window layer keeps the authoritative state in
// the WindowRecord and tells the backend to mirror it; the backend reports what the window
// system changes on its own through the input translator. Called on the window's thread.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual WindowSystem kind() const = 0;

  // The record's geometry, styles, owner and title are already set.
  virtual base::Result<void> create_surface(WindowRecord& record) = 0;
  virtual void destroy_surface(WindowRecord& record) = 0;
  virtual void set_mapped(WindowRecord& record, bool mapped) = 0;
  // Out of sight until shown again; under a window manager still one of its windows, so that a
  // taskbar can bring it back.
  virtual void iconify(WindowRecord& record) = 0;
  virtual void set_geometry(WindowRecord& record, Rect bounds) = 0;
  virtual void restack(WindowRecord& record, ZOrder order) = 0;
  virtual void set_title(WindowRecord& record) = 0;
  // Styles, extended styles, owner, and the maximized state hint.
  virtual void apply_styles(WindowRecord& record) = 0;
  virtual void focus(WindowRecord& record, bool raise) = 0;
  virtual void show_cursor(WindowRecord& record, Cursor cursor) = 0;
  // Where the window's text caret is (client pixels): the input method shows its candidates there.
  virtual void place_input_method(WindowRecord& record, Point caret) = 0;
  // Marks the window as wanting the user's attention until it is activated.
  virtual void request_attention(WindowRecord& record) = 0;
  virtual void bell() = 0;
  // Hands a move or size to the window manager; false when none runs to take it.
  virtual bool begin_native_move_resize(WindowRecord& record, MoveResizeEdge edge, Point screen) = 0;
  // Tells other programs whether the window takes dragged files.
  virtual void set_drop_aware(WindowRecord& record, bool aware) = 0;
  virtual std::optional<Point> pointer_position() = 0;
  // Whether a click at the pointer would land on the window or on what lies below it, rather
  // than on another window stacked above it. Without a window system nothing covers it.
  virtual bool pointer_reaches(WindowRecord&) { return true; }
  // Whether what the window leaves undrawn shows what lies behind it: it has per-pixel alpha
  // and a compositing manager blends it.
  virtual bool shows_transparency(WindowRecord&) { return false; }
  // The X window that draws the desktop; none where the bare root does.
  virtual std::optional<uint32_t> desktop_window() { return std::nullopt; }
  virtual uint32_t dpi() = 0;
  virtual base::Result<std::vector<Monitor>> monitors() = 0;
  // Lets the calling thread's queue hear the window system's events.
  virtual base::Result<void> watch_from_current_thread() = 0;
  virtual base::Result<void> set_clipboard(WindowRecord& owner, std::vector<ClipboardTargetData> targets) = 0;
  virtual base::Result<std::unique_ptr<ClipboardReading>> open_clipboard() = 0;
};

// The current back end, alive for as long as the caller holds it even when use_window_system
// replaces it meanwhile.
std::shared_ptr<Backend> backend();

// The dots per inch the environment fixes for tests, if any.
std::optional<uint32_t> dpi_override();

// The headless backend: surfaces are records only.
class HeadlessBackend final : public Backend {
 public:
  WindowSystem kind() const override { return WindowSystem::headless; }
  base::Result<void> create_surface(WindowRecord&) override { return {}; }
  void destroy_surface(WindowRecord&) override {}
  void set_mapped(WindowRecord&, bool) override {}
  void iconify(WindowRecord&) override {}
  void set_geometry(WindowRecord&, Rect) override {}
  void restack(WindowRecord&, ZOrder) override {}
  void set_title(WindowRecord&) override {}
  void apply_styles(WindowRecord&) override {}
  void focus(WindowRecord&, bool) override {}
  void show_cursor(WindowRecord&, Cursor) override {}
  void place_input_method(WindowRecord&, Point) override {}
  void request_attention(WindowRecord&) override {}
  void bell() override {}
  void set_drop_aware(WindowRecord&, bool) override {}
  bool begin_native_move_resize(WindowRecord&, MoveResizeEdge, Point) override { return false; }
  std::optional<Point> pointer_position() override { return std::nullopt; }
  uint32_t dpi() override;
  base::Result<std::vector<Monitor>> monitors() override;
  base::Result<void> watch_from_current_thread() override { return {}; }
  // The clipboard of this process alone.
  base::Result<void> set_clipboard(WindowRecord& owner, std::vector<ClipboardTargetData> targets) override;
  base::Result<std::unique_ptr<ClipboardReading>> open_clipboard() override;

 private:
  std::mutex clipboard_mutex_;
  std::vector<ClipboardTargetData> clipboard_;
};

}  // namespace host::win::detail

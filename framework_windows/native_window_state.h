#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/borrow_cell.h"
#include "base/result.h"
#include "framework/composition/composition_surface.h"
#include "framework/composition/composition_surface_handle.h"
#include "framework/geometry/geometry.h"
#include "framework/platform/platform_input.h"
#include "framework/platform/platform_window.h"
#include "framework/platform/window_id.h"
#include "framework/scheduler/executor.h"
#include "framework_windows/dialog.h"
#include "framework_windows/display.h"
#include "framework_windows/frame_request.h"
#include "framework_windows/platform_callback.h"
#include "framework_windows/tile_cache.h"
#include "host/a11y/adapter.h"
#include "host/win/cursor.h"
#include "host/win/types.h"
#include "host/win/window.h"

namespace host::a11y {
class Bridge;
}  // namespace host::a11y

namespace brix {
class PlatformAtlas;
class Scene;
}  // namespace brix

namespace brix_windows {

class DirectManipulationHandler;
class DevicesHandoff;
struct DirectXDevices;

enum class PendingShow : uint8_t { Maximize = 0, Fullscreen = 1, Normal = 2, None = 255 };
enum class SystemAppearance : uint8_t { Light = 0, Dark = 2 };
enum class BackdropKind : uint8_t { Opaque = 0, Transparent = 1, Blurred = 2, Mica = 3, MicaAlternate = 4 };

// The window style and window rectangle to go back to when fullscreen ends.
struct FullscreenRestore {
  uint32_t style = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct WheelScrollSettings {
  uint32_t scroll_chars = 3;
  uint32_t scroll_lines = 3;
};

// Window rectangle minus client rectangle, device pixels.
struct BorderSize {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(BorderSize, BorderSize) = default;
};

// What multi-click counting remembers. Button codes: 0 back, 1 forward, 2 left, 3 right,
// 4 middle.
struct ClickCounter {
  std::chrono::steady_clock::time_point last_click{};
  std::chrono::milliseconds double_click_interval{500};
  host::win::Point last_position{};
  uint64_t click_count = 0;
  int32_t double_click_width = 4;
  int32_t double_click_height = 4;
  uint8_t last_button = 2;
};

// The native handle as the platform and other holders see it. `in_use` is held by whoever
// works with the handle on another thread; the teardown waits for it before destroying.
struct WindowHandleRecord {
  explicit WindowHandleRecord(host::win::WindowHandle h) : hwnd(h) {}
  host::win::WindowHandle hwnd;
  std::atomic<bool> closed{false};
  std::mutex in_use;
};

struct RequestFrameOptions {
  bool force_render = false;
};

// The window's renderer as the window procedure and the window's draw drive it.
class WindowRenderer {
 public:
  virtual ~WindowRenderer() = default;
  // Device pixels; a size below 2 becomes 1.
  virtual base::Result<void> resize(uint32_t width, uint32_t height) = 0;
  // The next resize is carried out even to the size the renderer has now.
  virtual void forget_size() = 0;
  // Whether the renderer has lost its device: it has none, or its device reports removal.
  virtual bool device_lost() const = 0;
  // Presents are let through again after a device-loss rebuild: the next frame is whole.
  virtual void clear_present_flag() = 0;
  virtual TileCache& tile_cache() = 0;
  // Draws the frame's scene and presents it.
  virtual base::Result<void> present(const brix::Scene& scene, bool transparent) = 0;
  virtual std::shared_ptr<brix::PlatformAtlas> sprite_atlas() = 0;
  // Rebuilds the renderer on the process's new devices after a device loss.
  virtual base::Result<void> handle_device_lost(const DirectXDevices& devices) = 0;
  // Whether it presents through a composition visual (not switched off).
  virtual bool has_composition() const { return false; }
  // The window's composition surface tree, the frames split among its surfaces, and native
  // surfaces that others fill; a renderer without composition refuses them.
  virtual base::Result<void> update_composition_tree(const std::vector<brix::CompositionSurfaceEntry>&) {
    return base::Error("DirectComposition is disabled");
  }
  virtual void present_composition(std::vector<brix::SurfaceSceneRanges>, const brix::Scene& scene, bool transparent) {
    (void)present(scene, transparent);
  }
  virtual base::Result<std::shared_ptr<brix::PlatformCompositionSurface>> create_native_surface() {
    return base::Error("DirectComposition is disabled");
  }
  virtual base::Result<brix::GpuDescription> gpu_description() const { return base::Error("devices missing"); }
};

// The framework's callbacks, each called by taking it out of its slot and putting it back.
struct NativeWindowCallbacks {
  PlatformCallback<void(RequestFrameOptions)> request_frame;
  PlatformCallback<std::optional<brix::DispatchEventResult>(brix::PlatformInputEvent)> input;
  PlatformCallback<void(bool)> active_status_change;
  PlatformCallback<void(bool)> visibility_change;  // the argument: hidden
  PlatformCallback<void(bool)> hover_status_change;
  PlatformCallback<void(brix::Size<brix::Pixels>, float)> resize;
  PlatformCallback<void()> moved;
  PlatformCallback<void()> display_change;
  PlatformCallback<bool()> should_close;
  PlatformCallback<void()> close;
  PlatformCallback<std::optional<brix::WindowControlArea>()> hit_test_window_control;
  PlatformCallback<void()> appearance_changed;
};

// Everything the back end knows of one framework window; main thread only. Held strongly by
// the WindowsWindow, the drop target and the tasks the window posts, weakly by the native
// window.
struct NativeWindowState {
  NativeWindowState(host::win::WindowHandle window, WindowsDisplay window_display);
  ~NativeWindowState();
  NativeWindowState(const NativeWindowState&) = delete;
  NativeWindowState& operator=(const NativeWindowState&) = delete;

  host::win::WindowHandle modal_owner{};
  NativeWindowCallbacks callbacks;
  ClickCounter click_counter;
  PlatformCallback<void(RequestFrameOptions)>::Callback parked_request_frame;
  std::unique_ptr<brix::PlatformInputHandler> input_handler;
  // What assistive tools read of the window, once the framework set it up. Never held
  // borrowed while events are raised or the framework is called.
  base::BorrowCell<std::unique_ptr<host::a11y::Adapter>> accessibility;
  // Where the tree is published to the desktop's tools, once it is set up.
  std::shared_ptr<host::a11y::Bridge> accessibility_bridge;
  brix::Bounds<brix::Pixels> restore_bounds{};
  std::optional<host::win::Cursor> current_cursor;
  host::win::Placement pending_placement{};
  PendingShow pending_show = PendingShow::None;
  // Opened without the focus: the first show does not activate it.
  bool show_inactive = false;
  brix::Bounds<brix::Pixels> bounds{};  // the client area, logical pixels
  BorderSize border_size{};
  std::unique_ptr<WindowRenderer> renderer;
  // A renderer resize that failed on a working device, retried at the next paint.
  std::optional<std::pair<uint32_t, uint32_t>> pending_resize;
  // Device-loss rebuilds of the renderer that failed in a row.
  uint32_t recovery_failures = 0;
  std::unique_ptr<DirectManipulationHandler> direct_manipulation;  // touchpad gestures
  WindowsDisplay display;
  std::optional<FullscreenRestore> fullscreen_restore;
  std::shared_ptr<WindowFrameRequest> frame_request_handle;
  std::shared_ptr<std::atomic<bool>> cursor_visible;
  std::shared_ptr<std::atomic<bool>> device_recovery_flag;
  std::shared_ptr<DevicesHandoff> devices_handoff;
  std::shared_ptr<FrameRequestSignal> frame_thread;
  float scale_factor = 1.0f;
  uint16_t pending_high_surrogate = 0;
  std::optional<brix::Size<brix::Pixels>> min_content_size;
  SystemAppearance appearance = SystemAppearance::Light;
  BackdropKind backdrop = BackdropKind::Opaque;
  bool ime_enabled = true;
  std::optional<brix::Modifiers> last_modifiers;
  std::optional<bool> last_capslock;
  bool hovered = false;
  std::optional<brix::Point<brix::Pixels>> last_mouse_position;  // of the last client mouse move
  std::optional<int64_t> pressed_caption_button;                 // a caption button's hit-test code
  bool force_redraw = false;
  std::optional<bool> last_hidden;
  bool destroyed = false;
  std::shared_ptr<WindowHandleRecord> handle_record;
  brix::AnyWindowHandle framework_handle{};
  std::optional<brix::ForegroundExecutor> main_thread;
  std::function<void()> run_main_thread_tasks;  // while the desktop holds a modal loop
  host::win::WindowHandle hwnd;
  // The window's file dialogs and prompts: one at a time, closed with the window.
  std::shared_ptr<DialogOwner> dialog_owner;
  // What shows the window's prompts.
  std::shared_ptr<DialogBackend> dialogs;
  WheelScrollSettings wheel_settings;
  uint64_t platform_validation_number = 0;
  host::win::WindowHandle platform_hwnd{};
  bool hide_title_bar = false;
  bool is_movable = true;
  bool is_resizable = true;
  bool is_minimizable = true;
};

}  // namespace brix_windows

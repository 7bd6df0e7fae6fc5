#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/source_location.h"
#include "base/unique_function.h"
#include "framework/platform/platform_window.h"
#include "framework/platform/presenting_window.h"
#include "framework/platform/window_id.h"
#include "framework/scheduler/executor.h"
#include "framework_windows/fast/devices_handoff.h"
#include "framework_windows/native_window_state.h"
#include "host/win/window.h"

// The framework's native windows: their class, creation, per-window state and teardown.
namespace brix_windows {

inline constexpr const char* kWindowClass = "BrixFast::Window";
// Set on every window that is not fullscreen, so the desktop never takes it for a
// fullscreen application.
using host::win::kNonRudeProperty;
inline constexpr const char* kPopupNotSupported = "popups are not supported on this platform";

// What a window is for. Popups are refused; the others differ in style.
inline constexpr uint8_t kPopupRole = 0;
inline constexpr uint8_t kPopupMenuRole = 1;
inline constexpr uint8_t kNormalRole = 2;
inline constexpr uint8_t kOverlayRole = 3;
inline constexpr uint8_t kDialogRole = 6;

struct TitleBarOptions {
  std::optional<std::string> title;
  bool app_drawn = false;  // the application draws the title bar in the client area
};

struct WindowOpenRequest {
  std::optional<brix::DisplayId> display_id;
  std::optional<TitleBarOptions> titlebar;
  uint8_t role = kNormalRole;
  brix::Bounds<brix::Pixels> bounds{};  // logical pixels
  std::optional<brix::Size<brix::Pixels>> min_size;
  bool movable = true;
  bool resizable = true;
  bool minimizable = true;
  bool focus = true;         // activate when shown
  bool transparent = false;  // per-pixel alpha: what it leaves undrawn shows what lies behind
  bool show = true;          // show at creation
};

// What the platform hands every new window.
struct WindowCreationInfo {
  std::optional<host::win::Cursor> current_cursor;
  std::shared_ptr<std::atomic<bool>> cursor_visible = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<std::atomic<bool>> device_recovery_flag = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<DevicesHandoff> devices_handoff = std::make_shared<DevicesHandoff>();
  std::shared_ptr<FrameRequestSignal> frame_thread = std::make_shared<FrameRequestSignal>();
  // Makes the window's renderer; none leaves the window without one.
  std::function<base::Result<std::unique_ptr<WindowRenderer>>(host::win::WindowHandle)> make_renderer;
  std::optional<brix::ForegroundExecutor> main_thread;
  // Runs the main thread's queued tasks now (while the desktop holds the loop in a move or
  // size of its own).
  std::function<void()> run_main_thread_tasks;
  std::shared_ptr<const host::win::WindowIcon> app_icon;
  uint64_t validation_number = 0;
  host::win::WindowHandle platform_window{};
  bool composition_disabled = false;
  // What shows the window's prompts; none: the desktop's.
  std::shared_ptr<DialogBackend> dialogs;
};

// The framework's handle of a native window: the one strong owner of its state besides
// short-lived tasks. Dropping it hides the window and destroys it from a main-thread task.
class WindowsWindow final : public brix::PlatformWindow, public brix::PresentingWindow {
 public:
  explicit WindowsWindow(std::shared_ptr<NativeWindowState> state);
  ~WindowsWindow() override;
  WindowsWindow(const WindowsWindow&) = delete;
  WindowsWindow& operator=(const WindowsWindow&) = delete;

  const std::shared_ptr<NativeWindowState>& state() const { return state_; }

  brix::WindowBounds window_bounds() const override;
  brix::Bounds<brix::Pixels> bounds() const override { return state_->bounds; }
  bool is_maximized() const override;
  bool is_fullscreen() const override { return state_->fullscreen_restore.has_value(); }
  bool is_hidden() const override;
  bool is_hovered() const override { return state_->hovered; }
  brix::Point<brix::Pixels> mouse_position() const override;
  std::optional<brix::DisplayId> display() const override;
  brix::Size<brix::Pixels> content_size() const override { return state_->bounds.size; }
  float scale_factor() const override { return state_->scale_factor; }
  brix::WindowAppearance appearance() const override;
  bool is_active() const override;
  brix::Modifiers modifiers() const override;
  bool capslock() const override;
  // Windows keeps the picture of a window: it never needs drawing whole for that.
  bool needs_full_redraw() const override { return false; }
  uint8_t background_appearance() const override;
  std::optional<uint64_t> native_handle() const override { return state_->hwnd.value; }
  void request_frame() override;
  std::function<void()> frame_request_handle() override;
  void activate() override;
  void request_attention() override;
  void resize(brix::Size<brix::Pixels> size) override;
  void set_title(std::string_view title) override;
  void minimize() override;
  void zoom() override;
  void toggle_fullscreen() override;
  void play_system_bell() override { host::win::message_beep(); }
  brix::OneshotReceiver<size_t> prompt(brix::PromptRequest request) override;
  void update_ime_position(brix::Bounds<brix::Pixels> caret) override;
  void set_up_accessibility(std::shared_ptr<host::a11y::ActivationHandler> activation,
                            std::unique_ptr<host::a11y::ActionHandler> action,
                            base::UniqueFunction<void()> deactivation) override;
  void update_accessibility(host::a11y::TreeUpdate update) override;
  base::Result<void> map() override;
  bool tab_bar_visible() const override { return false; }
  std::optional<std::vector<brix::SystemWindowTab>> tabbed_windows() const override { return std::nullopt; }
  void set_input_handler(std::unique_ptr<brix::PlatformInputHandler> handler) override;
  // Frames go to the window's renderer; none without one.
  std::shared_ptr<brix::CompositionPresenter> presenter() override;
  std::shared_ptr<brix::PlatformAtlas> sprite_atlas() override;
  // "DirectComposition is disabled" without a renderer that composes.
  base::Result<void> composition_enabled() const override;
  // A surface of the window's composition that something other than the framework fills.
  base::Result<std::shared_ptr<brix::PlatformCompositionSurface>> create_native_composition_surface();
  // A failure is logged and gives none.
  std::optional<brix::GpuDescription> gpu_description() const override;
  std::unique_ptr<brix::PlatformInputHandler> take_input_handler() override;

  void on_request_frame(base::UniqueFunction<void(const brix::FrameRequest&)> callback) override;
  void on_appearance_changed(base::UniqueFunction<void()> callback) override;
  void on_active_status_change(base::UniqueFunction<void(bool)> callback) override;
  void on_visibility_change(base::UniqueFunction<void(bool)> callback) override;
  void on_hover_status_change(base::UniqueFunction<void(bool)> callback) override;
  void on_should_close(base::UniqueFunction<bool()> callback) override;
  void on_resize(base::UniqueFunction<void(brix::Size<brix::Pixels>, float)> callback) override;
  void on_moved(base::UniqueFunction<void()> callback) override;
  void on_display_change(base::UniqueFunction<void()> callback) override;
  void on_input(
      base::UniqueFunction<std::optional<brix::DispatchEventResult>(brix::PlatformInputEvent)> callback) override;
  void on_hit_test_window_control(base::UniqueFunction<std::optional<brix::WindowControlArea>()> callback) override;
  void on_close(base::UniqueFunction<void()> callback) override;

 private:
  std::shared_ptr<NativeWindowState> state_;
};

// Makes the native window of a framework window (main thread).
base::Result<std::unique_ptr<WindowsWindow>> create_window(brix::AnyWindowHandle handle, WindowOpenRequest request,
                                                           WindowCreationInfo info);

// Registers the window class once per process.
void register_window_class(std::shared_ptr<const host::win::WindowIcon> icon);

// Light or dark, as the desktop's text colour says.
base::Result<SystemAppearance> system_appearance();
// Dark when the text colour is light: 5 G + 2 R + B above 1024.
SystemAppearance appearance_from_foreground(uint8_t red, uint8_t green, uint8_t blue);

base::Result<BorderSize> window_border_size(host::win::WindowHandle window);

// The window rectangle to restore a window to whose client area is `client`: the border
// goes around it, its odd pixel to the right and bottom.
host::win::Rect normal_position(host::win::Rect client, BorderSize border);

// Runs the closure as a main-thread task after the current message; the task is detached. A
// window destroyed, or let go by the framework, before the task runs has nothing left to act
// on or report to: the closure is dropped unrun.
void post_to_main_thread(const std::shared_ptr<NativeWindowState>& state, base::UniqueFunction<void()> closure,
                         base::SourceLocation location = base::SourceLocation::current());

// The three window events the framework hears from a task of their own, each holding the
// window's state.
void post_display_change(const std::shared_ptr<NativeWindowState>& state);
void post_active_status_change(const std::shared_ptr<NativeWindowState>& state, bool active);
// Reports the hidden state when it differs from the last one reported.
void post_visibility_check(const std::shared_ptr<NativeWindowState>& state);

}  // namespace brix_windows

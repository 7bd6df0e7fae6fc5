#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/unique_function.h"
#include "framework/geometry/geometry.h"
#include "framework/platform/platform_display.h"
#include "framework/platform/platform_input.h"
#include "framework/platform/prompt.h"
#include "framework/platform/system_window_tab.h"
#include "framework/scheduler/oneshot.h"
#include "framework/scheduler/time.h"

namespace host::a11y {
class ActionHandler;
class ActivationHandler;
struct TreeUpdate;
}  // namespace host::a11y

namespace brix {

enum class WindowState : uint8_t { Windowed = 0, Maximized = 1, Fullscreen = 2 };

// A window's state with the bounds it has, or will have again, in that state.
struct WindowBounds {
  WindowState state = WindowState::Windowed;
  Bounds<Pixels> bounds;

  static WindowBounds windowed(Bounds<Pixels> b) { return {WindowState::Windowed, b}; }
  static WindowBounds maximized(Bounds<Pixels> b) { return {WindowState::Maximized, b}; }
  static WindowBounds fullscreen(Bounds<Pixels> b) { return {WindowState::Fullscreen, b}; }
  friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
};

// How the system draws windows: light or dark.
enum class WindowAppearance : uint8_t { Light = 0, Dark = 2 };

// The part of a window's frame that the pointer is over, as the platform must know it to
// move, close or size the window.
enum class WindowControlArea : uint8_t { Drag, Close, Max, Min };

// Offsets into a text in UTF-8 bytes.
struct TextRange {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct TextSelection {
  TextRange range;
  bool reversed = false;
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

class App;
class Window;

// What a native window's text input and input method ask of the focused text field.
class PlatformInputHandler {
 public:
  virtual ~PlatformInputHandler() = default;
  // Asked by the framework's own key dispatch, from inside an update of the window; a
  // handler that needs no window answers through its plain operations.
  virtual bool query_accepts_text_input(Window&, App&) { return accepts_text_input(); }
  virtual void dispatch_text_input(std::string_view text, Window&, App&) { replace_text_in_range(std::nullopt, text); }
  virtual std::optional<TextSelection> query_selected_text_range(Window&, App&) { return selected_text_range(false); }
  virtual std::optional<TextRange> query_marked_text_range(Window&, App&) { return marked_text_range(); }
  virtual std::optional<Bounds<Pixels>> query_bounds_for_range(TextRange range, Window&, App&) {
    return bounds_for_range(range);
  }
  virtual std::optional<TextSelection> selected_text_range(bool ignore_disabled_input) = 0;
  // The text being composed by an input method, none while nothing is.
  virtual std::optional<TextRange> marked_text_range() = 0;
  virtual void replace_text_in_range(std::optional<TextRange> range, std::string_view text) = 0;
  // Replaces the range with the composition text and selects `new_selected` within it.
  virtual void replace_and_mark_text_in_range(std::optional<TextRange> range, std::string_view text,
                                              std::optional<TextRange> new_selected) = 0;
  virtual std::optional<Bounds<Pixels>> bounds_for_range(TextRange range) = 0;
  virtual bool accepts_text_input() = 0;
};

// A normal window has the system's frame and a taskbar entry; a pop-up has neither, and
// floats above normal windows until its owner says otherwise.
enum class WindowKind : uint8_t { Normal = 0, PopUp = 1 };

// What opens a window. The App places a window without bounds (cascading it from the
// active window) and hands the platform the result.
struct WindowParams {
  std::optional<WindowBounds> bounds;
  // The display to open on; when absent, the active window's or the primary one.
  std::optional<DisplayId> display_id;
  // The shortest time between two frames while the window is inactive, while the system
  // saves power, and while the platform reports frame pressure; none means no limit.
  std::optional<Duration> inactive_frame_interval{};
  std::optional<Duration> power_saving_frame_interval{};
  std::optional<Duration> pressure_frame_interval{};
  // What the user may do with the window, and the smallest size it may be given.
  bool movable = true;
  bool resizable = true;
  bool minimizable = true;
  std::optional<Size<Pixels>> min_size{};
  // Activated when it first shows.
  bool focus = true;
  WindowKind kind = WindowKind::Normal;
  // What the window leaves undrawn shows what lies behind it, where the system can.
  bool transparent = false;
};

// The graphics device a window's renderer draws with.
struct GpuDescription {
  std::string device_name;
  std::string vendor_name;
  std::string driver_version;
  bool is_software_adapter = false;
};

// Why the platform asks a window for a frame.
struct FrameRequest {
  // Present this frame even when nothing changed, without waiting for the frame interval.
  bool present_now = false;
  // Draw even when nothing changed (after a resize, or when the platform lost the picture).
  bool force_draw = false;
};

// A native window as the framework sees it. Each callback registration replaces the
// callback of its kind; the platform calls them on the main thread.
class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;

  virtual WindowBounds window_bounds() const = 0;
  // The drawable area on the screen, logical pixels.
  virtual Bounds<Pixels> bounds() const = 0;
  // Never while fullscreen, whatever the window was before.
  virtual bool is_maximized() const = 0;
  virtual bool is_fullscreen() const = 0;
  // Not shown, or minimised.
  virtual bool is_hidden() const = 0;
  // Whether the pointer is over the window.
  virtual bool is_hovered() const = 0;
  // The pointer, logical pixels from the drawable area's origin.
  virtual Point<Pixels> mouse_position() const = 0;
  // The size of the drawable area and the device pixels per logical pixel.
  virtual Size<Pixels> content_size() const = 0;
  // The drawable area seen from itself: its origin is (0, 0).
  Bounds<Pixels> visual_viewport() const { return {{}, content_size()}; }
  // What the system's own decorations cover of the drawable area, edge by edge (top, right,
  // bottom, left), in two sets whose larger edge counts; nothing on a desktop.
  virtual std::pair<Edges<Pixels>, Edges<Pixels>> insets() const { return {}; }
  virtual float scale_factor() const = 0;
  // The system's appearance as the window last heard it.
  virtual WindowAppearance appearance() const = 0;
  virtual bool is_active() const = 0;
  // The modifier keys held and whether caps lock is on, as the keyboard says now.
  virtual Modifiers modifiers() const = 0;
  virtual bool capslock() const = 0;
  // Whether the window's picture can show subpixel-antialiased text.
  virtual bool can_show_subpixel_text() const { return true; }
  // How the window's background shows: 0 opaque, anything else lets what lies behind through.
  virtual uint8_t background_appearance() const { return 0; }
  // The system's own handle of the window, for code that works with the window system
  // directly; none where the platform has no such handle.
  virtual std::optional<uint64_t> native_handle() const { return std::nullopt; }
  // Whether the platform lost the window's picture, so that the next frame must draw it all.
  virtual bool needs_full_redraw() const = 0;
  // The display the window is on, when the platform knows it.
  virtual std::optional<DisplayId> display() const = 0;
  // Asks for a frame: the platform calls the request-frame callback when it may draw.
  // Safe to call repeatedly.
  virtual void request_frame() = 0;
  // A callable with request_frame's effect that stays safe to call after the window is gone.
  virtual std::function<void()> frame_request_handle() = 0;
  virtual void activate() = 0;
  // Draws the user's eye to the window unless it is the active one.
  virtual void request_attention() = 0;
  // Changes the size of the drawable area (logical pixels); the window keeps its place.
  virtual void resize(Size<Pixels> size) = 0;
  virtual void set_title(std::string_view title) = 0;
  virtual void minimize() = 0;
  // Maximises the window.
  virtual void zoom() = 0;
  virtual void toggle_fullscreen() = 0;
  virtual void play_system_bell() = 0;
  // Shows a modal prompt over the window and answers at once with where the index of the
  // chosen answer will come; the channel closes without one when the prompt ends otherwise.
  virtual OneshotReceiver<size_t> prompt(PromptRequest request) = 0;
  // Where the text caret is (logical pixels, drawable area): an input method opens its
  // composition and candidates there.
  virtual void update_ime_position(Bounds<Pixels> caret) = 0;
  // What assistive tools reach the window through: the first tree when one first asks, the
  // actions it asks of nodes, and its going away (which a platform that never reports it
  // drops). Replaces what an earlier call set up.
  virtual void set_up_accessibility(std::shared_ptr<host::a11y::ActivationHandler> activation,
                                    std::unique_ptr<host::a11y::ActionHandler> action,
                                    base::UniqueFunction<void()> deactivation) = 0;
  // Dropped before set_up_accessibility, and while no assistive tool listens.
  virtual void update_accessibility(host::a11y::TreeUpdate update) = 0;
  // Succeeds while the window composes its surfaces through a composition tree.
  virtual base::Result<void> composition_enabled() const { return base::Error("composition is not supported"); }
  // The renderer's device, when it can tell.
  virtual std::optional<GpuDescription> gpu_description() const { return std::nullopt; }
  // Shows the window for the first time, once its callbacks are registered.
  virtual base::Result<void> map() = 0;
  virtual bool tab_bar_visible() const = 0;
  // The window's native tab group, its own tab included, when it is in one.
  virtual std::optional<std::vector<SystemWindowTab>> tabbed_windows() const = 0;
  virtual void set_input_handler(std::unique_ptr<PlatformInputHandler> handler) = 0;
  // Moves the handler out, leaving none.
  virtual std::unique_ptr<PlatformInputHandler> take_input_handler() = 0;

  virtual void on_request_frame(base::UniqueFunction<void(const FrameRequest&)> callback) = 0;
  // The system's appearance changed; appearance() answers the new one.
  virtual void on_appearance_changed(base::UniqueFunction<void()> callback) = 0;
  virtual void on_active_status_change(base::UniqueFunction<void(bool active)> callback) = 0;
  // Told only when the hidden state differs from what it was at registration or last told.
  virtual void on_visibility_change(base::UniqueFunction<void(bool hidden)> callback) = 0;
  virtual void on_hover_status_change(base::UniqueFunction<void(bool hovered)> callback) = 0;
  // The user asked to close the window: answers whether it may close.
  virtual void on_should_close(base::UniqueFunction<bool()> callback) = 0;
  virtual void on_resize(base::UniqueFunction<void(Size<Pixels> size, float scale_factor)> callback) = 0;
  virtual void on_moved(base::UniqueFunction<void()> callback) = 0;
  virtual void on_display_change(base::UniqueFunction<void()> callback) = 0;
  // Answers the dispatch result, or nothing when the event could not be dispatched.
  virtual void on_input(base::UniqueFunction<std::optional<DispatchEventResult>(PlatformInputEvent)> callback) = 0;
  virtual void on_hit_test_window_control(base::UniqueFunction<std::optional<WindowControlArea>()> callback) = 0;
  // The user asked to close the window.
  virtual void on_close(base::UniqueFunction<void()> callback) = 0;
};

}  // namespace brix

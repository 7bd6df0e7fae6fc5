#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/callback_slot.h"
#include "framework/platform/platform_window.h"
#include "framework/platform/presenting_window.h"
#include "host/a11y/adapter.h"

namespace brix {

// How often a window was asked for a frame. The window's frame-request handle shares this count
// rather than the window state: the state keeps the framework's callbacks, which reach the
// handle, so a handle holding the state would keep it alive for ever; and reaching the count
// through the state's weak handle cost an atomic lock on every request.
class FrameRequestCount {
 public:
  operator size_t() const { return *count_; }
  // Raises the count for as long as somebody holds it.
  std::function<void()> raiser() const {
    return [count = count_] { ++*count; };
  }
  // The count itself, for a holder that keeps this record alive.
  size_t* get() const { return count_.get(); }

 private:
  std::shared_ptr<size_t> count_ = std::make_shared<size_t>(0);
};

// What a test sees of a window that a TestPlatform opened: the answers it gives, what was
// asked of it, and the callbacks the framework registered, which the test calls to raise
// the window's notifications. It outlives the window.
struct TestWindowState {
  AnyWindowHandle handle;
  WindowParams params;
  WindowBounds bounds;
  bool hidden = false;
  bool hovered = false;
  Point<Pixels> mouse_position;
  std::optional<DisplayId> display;
  Size<Pixels> content_size{Pixels(800), Pixels(600)};
  std::pair<Edges<Pixels>, Edges<Pixels>> insets;
  float scale_factor = 1;
  WindowAppearance appearance = WindowAppearance::Light;
  bool active = true;
  Modifiers modifiers;
  bool capslock = false;
  bool needs_full_redraw = false;
  uint8_t background_appearance = 0;
  std::optional<uint64_t> native_handle;
  bool tab_bar_visible = false;
  std::optional<std::vector<SystemWindowTab>> tabbed_windows;

  FrameRequestCount frame_requests;
  size_t activations = 0;
  size_t zooms = 0;
  size_t fullscreen_toggles = 0;
  size_t minimizes = 0;
  size_t attention_requests = 0;
  size_t bells = 0;
  std::vector<Size<Pixels>> resizes;
  std::vector<std::string> titles;
  std::vector<Bounds<Pixels>> ime_positions;
  // The prompts shown, each with the channel the test answers it on.
  std::vector<std::pair<PromptRequest, OneshotSender<size_t>>> prompts;
  // The accessibility handlers last set up, and the tree updates given since.
  std::shared_ptr<host::a11y::ActivationHandler> a11y_activation;
  std::unique_ptr<host::a11y::ActionHandler> a11y_action;
  base::UniqueFunction<void()> a11y_deactivation;
  std::vector<host::a11y::TreeUpdate> a11y_updates;
  bool mapped = false;
  // The kinds of the callbacks the framework registered, in registration order.
  std::vector<std::string_view> registrations;
  bool closed = false;  // the framework dropped the window
  std::unique_ptr<PlatformInputHandler> input_handler;
  // What the window offers as a presenting window; none leaves the framework window without.
  std::shared_ptr<CompositionPresenter> presenter;
  std::shared_ptr<PlatformAtlas> sprite_atlas;

  CallbackSlot<void(const FrameRequest&)> on_request_frame;
  CallbackSlot<void()> on_appearance_changed;
  CallbackSlot<void(bool)> on_active_status_change;
  CallbackSlot<void(bool)> on_visibility_change;
  CallbackSlot<void(bool)> on_hover_status_change;
  CallbackSlot<bool()> on_should_close;
  CallbackSlot<void(Size<Pixels>, float)> on_resize;
  CallbackSlot<void()> on_moved;
  CallbackSlot<void()> on_display_change;
  CallbackSlot<std::optional<DispatchEventResult>(PlatformInputEvent)> on_input;
  CallbackSlot<std::optional<WindowControlArea>()> on_hit_test_window_control;
  CallbackSlot<void()> on_close;
};

class TestPlatformWindow final : public PlatformWindow, public PresentingWindow {
 public:
  explicit TestPlatformWindow(std::shared_ptr<TestWindowState> state)
      : state_(std::move(state)), frame_requests_(state_->frame_requests.get()) {}
  ~TestPlatformWindow() override;

  WindowBounds window_bounds() const override { return state_->bounds; }
  Bounds<Pixels> bounds() const override { return state_->bounds.bounds; }
  bool is_maximized() const override { return state_->bounds.state == WindowState::Maximized; }
  bool is_fullscreen() const override { return state_->bounds.state == WindowState::Fullscreen; }
  bool is_hidden() const override { return state_->hidden; }
  bool is_hovered() const override { return state_->hovered; }
  Point<Pixels> mouse_position() const override { return state_->mouse_position; }
  std::optional<DisplayId> display() const override { return state_->display; }
  Size<Pixels> content_size() const override { return state_->content_size; }
  std::pair<Edges<Pixels>, Edges<Pixels>> insets() const override { return state_->insets; }
  float scale_factor() const override { return state_->scale_factor; }
  WindowAppearance appearance() const override { return state_->appearance; }
  bool is_active() const override { return state_->active; }
  Modifiers modifiers() const override { return state_->modifiers; }
  bool capslock() const override { return state_->capslock; }
  bool needs_full_redraw() const override { return state_->needs_full_redraw; }
  std::optional<uint64_t> native_handle() const override { return state_->native_handle; }
  uint8_t background_appearance() const override { return state_->background_appearance; }
  void request_frame() override { ++*frame_requests_; }
  std::function<void()> frame_request_handle() override { return state_->frame_requests.raiser(); }
  void activate() override { ++state_->activations; }
  void request_attention() override { ++state_->attention_requests; }
  void resize(Size<Pixels> size) override { state_->resizes.push_back(size); }
  void set_title(std::string_view title) override { state_->titles.emplace_back(title); }
  void minimize() override { ++state_->minimizes; }
  void zoom() override { ++state_->zooms; }
  void toggle_fullscreen() override { ++state_->fullscreen_toggles; }
  void play_system_bell() override { ++state_->bells; }
  OneshotReceiver<size_t> prompt(PromptRequest request) override {
    auto [sender, receiver] = oneshot<size_t>();
    state_->prompts.emplace_back(std::move(request), std::move(sender));
    return std::move(receiver);
  }
  void update_ime_position(Bounds<Pixels> caret) override { state_->ime_positions.push_back(caret); }
  void set_up_accessibility(std::shared_ptr<host::a11y::ActivationHandler> activation,
                            std::unique_ptr<host::a11y::ActionHandler> action,
                            base::UniqueFunction<void()> deactivation) override {
    state_->a11y_activation = std::move(activation);
    state_->a11y_action = std::move(action);
    state_->a11y_deactivation = std::move(deactivation);
  }
  void update_accessibility(host::a11y::TreeUpdate update) override {
    if (state_->a11y_activation) state_->a11y_updates.push_back(std::move(update));
  }
  base::Result<void> map() override {
    state_->mapped = true;
    return {};
  }
  std::shared_ptr<CompositionPresenter> presenter() override { return state_->presenter; }
  std::shared_ptr<PlatformAtlas> sprite_atlas() override { return state_->sprite_atlas; }
  bool tab_bar_visible() const override { return state_->tab_bar_visible; }
  std::optional<std::vector<SystemWindowTab>> tabbed_windows() const override { return state_->tabbed_windows; }
  void set_input_handler(std::unique_ptr<PlatformInputHandler> handler) override {
    state_->input_handler = std::move(handler);
  }
  std::unique_ptr<PlatformInputHandler> take_input_handler() override { return std::move(state_->input_handler); }

  void on_request_frame(base::UniqueFunction<void(const FrameRequest&)> callback) override {
    register_callback("on_request_frame", state_->on_request_frame, std::move(callback));
  }
  void on_appearance_changed(base::UniqueFunction<void()> callback) override {
    register_callback("on_appearance_changed", state_->on_appearance_changed, std::move(callback));
  }
  void on_active_status_change(base::UniqueFunction<void(bool)> callback) override {
    register_callback("on_active_status_change", state_->on_active_status_change, std::move(callback));
  }
  void on_visibility_change(base::UniqueFunction<void(bool)> callback) override {
    register_callback("on_visibility_change", state_->on_visibility_change, std::move(callback));
  }
  void on_hover_status_change(base::UniqueFunction<void(bool)> callback) override {
    register_callback("on_hover_status_change", state_->on_hover_status_change, std::move(callback));
  }
  void on_should_close(base::UniqueFunction<bool()> callback) override {
    register_callback("on_should_close", state_->on_should_close, std::move(callback));
  }
  void on_resize(base::UniqueFunction<void(Size<Pixels>, float)> callback) override {
    register_callback("on_resize", state_->on_resize, std::move(callback));
  }
  void on_moved(base::UniqueFunction<void()> callback) override {
    register_callback("on_moved", state_->on_moved, std::move(callback));
  }
  void on_display_change(base::UniqueFunction<void()> callback) override {
    register_callback("on_display_change", state_->on_display_change, std::move(callback));
  }
  void on_input(base::UniqueFunction<std::optional<DispatchEventResult>(PlatformInputEvent)> callback) override {
    register_callback("on_input", state_->on_input, std::move(callback));
  }
  void on_hit_test_window_control(base::UniqueFunction<std::optional<WindowControlArea>()> callback) override {
    register_callback("on_hit_test_window_control", state_->on_hit_test_window_control, std::move(callback));
  }
  void on_close(base::UniqueFunction<void()> callback) override {
    register_callback("on_close", state_->on_close, std::move(callback));
  }

 private:
  template <class Slot, class Callback>
  void register_callback(std::string_view kind, Slot& slot, Callback callback) {
    state_->registrations.push_back(kind);
    slot.set(std::move(callback));
  }

  std::shared_ptr<TestWindowState> state_;
  // The state's count, reached without going through the state.
  size_t* frame_requests_;
};

}  // namespace brix

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/callback_slot.h"
#include "framework/platform/platform.h"
#include "framework/platform/test_dispatcher.h"
#include "framework/platform/test_platform_window.h"

namespace brix {

// A display whose answers the test sets.
class TestDisplay final : public PlatformDisplay {
 public:
  TestDisplay(DisplayId id, Bounds<Pixels> bounds, std::optional<Duration> refresh_interval = std::nullopt)
      : id_(id), bounds_(bounds), refresh_interval_(refresh_interval) {}
  DisplayId id() const override { return id_; }
  Bounds<Pixels> bounds() const override { return bounds_; }
  std::optional<Duration> refresh_interval() const override { return refresh_interval_; }

 private:
  DisplayId id_;
  Bounds<Pixels> bounds_;
  std::optional<Duration> refresh_interval_;
};

class TestKeyboardLayout final : public PlatformKeyboardLayout {
 public:
  explicit TestKeyboardLayout(std::string id) : id_(std::move(id)) {}
  std::string_view id() const override { return id_; }
  std::string_view name() const override { return id_; }

 private:
  std::string id_;
};

// A platform for tests: everything runs on the test's thread over a TestDispatcher with a
// fake clock. It records what the App asks of it, lets the test set its answers, and
// raises its notifications when the test says so, through the callbacks the App
// registered.
class TestPlatform final : public Platform {
 public:
  TestPlatform();

  const std::shared_ptr<TestDispatcher>& dispatcher() const { return dispatcher_; }
  // The executors' work goes to this dispatcher instead; before the App is made.
  void set_dispatcher(const std::shared_ptr<PlatformDispatcher>& dispatcher) {
    background_ = BackgroundExecutor(dispatcher);
    foreground_ = ForegroundExecutor(dispatcher);
  }

  // ---- Platform
  BackgroundExecutor background_executor() const override { return background_; }
  ForegroundExecutor foreground_executor() const override { return foreground_; }
  std::shared_ptr<PlatformTextSystem> text_system() const override { return text_system_; }
  // Before the App is made: the text system it shapes and rasterises with.
  void set_text_system(std::shared_ptr<PlatformTextSystem> text) { text_system_ = std::move(text); }
  std::unique_ptr<PlatformKeyboardLayout> keyboard_layout() const override;
  std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper() const override { return keyboard_mapper_; }
  uint8_t power_state() const override { return power_state_; }
  int8_t frame_pressure_level() const override { return frame_pressure_level_; }
  void set_cursor_style(CursorStyle style) override { cursor_styles_.push_back(style); }
  // Every cursor style asked for, in order.
  const std::vector<CursorStyle>& cursor_styles() const { return cursor_styles_; }
  std::vector<std::shared_ptr<PlatformDisplay>> displays() const override { return displays_; }
  // The first display the test set.
  std::shared_ptr<PlatformDisplay> primary_display() const override {
    return displays_.empty() ? nullptr : displays_.front();
  }
  std::optional<AnyWindowHandle> active_window() const override { return active_window_; }
  void quit() override { ++quit_requests_; }
  base::Result<std::unique_ptr<PlatformWindow>> open_window(AnyWindowHandle handle, WindowParams params) override;
  std::optional<ClipboardContent> read_from_clipboard() override { return clipboard_; }
  void write_to_clipboard(ClipboardContent content) override { clipboard_ = std::move(content); }
  // Answered at once, as by a user who cancels.
  OneshotReceiver<base::Result<std::optional<std::vector<std::string>>>> prompt_for_paths(
      OpenDialogOptions options) override;
  OneshotReceiver<base::Result<std::optional<std::string>>> prompt_for_new_path(
      std::string directory, std::optional<std::string> suggested_name) override;
  // Kept in memory, answered at once.
  Task<base::Result<void>> write_credentials(std::string url, std::string username,
                                             std::vector<uint8_t> password) override;
  Task<base::Result<std::optional<std::pair<std::string, std::vector<uint8_t>>>>> read_credentials(
      std::string url) override;
  Task<base::Result<void>> delete_credentials(std::string url) override;

  void on_keyboard_layout_change(base::UniqueFunction<void()> callback) override {
    keep("on_keyboard_layout_change", keyboard_layout_changed, std::move(callback));
  }
  void on_displays_changed(base::UniqueFunction<void()> callback) override {
    keep("on_displays_changed", displays_changed, std::move(callback));
  }
  void on_system_suspend(base::UniqueFunction<void()> callback) override {
    keep("on_system_suspend", system_suspend, std::move(callback));
  }
  void on_system_resume(base::UniqueFunction<void()> callback) override {
    keep("on_system_resume", system_resume, std::move(callback));
  }
  void on_power_saving_changed(base::UniqueFunction<void()> callback) override {
    keep("on_power_saving_changed", power_saving_changed, std::move(callback));
  }
  void on_quit(base::UniqueFunction<bool()> callback) override { keep("on_quit", quit_requested, std::move(callback)); }
  void on_app_menu_action(base::UniqueFunction<void(const Action&)> callback) override {
    keep("on_app_menu_action", app_menu_action, std::move(callback));
  }
  void on_will_open_app_menu(base::UniqueFunction<void()> callback) override {
    keep("on_will_open_app_menu", will_open_app_menu, std::move(callback));
  }
  void on_validate_app_menu_command(base::UniqueFunction<bool(const Action&)> callback) override {
    keep("on_validate_app_menu_command", validate_app_menu_command, std::move(callback));
  }
  void on_notice_a(base::UniqueFunction<void()> callback) override {
    keep("on_notice_a", notice_a, std::move(callback));
  }
  void on_notice_b(base::UniqueFunction<void()> callback) override {
    keep("on_notice_b", notice_b, std::move(callback));
  }
  void on_notice_c(base::UniqueFunction<void(uint8_t)> callback) override {
    keep("on_notice_c", notice_c, std::move(callback));
  }
  void on_notice_d(base::UniqueFunction<void()> callback) override {
    keep("on_notice_d", notice_d, std::move(callback));
  }

  // ---- What the App asked
  // The names of the registrations, in order ("on_quit", ...).
  const std::vector<std::string>& registrations() const { return registrations_; }
  size_t quit_requests() const { return quit_requests_; }
  // The windows opened so far, closed ones included, in opening order.
  const std::vector<std::shared_ptr<TestWindowState>>& windows() const { return windows_; }

  // ---- The test's answers
  void set_displays(std::vector<std::shared_ptr<PlatformDisplay>> displays) { displays_ = std::move(displays); }
  void set_active_window(std::optional<AnyWindowHandle> window) { active_window_ = window; }
  void set_power_state(uint8_t state) { power_state_ = state; }
  void set_frame_pressure_level(int8_t level) { frame_pressure_level_ = level; }
  void set_keyboard_layout(std::string id) { keyboard_layout_id_ = std::move(id); }
  void set_keyboard_mapper(std::shared_ptr<PlatformKeyboardMapper> mapper) { keyboard_mapper_ = std::move(mapper); }
  // The next open_window fails with this message.
  void fail_next_open(std::string message) { open_failure_ = std::move(message); }
  // The tab bar visibility and tab group of the windows opened from now on.
  void set_window_tabs(bool tab_bar_visible, std::optional<std::vector<SystemWindowTab>> tabs) {
    tab_bar_visible_ = tab_bar_visible;
    tabbed_windows_ = std::move(tabs);
  }

  // Where the windows opened from now on present their frames (none: they present nothing).
  void set_window_presenter(std::shared_ptr<CompositionPresenter> presenter) { presenter_ = std::move(presenter); }
  // The sprite atlas windows opened from now on paint their glyphs and images into.
  void set_window_sprite_atlas(std::shared_ptr<PlatformAtlas> atlas) { sprite_atlas_ = std::move(atlas); }

  // ---- Raising notifications
  CallbackSlot<void()> keyboard_layout_changed;
  CallbackSlot<void()> displays_changed;
  CallbackSlot<void()> system_suspend;
  CallbackSlot<void()> system_resume;
  CallbackSlot<void()> power_saving_changed;
  CallbackSlot<bool()> quit_requested;
  CallbackSlot<void(const Action&)> app_menu_action;
  CallbackSlot<void()> will_open_app_menu;
  CallbackSlot<bool(const Action&)> validate_app_menu_command;
  CallbackSlot<void()> notice_a;
  CallbackSlot<void()> notice_b;
  CallbackSlot<void(uint8_t)> notice_c;
  CallbackSlot<void()> notice_d;

 private:
  template <class Signature>
  void keep(const char* registration, CallbackSlot<Signature>& slot, base::UniqueFunction<Signature> callback) {
    registrations_.push_back(registration);
    slot.set(std::move(callback));
  }

  std::shared_ptr<TestDispatcher> dispatcher_;
  BackgroundExecutor background_;
  ForegroundExecutor foreground_;
  std::shared_ptr<PlatformTextSystem> text_system_;
  std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper_;
  std::string keyboard_layout_id_ = "us";
  uint8_t power_state_ = 3;
  int8_t frame_pressure_level_ = 0;
  std::vector<CursorStyle> cursor_styles_;
  std::vector<std::shared_ptr<PlatformDisplay>> displays_;
  std::optional<AnyWindowHandle> active_window_;
  size_t quit_requests_ = 0;
  std::optional<std::string> open_failure_;
  bool tab_bar_visible_ = false;
  std::optional<std::vector<SystemWindowTab>> tabbed_windows_;
  std::shared_ptr<CompositionPresenter> presenter_;
  std::shared_ptr<PlatformAtlas> sprite_atlas_;
  std::vector<std::string> registrations_;
  std::vector<std::shared_ptr<TestWindowState>> windows_;
  std::optional<ClipboardContent> clipboard_;
  std::map<std::string, std::pair<std::string, std::vector<uint8_t>>> credentials_;
};

}  // namespace brix

#include "framework/platform/test_platform.h"

namespace brix {

TestPlatform::TestPlatform()
    : dispatcher_(std::make_shared<TestDispatcher>()),
      background_(dispatcher_),
      foreground_(dispatcher_),
      text_system_(std::make_shared<NoopTextSystem>()),
      keyboard_mapper_(std::make_shared<PlatformKeyboardMapper>()) {}

std::unique_ptr<PlatformKeyboardLayout> TestPlatform::keyboard_layout() const {
  return std::make_unique<TestKeyboardLayout>(keyboard_layout_id_);
}

base::Result<std::unique_ptr<PlatformWindow>> TestPlatform::open_window(AnyWindowHandle handle, WindowParams params) {
  if (open_failure_) return base::Error(*std::exchange(open_failure_, std::nullopt));
  auto state = std::make_shared<TestWindowState>();
  state->handle = handle;
  state->bounds = params.bounds.value_or(WindowBounds::windowed({{Pixels(0), Pixels(0)}, {Pixels(800), Pixels(600)}}));
  state->params = std::move(params);
  state->tab_bar_visible = tab_bar_visible_;
  state->tabbed_windows = tabbed_windows_;
  windows_.push_back(state);
  return std::unique_ptr<PlatformWindow>(std::make_unique<TestPlatformWindow>(std::move(state)));
}

void TestPlatform::on_keyboard_layout_change(base::UniqueFunction<void()> callback) {
  registrations_.push_back("on_keyboard_layout_change");
  keyboard_layout_changed.set(std::move(callback));
}

void TestPlatform::on_displays_changed(base::UniqueFunction<void()> callback) {
  registrations_.push_back("on_displays_changed");
  displays_changed.set(std::move(callback));
}

void TestPlatform::on_system_suspend(base::UniqueFunction<void()> callback) {
  registrations_.push_back("on_system_suspend");
  system_suspend.set(std::move(callback));
}

void TestPlatform::on_system_resume(base::UniqueFunction<void()> callback) {
  registrations_.push_back("on_system_resume");
  system_resume.set(std::move(callback));
}

void TestPlatform::on_power_saving_changed(base::UniqueFunction<void()> callback) {
  registrations_.push_back("on_power_saving_changed");
  power_saving_changed.set(std::move(callback));
}

void TestPlatform::on_quit(base::UniqueFunction<bool()> callback) {
  registrations_.push_back("on_quit");
  quit_requested.set(std::move(callback));
}

void TestPlatform::on_app_menu_action(base::UniqueFunction<void(const Action&)> callback) {
  registrations_.push_back("on_app_menu_action");
  app_menu_action.set(std::move(callback));
}

void TestPlatform::on_will_open_app_menu(base::UniqueFunction<void()> callback) {
  registrations_.push_back("on_will_open_app_menu");
  will_open_app_menu.set(std::move(callback));
}

void TestPlatform::on_validate_app_menu_command(base::UniqueFunction<bool(const Action&)> callback) {
  registrations_.push_back("on_validate_app_menu_command");
  validate_app_menu_command.set(std::move(callback));
}

void TestPlatform::on_notice_a(base::UniqueFunction<void()> callback) {
  registrations_.push_back("on_notice_a");
  notice_a.set(std::move(callback));
}

void TestPlatform::on_notice_b(base::UniqueFunction<void()> callback) {
  registrations_.push_back("on_notice_b");
  notice_b.set(std::move(callback));
}

void TestPlatform::on_notice_c(base::UniqueFunction<void(uint8_t)> callback) {
  registrations_.push_back("on_notice_c");
  notice_c.set(std::move(callback));
}

void TestPlatform::on_notice_d(base::UniqueFunction<void()> callback) {
  registrations_.push_back("on_notice_d");
  notice_d.set(std::move(callback));
}

}  // namespace brix

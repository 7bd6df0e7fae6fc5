#include <memory>

#include "base/source_location.h"
#include "framework/app/app.h"
#include "framework/app/app_menu.h"
#include "framework/app/system_power.h"

namespace brix {

// Every callback registered with the platform holds the App weakly: once the App is gone
// it does nothing. The platform delivers these notifications only while the App is free,
// so finding it borrowed is a broken contract (the quit callback excepted).

namespace {

// Runs `f(App&)` under the App's mutable borrow; nothing when the App is gone.
template <class F>
void with_app(const std::weak_ptr<AppCell>& weak, F&& f, base::SourceLocation at = base::SourceLocation::current()) {
  std::shared_ptr<AppCell> cell = weak.lock();
  if (!cell) return;
  AppMut app = cell->borrow_mut(at);
  f(*app);
}

}  // namespace

void App::register_menu_callbacks() const {
  platform_->on_will_open_app_menu([weak = self_handle_] {
    with_app(weak, [](App& app) { app.update([](App& app) { AppMenu::before_menu_opens(app); }); });
  });
  platform_->on_validate_app_menu_command([weak = self_handle_](const Action& action) {
    bool enabled = false;
    with_app(weak,
             [&](App& app) { enabled = app.update([&](App& app) { return AppMenu::validate_action(app, action); }); });
    return enabled;
  });
  platform_->on_app_menu_action([weak = self_handle_](const Action& action) {
    with_app(weak, [&](App& app) { app.update([&](App& app) { AppMenu::route_to_window(app, action); }); });
  });
}

void App::register_platform_callbacks() {
  std::weak_ptr<AppCell> weak = self_handle_;
  platform_->on_keyboard_layout_change([weak] {
    with_app(weak, [](App& app) {
      app.keyboard_layout_ = app.platform_->keyboard_layout();
      app.keyboard_mapper_ = app.platform_->keyboard_mapper();
      notify_all(app.keyboard_layout_observers_, app);
    });
  });
  platform_->on_notice_a([weak] { with_app(weak, [](App& app) { notify_all(app.platform_notify_a_, app); }); });
  platform_->on_notice_b([weak] { with_app(weak, [](App& app) { notify_all(app.platform_notify_b_, app); }); });
  platform_->on_displays_changed([weak] { with_app(weak, [](App& app) { app.refresh_displays(); }); });

  auto power = std::make_shared<SystemPower>(foreground_executor_);
  platform_->on_system_suspend(
      [weak, power] { power->observe(weak, [](App& app) { notify_all(app.suspend_observers_, app); }); });
  platform_->on_system_resume(
      [weak, power] { power->observe(weak, [](App& app) { notify_all(app.resume_observers_, app); }); });

  platform_->on_notice_c([weak](uint8_t value) {
    with_app(weak,
             [value](App& app) { app.update([value](App& app) { notify_all(app.platform_notify_c_, value, app); }); });
  });
  platform_->on_notice_d([weak] {
    with_app(weak, [](App& app) { app.update([](App& app) { notify_all(app.platform_notify_d_, app); }); });
  });
  platform_->on_power_saving_changed([weak] {
    std::shared_ptr<AppCell> cell = weak.lock();
    if (!cell) return;
    uint8_t state = cell->borrow()->platform_->power_state();
    cell->borrow_mut()->power_state_ = state;
  });
  platform_->on_quit([weak] {
    std::shared_ptr<AppCell> cell = weak.lock();
    if (!cell) return true;
    // A busy App cannot quit now; the platform then ends its run loop the ordinary way.
    base::Result<AppMut> app = cell->try_borrow_mut();
    if (!app) return false;
    (*app)->shutdown();
    return true;
  });
}

}  // namespace brix

#include "framework/app/app.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/log.h"
#include "base/panic.h"
#include "framework/app/app_borrow.h"
#include "framework/app/async_context.h"
#include "framework/app/backtrace.h"
#include "framework/app/http_client.h"
#include "framework/app/system_window_tabs.h"
#include "framework/assets/asset_source.h"
#include "framework/focus/focus_map.h"
#include "framework/keymap/action_registry.h"
#include "framework/keymap/keymap.h"
#include "framework/svg_renderer/svg_renderer.h"
#include "framework/text_system/text_system.h"
#include "framework/window/window.h"

namespace brix {

std::shared_ptr<AppCell> App::create(std::shared_ptr<Platform> platform) {
  BackgroundExecutor background = platform->background_executor();
  ForegroundExecutor foreground = platform->foreground_executor();
  if (!background.is_main_thread()) base::fatal("must construct App on main thread");

  auto cell = std::make_shared<AppCell>(base::PassKey<App>());
  cell->app_ = std::make_unique<App>(base::PassKey<App>(), std::move(platform), std::move(background),
                                     std::move(foreground), cell);
  {
    AppRef app = cell->borrow();
    app->register_menu_callbacks();
  }
  {
    AppMut app = cell->borrow_mut();
    app->update([](App& app) { app::SystemWindowTabController::install(app); });
  }
  cell->app_->register_platform_callbacks();
  app_borrow::set_current_app(cell);
  return cell;
}

App::App(base::PassKey<App>, std::shared_ptr<Platform> platform, BackgroundExecutor background,
         ForegroundExecutor foreground, std::weak_ptr<AppCell> self_handle)
    : platform_(std::move(platform)),
      background_executor_(std::move(background)),
      foreground_executor_(std::move(foreground)),
      reference_instant_(background_executor_.now()),
      text_system_(std::make_shared<TextSystem>(platform_->text_system())),
      keyboard_layout_(platform_->keyboard_layout()),
      keyboard_mapper_(platform_->keyboard_mapper()),
      power_state_(platform_->power_state()),
      self_handle_(std::move(self_handle)),
      focus_handles_(std::make_shared<FocusMap>()),
      action_registry_(std::make_unique<ActionRegistry>(ActionRegistry::from_registrations())),
      keymap_(std::make_shared<KeymapCell>()),
      element_arena_(kElementArenaChunkSize),
      event_arena_(kElementArenaChunkSize),
      asset_source_(std::make_shared<NoAssetSource>()),
      svg_renderer_(std::make_shared<const SvgRenderer>(asset_source_)),
      http_client_(std::make_shared<NoHttpClient>()) {
  for (const std::shared_ptr<PlatformDisplay>& display : platform_->displays()) {
    displays_.emplace_back(display->id(), DisplayEntry{display->bounds(), display->refresh_interval()});
  }
}

App::~App() = default;

void App::set_asset_source(std::shared_ptr<AssetSource> source) {
  asset_source_ = std::move(source);
  svg_renderer_ = std::make_shared<const SvgRenderer>(asset_source_);
}

std::shared_ptr<AppCell> App::with_quit_mode(std::shared_ptr<AppCell> cell, QuitMode mode) {
  cell->borrow_mut()->quit_mode_ = mode;
  return cell;
}

std::shared_ptr<AppCell> App::with_after_action_hook(std::shared_ptr<AppCell> cell, AfterActionSetting setting,
                                                     AfterActionHook hook) {
  AppMut app = cell->borrow_mut();
  app->after_action_setting_ = setting;
  app->after_action_hook_ = std::move(hook);
  return cell;
}

void App::run_after_action_hook(Window& window) {
  // Taken out for the call: the hook may dispatch more keyboard work.
  AfterActionHook hook = std::move(after_action_hook_);
  if (!hook) return;
  hook(window, *this);
  if (!after_action_hook_) after_action_hook_ = std::move(hook);
}

AsyncApp App::to_async(base::SourceLocation caller) {
  if (quitting_) {
    std::string message = "Can't spawn on main thread after on_app_quit\n" + capture_backtrace();
    base::log::write(base::log::Level::Error, "brix::app", message, caller.file_name(), caller.line());
  }
  return async_handle();
}

AsyncApp App::async_handle() { return AsyncApp(self_handle_, background_executor_, foreground_executor_); }

const ForegroundExecutor& App::foreground_executor(base::SourceLocation caller) const {
  if (quitting_) base::fatal("Can't spawn on main thread after on_app_quit", caller);
  return foreground_executor_;
}

std::optional<AnyWindowHandle> App::active_window() {
  std::optional<AnyWindowHandle> active = platform_->active_window();
  if (!active) return std::nullopt;
  for (auto entry = window_stack_.rbegin(); entry != window_stack_.rend(); ++entry) {
    if (entry->id == active->id) return active;
  }
  if (Window* window = windows_.get(active->id)) return window->handle();
  return std::nullopt;
}

std::optional<AnyWindowHandle> App::window_handle(WindowId id) const {
  auto found = window_records_.find(id);
  if (found == window_records_.end()) return std::nullopt;
  return found->second;
}

bool App::park_drag(WindowId window) {
  if (!parked_drag_ || parked_drag_->first != window || parked_drag_->second || !active_drag_) return false;
  parked_drag_->second = std::exchange(active_drag_, std::nullopt);
  return true;
}

bool App::unpark_drag(WindowId window) {
  if (!parked_drag_ || parked_drag_->first != window || !parked_drag_->second) return false;
  active_drag_ = std::exchange(parked_drag_->second, std::nullopt);
  return true;
}

bool App::has_display(DisplayId id) const {
  return std::any_of(displays_.begin(), displays_.end(), [id](const auto& entry) { return entry.first == id; });
}

std::optional<uint64_t> App::global_generation(TypeId key) const {
  auto found = global_change_log_.find(key);
  if (found == global_change_log_.end()) return std::nullopt;
  return found->second;
}

void App::record_global_presence(TypeId presence_key) { global_change_log_[presence_key] = ++global_change_counter_; }

void App::missing_global(std::string_view type_name) {
  base::fatal(fmt::format("no state of type {} exists", type_name));
}

void App::on_action(TypeId action_type, ActionListener listener) {
  global_action_listeners_[action_type].push_back(std::move(listener));
}

Subscription App::new_subscription(EntityId emitter, EventListener listener) {
  auto [subscription, activate] = event_listeners_.insert(emitter, std::move(listener));
  // Activated behind whatever is queued already, so that only later events reach it.
  defer([activate = std::move(activate)](App&) mutable { activate(); });
  return std::move(subscription);
}

Subscription App::observe_displays(DisplayObserver observer) {
  return insert_active(display_observers_, std::move(observer));
}

Subscription App::observe_keyboard_layout(AppObserver observer) {
  return insert_active(keyboard_layout_observers_, std::move(observer));
}

Subscription App::on_system_suspend(AppObserver observer) {
  return insert_active(suspend_observers_, std::move(observer));
}

Subscription App::on_system_resume(AppObserver observer) {
  return insert_active(resume_observers_, std::move(observer));
}

Subscription App::observe_platform_notify_a(AppObserver observer) {
  return insert_active(platform_notify_a_, std::move(observer));
}

Subscription App::observe_platform_notify_b(AppObserver observer) {
  return insert_active(platform_notify_b_, std::move(observer));
}

Subscription App::observe_platform_notify_c(ByteObserver observer) {
  return insert_active(platform_notify_c_, std::move(observer));
}

Subscription App::observe_platform_notify_d(AppObserver observer) {
  return insert_active(platform_notify_d_, std::move(observer));
}

Subscription App::intercept_keystrokes(KeystrokeObserver observer) {
  return insert_active(keystroke_interceptors_, std::move(observer));
}

void App::call_keystroke_interceptors(const KeystrokeEvent& event, Window& window) {
  notify_all(keystroke_interceptors_, event, window, *this);
}

Subscription App::observe_keystrokes(KeystrokeObserver observer) {
  return insert_active(keystroke_observers_, std::move(observer));
}

void App::notify_keystroke_observers(const KeystrokeEvent& event, Window& window) {
  notify_all(keystroke_observers_, event, window, *this);
}

Subscription App::on_window_closed(WindowClosedObserver observer) {
  return insert_active(window_closed_observers_, std::move(observer));
}

Subscription App::on_app_quit(QuitHandler handler) { return insert_active(quit_handlers_, std::move(handler)); }

}  // namespace brix

#include "framework_windows/platform_window.h"

#include <chrono>
#include <cstdlib>
#include <deque>

#include "base/log.h"
#include "base/panic.h"
#include "framework_windows/fast/devices_handoff.h"
#include "framework_windows/log_targets.h"
#include "framework_windows/power_broadcast.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/styles.h"
#include "host/win/window.h"

namespace brix_windows {

namespace {

namespace win = host::win;

constexpr const char* kBorrowTarget = "brix_windows::fast::app_borrow";
constexpr std::chrono::milliseconds kReplayPeriod{10};

struct DeferredEvent {
  uint32_t message;
  int64_t lparam;
};

// The main thread's messages that wait for the App to be free, and whether the replay
// timer runs.
thread_local std::deque<DeferredEvent> deferred_events;
thread_local bool timer_armed = false;

// What the window keeps in its user data: it never keeps the platform alive, so a message
// that comes after the platform is gone gets the default handling.
struct StateRef {
  std::weak_ptr<WindowsPlatformState> state;
};

std::shared_ptr<WindowsPlatformState> state_of(win::WindowHandle window) {
  auto* ref = reinterpret_cast<StateRef*>(win::user_data(window));
  return ref ? ref->state.lock() : nullptr;
}

bool waits_for_free_app(uint32_t message) {
  return message == kRunMainThreadTasks || message == kDockAction || message == kKeyboardLayoutChanged ||
         message == kDisplaysChanged;
}

int64_t handle_platform_message(WindowsPlatformState& state, uint32_t message, int64_t lparam) {
  switch (message) {
    case kWindowClosed:
      if (std::shared_ptr<WindowHandleList> windows = state.windows.lock()) {
        windows->remove(win::WindowHandle{static_cast<uint64_t>(lparam)});
      } else {
        LOG_ERROR(kPlatformLog, "Failed to upgrade raw window handles");
      }
      return 0;
    case kRunMainThreadTasks:
      state.dispatcher->drain(state.main_receiver);
      return 0;
    case kDockAction: {
      const size_t index = static_cast<size_t>(lparam);
      if (index >= state.dock_actions.size() || !state.dock_actions[index].action) {
        LOG_ERROR(kPlatformLog, "Dock menu for index {} not found", index);
        return 1;
      }
      std::unique_ptr<brix::Action> action = state.dock_actions[index].action->boxed_clone();
      state.app_menu_action.call(*action);
      return 0;
    }
    case kKeyboardLayoutChanged:
      state.keyboard_layout.call();
      return 0;
    case kDisplaysChanged:
      state.displays_changed.call();
      return 0;
    default:
      base::fatal("internal error: entered unreachable code");
  }
}

bool validated(const WindowsPlatformState& state, uint32_t message, uint64_t wparam) {
  if (wparam == state.validation_number) return true;
  LOG_ERROR(kBorrowTarget, "Wrong validation number while processing message: {}", message);
  return false;
}

// Checks the validation number, then defers the message while the App is busy or handles
// it; none when the message is not acted on.
std::optional<int64_t> defer_or_handle(WindowsPlatformState& state, win::WindowHandle platform_window, uint32_t message,
                                       uint64_t wparam, int64_t lparam) {
  if (!validated(state, message, wparam)) return std::nullopt;
  if (waits_for_free_app(message) && state.is_app_borrowed()) {
    deferred_events.push_back({message, lparam});
    if (!timer_armed) {
      timer_armed = true;
      if (auto armed = win::set_timer(platform_window, kDeferredEventsTimer, kReplayPeriod); !armed.ok()) {
        timer_armed = false;
        LOG_ERROR(kPlatformLog, "unable to arm the deferred BRIX events timer: {}", armed.error().to_string());
      }
    }
    return 0;
  }
  drain_deferred_events(state, platform_window);
  return handle_platform_message(state, message, lparam);
}

void end_session(WindowsPlatformState& state) {
  std::optional<bool> app_quit = state.quit.call();
  if (base::log::Logger* logger = base::log::logger()) logger->flush();
  if (app_quit.value_or(false)) std::_Exit(0);
  win::post_quit_message(0);
}

base::Result<std::shared_ptr<WindowsPlatformState>> build_state(win::WindowHandle window,
                                                                PlatformWindowCreateParams& params) {
  if (!params.sender) return base::Error("missing main sender");
  auto dispatcher = std::make_shared<WindowsDispatcher>(*std::exchange(params.sender, std::nullopt), window,
                                                        params.validation_number, params.clock);
  if (!params.receiver) return base::Error("missing main receiver");
  return std::make_shared<WindowsPlatformState>(params.validation_number, params.windows, std::move(dispatcher),
                                                *std::exchange(params.receiver, std::nullopt));
}

int64_t platform_window_proc(win::WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == win::msg::nc_create) {
    auto* params =
        static_cast<PlatformWindowCreateParams*>(reinterpret_cast<const win::CreateInfo*>(lparam)->create_param);
    params->ran = true;
    auto state = build_state(window, *params);
    if (!state.ok()) {
      params->failure = std::move(state).error();
      return 0;
    }
    win::set_user_data(window, reinterpret_cast<uintptr_t>(std::make_unique<StateRef>(StateRef{*state}).release()));
    params->state = std::move(state).take();
    return win::default_window_proc(window, message, wparam, lparam);
  }
  if (message == win::msg::nc_destroy) {
    std::unique_ptr<StateRef> released(reinterpret_cast<StateRef*>(win::user_data(window)));
    win::set_user_data(window, 0);
    return win::default_window_proc(window, message, wparam, lparam);
  }

  std::shared_ptr<WindowsPlatformState> state = state_of(window);
  if (!state) return win::default_window_proc(window, message, wparam, lparam);
  switch (message) {
    case win::msg::query_end_session:
      return 1;
    case win::msg::end_session:
      if (wparam == 0) break;
      end_session(*state);
      return 0;
    case win::msg::display_change:
      if (auto posted = win::post_message(window, kDisplaysChanged, state->validation_number, 0); !posted.ok()) {
        LOG_ERROR(kPlatformLog, "unable to announce the display change: {}", posted.error().to_string());
      }
      return 0;
    case kWindowClosed:
      // It comes from inside the window's destruction: replaying other messages there would
      // run the App's work in the middle of it.
      if (!validated(*state, message, wparam)) break;
      return handle_platform_message(*state, message, lparam);
    case kRunMainThreadTasks:
    case kDockAction:
    case kKeyboardLayoutChanged:
    case kDisplaysChanged:
      if (std::optional<int64_t> result = defer_or_handle(*state, window, message, wparam, lparam)) return *result;
      break;
    case win::msg::timer:
      if (wparam != kDeferredEventsTimer) break;
      drain_deferred_events(*state, window);
      return 0;
    case win::msg::power_broadcast:
      return handle_power_broadcast(*state, wparam, lparam);
    case kDevicesRecreated:
      if (wparam != state->validation_number) break;
      if (auto devices = state->devices_handoff->take(static_cast<uint64_t>(lparam)); devices && state->devices) {
        state->devices = *devices;
      }
      return 0;
    default:
      break;
  }
  return win::default_window_proc(window, message, wparam, lparam);
}

}  // namespace

void drain_deferred_events(WindowsPlatformState& state, win::WindowHandle platform_window) {
  while (!deferred_events.empty()) {
    if (state.is_app_borrowed()) return;
    DeferredEvent next = deferred_events.front();
    deferred_events.pop_front();
    handle_platform_message(state, next.message, next.lparam);
  }
  if (std::exchange(timer_armed, false) && !win::kill_timer(platform_window, kDeferredEventsTimer)) {
    LOG_ERROR(kPlatformLog, "unable to stop the deferred BRIX events timer");
  }
}

base::Result<win::WindowHandle> create_platform_window(PlatformWindowCreateParams& params) {
  if (!win::is_class_registered(kPlatformWindowClass)) {
    (void)win::register_class({kPlatformWindowClass, platform_window_proc});
  }
  auto window = win::create_window(
      {.class_name = kPlatformWindowClass, .ex_style = win::ex_style::tool_window, .create_param = &params});
  if (!params.ran) return base::Error("CreateWindowExW did not run correctly");
  if (params.failure) return *std::exchange(params.failure, std::nullopt);
  return window;
}

}  // namespace brix_windows

/*
 * Looks after the widget window in a repeated tick that compares what the window system and the
 * store say now with what WidgetHostState recorded, and acts on the differences. A tick finds the
 * window through the store, attaches to it, runs the slower checks when due, follows its position
 * and any drag, then decides hover and passes that on. The order matters: the slower checks may
 * move the window, so its rectangle is read after them, and the hover decision needs both that
 * rectangle and the drag state.
 */
#include "src/ui/widget/desktop_host.h"

#include <utility>

#include "framework/app/app.h"
#include "framework/app/async_context.h"
#include "framework/scheduler/async.h"
#include "framework/window/window.h"
#include "src/app/app_command.h"
#include "src/app/app_shared.h"
#include "src/ui/hotspots/hotspot_posts.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/theme/apply_theme.h"

namespace kivora::widget_host {
namespace {

using ui::widget::ScreenPoint;
using ui::widget::ScreenRect;

constexpr brix::Duration kHostTickPeriod = brix::Duration::from_nanos(50'000'000);

// What a tick needs from the window, copied out so that the window itself is not held after
// update_window returns. A native value of 0 means there is no handle.
struct WidgetWindowFacts {
  uint64_t native = 0;
  float scale_factor = 1;
};

void send_widget_hovered(app::AppShared& shared, bool hovered) {
  shared.commands.send(app::AppCommand{app::command::WidgetExpanded{hovered}});
}

// The store names no widget window: forget what was attached and take back what was told.
void detach_widget(WidgetHostState& state, app::AppShared& shared) {
  // With nothing attached and nothing reported there is nothing to take back, so ticks without a
  // widget window end here and send no repeated notices.
  if (!state.attached && !state.reported && !state.hover_reported) return;
  // Kept because attached is cleared next, while the closing notice may still need the window's
  // number.
  const std::optional<uint64_t> old = state.attached;
  state.attached.reset();
  state.owner.reset();
  state.work_area.reset();
  state.window_rect.reset();
  state.interactive_applied.reset();
  // Sent just when the last word was "hovered", so the receiver isn't left believing the pointer
  // is still there.
  if (state.hover_reported) {
    state.hover_reported = false;
    send_widget_hovered(shared, false);
  }
  if (state.reported) {
    ui_bridge::post_hotspot_region(
        {false, state.reported->window ? state.reported->window : old, std::nullopt, std::nullopt});
    state.reported.reset();
  }
}

// Mode 2 follows the system's setting. For other modes the low bit decides: 0 is light, 1 is dark.
bool widget_dark(uint8_t theme_mode) {
  return theme_mode != 2 ? (theme_mode & 1) != 0 : platform::apps_use_dark_theme();
}

// The saved place, or the bottom-right corner; the configuration stays locked while placing.
void place_widget(ui::widget::DesktopOps& desktop, uint64_t window, const ScreenRect& work_area, float scale_factor,
                  app::AppShared& shared) {
  // The window's present size goes into the placement, so the saved position is worked out for the
  // widget as it is now.
  const ScreenRect rect = desktop.window_rect(window);
  ScreenPoint at;
  {
    auto config = shared.config.lock();
    at = ui::widget::widget_place(work_area, rect.width(), rect.height(), config->widget_position, scale_factor);
  }
  desktop.place_at_bottom(window, at);
}

void periodic_widget_checks(WidgetHostState& state, ui::widget::DesktopOps& desktop, uint64_t window,
                            float scale_factor, app::AppShared& shared, brix::App& app) {
  // A file manager that starts or quits its desktop after the widget came up is followed here.
  const std::optional<uint64_t> host = desktop.find_desktop_host();
  // An empty owner differs from a found host, so this covers both a desktop that has just appeared
  // and one that was replaced. The window is sent to the bottom again after its owner changes.
  if (host && host != state.owner) {
    state.owner = host;
    desktop.set_owner(window, *host);
    desktop.send_to_bottom(window);
  } else if (!host && state.owner) {
    // The desktop's window is gone. Clearing the owner makes the branch above run when a new one
    // appears.
    state.owner.reset();
    desktop.send_to_bottom(window);
  }
  const ScreenRect work_area = desktop.work_area();
  // Empty after attaching, so this comparison also does the first placing. Later it places the
  // widget again when the work area changes, for example when a taskbar moves.
  if (state.work_area != work_area) {
    state.work_area = work_area;
    place_widget(desktop, window, work_area, scale_factor, shared);
  }
  const platform::AccentPalette palette = platform::accent_palette();
  if (state.palette != palette) {
    state.palette = palette;
    ui::state::store_accent_palette(app, palette);
    ui_bridge::post_hotspot_accent(palette.dark_theme_accent, palette.light_theme_accent);
  }
  const ui::state::UiStore& store = app.read_entity(ui::state::UiStoreHandle::lookup(app)->store);
  const bool dark = widget_dark(store.theme_mode);
  // Compares the outcome and not the mode, so a system switch is noticed in mode 2, and a change
  // of mode that gives the same result applies nothing.
  if (state.dark_applied != dark) {
    state.dark_applied = dark;
    ui::apply_theme(store.snapshot.language, app);
    ui_bridge::post_hotspot_dark_mode(dark);
  }
}

// Turns the window's place into the form the configuration stores and saves it under the same
// lock, so no other holder of the lock can change the configuration between the two steps.
void save_widget_position(const ScreenRect& work_area, const ScreenRect& window, app::AppShared& shared) {
  auto config = shared.config.lock();
  config->widget_position = ui::widget::widget_position_of(work_area, window);
  app::save_config(shared, *config);
}

}  // namespace

void host_tick(WidgetHostState& state, ui::widget::DesktopOps& desktop, app::AppShared& shared, brix::App& app) {
  const ui::state::UiStoreHandle* handle = ui::state::UiStoreHandle::lookup(app);
  if (handle == nullptr) return;
  const brix::Entity<ui::state::UiStore> store = handle->store;
  const std::optional<brix::AnyWindowHandle> named = app.read_entity(store).widget_window;
  if (!named) return detach_widget(state, shared);
  base::Result<WidgetWindowFacts> found =
      app.update_window(named->id, [](brix::AnyView, brix::Window& window, brix::App&) {
        return WidgetWindowFacts{window.platform_window().native_handle().value_or(0), window.scale_factor()};
      });
  // The store still names a window that can't be updated. Nothing is detached in this tick; that
  // happens once the store names none.
  if (!found) return ui::state::forget_widget_window(app);
  const uint64_t window = found->native;
  // Without a native handle the desktop calls have nothing to act on, so the tick stops before it
  // attaches.
  if (window == 0) return;
  const float scale_factor = found->scale_factor;

  // A new window, or the first: what was recorded about the previous one no longer holds. The
  // palette and the dark state are kept, as they belong to the app and not to a window.
  if (state.attached != window) {
    state.attached = window;
    state.owner = desktop.find_desktop_host();
    state.work_area.reset();
    state.window_rect.reset();
    state.interactive_applied.reset();
    desktop.prepare(window, state.owner);
  }
  state.tick += 1;
  // The work area was cleared on attaching, so the checks run at once for a new window, and then
  // every 40 ticks of 50 ms, about two seconds.
  if (!state.work_area || state.tick % kPeriodicTicks == 0)
    periodic_widget_checks(state, desktop, window, scale_factor, shared, app);

  // Read after the checks above, which may have just placed the window somewhere else.
  const ScreenRect rect = desktop.window_rect(window);
  if (state.window_rect != rect) {
    state.window_rect = rect;
    const float s = std::max(scale_factor, 1.0f);
    // The screen's origin as seen from the window, in logical pixels: a window at (300, 150) with
    // scale 1.5 gives (-200, -100). A scale below 1 counts as 1.
    ui::state::store_backdrop_origin(app, static_cast<float>(-rect.left) / s, static_cast<float>(-rect.top) / s);
    // A move while the left button is down is taken for the user's drag. A move without the
    // button, such as a placement from here, is not, and so isn't saved.
    if (desktop.left_button_down()) state.dragging = true;
  }
  // Saved once, when the button is released, and not at every step of the drag.
  if (state.dragging && !desktop.left_button_down()) {
    state.dragging = false;
    save_widget_position(desktop.work_area(), rect, shared);
  }

  // Read again here, since the steps above update the app and may have changed the store.
  const ui::state::UiStore& now = app.read_entity(store);
  ui::widget::HoverFacts facts;
  facts.window = rect;
  facts.cursor = desktop.cursor();
  facts.bottom_bar_height = now.bottom_bar_height;
  facts.widget_height = now.widget_height;
  facts.scale_factor = scale_factor;
  facts.was_hovered = now.widget_hovered;
  facts.dragging = state.dragging;
  facts.has_current = now.widget.has_current;
  // The pointer test is handed over as a function, so the window system is asked only if
  // decide_hover calls it.
  const ui::widget::HoverDecision decision =
      ui::widget::decide_hover(facts, [&](ScreenPoint) { return desktop.pointer_reaches(window); });

  if (decision.hovered != now.widget_hovered) ui::state::set_widget_hovered(app, decision.hovered);
  // Kept apart from the store's own flag: the store and the coordinator are each told when their
  // own last value differs, so neither depends on the other being up to date.
  if (decision.hovered != state.hover_reported) {
    state.hover_reported = decision.hovered;
    send_widget_hovered(shared, decision.hovered);
  }
  const ui::widget::WidgetRegionNotice notice = ui::widget::region_notice(decision.hovered, window, facts);
  if (state.reported != notice) {
    state.reported = notice;
    ui_bridge::post_hotspot_region(notice);
  }
  // Empty after attaching, so the first decision is applied even when it is false; after that the
  // window is touched only on a change.
  if (state.interactive_applied != decision.interactive) {
    state.interactive_applied = decision.interactive;
    desktop.set_interactive(window, decision.interactive);
  }
}

namespace {

// Takes its arguments by value because a coroutine outlives the call that started it; its frame
// then owns them, together with the state and the desktop object, between ticks.
brix::Async<void> widget_host_loop(brix::AsyncApp app, std::shared_ptr<app::AppShared> shared) {
  WidgetHostState state;
  std::unique_ptr<ui::widget::DesktopOps> desktop = ui::widget::native_desktop_ops();
  brix::BackgroundExecutor timers = app.background_executor();
  for (;;) {
    // Waits before the tick, and starts the next wait after it, so slow ticks lengthen the period
    // instead of piling up.
    co_await timers.timer(kHostTickPeriod);
    app.update([&](brix::App& a) { host_tick(state, *desktop, *shared, a); });
  }
}

}  // namespace

brix::Task<void> spawn_host_loop(const brix::Entity<ui::state::UiStore>&, std::shared_ptr<app::AppShared> shared,
                                 brix::App& app) {
  brix::AsyncApp async = app.to_async();
  return async.foreground_executor().spawn(widget_host_loop(async, std::move(shared)));
}

}  // namespace kivora::widget_host

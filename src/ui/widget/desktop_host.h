#pragma once

// The desktop host: one loop on the UI thread, every 50 ms for the whole run, that keeps the
// widget window on the desktop below every other window, places it where the user last left
// it, makes it click-through except where the widget is drawn under the pointer, and hands on
// what only the window system knows: whether the pointer is over the widget (to the store,
// the coordinator and the hotspot cards), where the window sits (so the frosted backdrop
// lines up with the wallpaper), the accent colours and the light or dark state.

#include <cstdint>
#include <memory>
#include <optional>

#include "framework/scheduler/task.h"
#include "src/desktop/platform/accent.h"
#include "src/ui/widget/desktop_ops.h"
#include "src/ui/widget/desktop_placement.h"

namespace brix {
class App;
template <class T>
class Entity;
}  // namespace brix

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui::state {
struct UiStore;
}

namespace kivora::widget_host {

// Every field that records what was last applied starts empty, so the first tick applies
// everything.
struct WidgetHostState {
  std::optional<uint64_t> attached;
  // The desktop's window last made the widget's owner.
  std::optional<uint64_t> owner;
  std::optional<ui::widget::ScreenRect> work_area;
  std::optional<ui::widget::ScreenRect> window_rect;
  uint32_t tick = 0;
  std::optional<platform::AccentPalette> palette;
  bool hover_reported = false;
  bool dragging = false;
  std::optional<bool> dark_applied;
  std::optional<bool> interactive_applied;
  std::optional<ui::widget::WidgetRegionNotice> reported;
};

// The checks of the owner, the work area, the palette and the theme run this often, and on
// the first tick after attaching.
inline constexpr uint32_t kPeriodicTicks = 40;

// One tick of the loop, inside an App update.
void host_tick(WidgetHostState& state, ui::widget::DesktopOps& desktop, app::AppShared& shared, brix::App& app);

// Starts the loop on the UI thread's foreground executor; the first tick comes 50 ms later.
// The launch keeps the task for the whole run.
brix::Task<void> spawn_host_loop(const brix::Entity<ui::state::UiStore>& store, std::shared_ptr<app::AppShared> shared,
                                 brix::App& app);

}  // namespace kivora::widget_host

/*
 * Turns the designers' preview images on a timer. A coroutine waits one period, hands the store's
 * current designers to advance_designer_previews and notifies the view when that reports a move,
 * so a tick that changes nothing asks for no redraw.
 */
#include "src/ui/settings/preview_rotation.h"

#include <optional>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/scheduler/async.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/ui_store.h"

namespace kivora::ui::settings {
namespace {

// A designer shows one of at least two previews to move between.
bool turns(const app::DesignerCard& designer) { return designer.preview_count >= 2; }

// Wraps at the end: with three previews, index 2 becomes (2 + 1) % 3 = 0. The count must not be
// zero, which callers ensure by asking turns first.
void advance(SettingsView& view, const app::DesignerCard& designer) {
  uint32_t& index = view.preview_index[designer.name];
  index = (index + 1) % designer.preview_count;
}

brix::Async<void> designer_preview_ticker(brix::AsyncApp app, brix::WeakEntity<SettingsView> weak) {
  brix::BackgroundExecutor timers = app.background_executor();
  for (;;) {
    co_await timers.timer(kPreviewTickPeriod);
    // The strong handle lasts for one pass and is released before the next wait, so the ticker
    // does not keep a closed view alive. Once the view is gone, the coroutine ends.
    std::optional<brix::Entity<SettingsView>> view = weak.upgrade();
    if (!view) co_return;
    app.update([&](brix::App& a) {
      a.update_entity(*view, [](SettingsView& v, brix::Context<SettingsView>& cx) {
        const app::UiSnapshot& snapshot = cx.app().read_entity(v.store).snapshot;
        if (advance_designer_previews(v, snapshot.designers)) cx.notify();
      });
    });
  }
}

}  // namespace

bool advance_designer_previews(SettingsView& view, std::span<const app::DesignerCard> designers) {
  ++view.preview_tick;
  if (view.page != SettingsPage::Designers || designers.empty()) return false;
  if (!view.open_designer) {
    bool moved = false;
    for (size_t position = 0; position < designers.size(); ++position) {
      const app::DesignerCard& designer = designers[position];
      if (!turns(designer) || designer.name == view.hovered_designer) continue;
      // Even positions move on even ticks and odd ones on odd ticks, so neighbors take turns and a
      // card changes at every second tick.
      if (position % 2 != view.preview_tick % 2) continue;
      advance(view, designer);
      moved = true;
    }
    return moved;
  }
  // An open designer moves on each tick, with no parity or hover rule, but holds still while
  // designer_busy is set.
  if (view.designer_busy) return false;
  for (const app::DesignerCard& designer : designers) {
    if (designer.name != *view.open_designer) continue;
    if (!turns(designer)) return false;
    advance(view, designer);
    return true;
  }
  return false;
}

brix::Task<void> start_designer_preview_ticker(const brix::AsyncApp& app, brix::WeakEntity<SettingsView> view) {
  return app.foreground_executor().spawn(designer_preview_ticker(app, std::move(view)));
}

}  // namespace kivora::ui::settings

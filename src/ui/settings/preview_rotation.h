#pragma once

// The designers' previews turn by themselves: every 2.6 seconds, while the Designers page is
// shown, every other tile of the gallery (the even positions, then the odd ones) moves on to
// its next preview, or the open designer's banner does while the pointer is not on its page.

#include <span>

#include "framework/app/async_context.h"
#include "framework/app/entity_handle.h"
#include "framework/scheduler/task.h"
#include "framework/scheduler/time.h"
#include "src/app/designer_view.h"

namespace kivora::ui::settings {

class SettingsView;

inline constexpr brix::Duration kPreviewTickPeriod{2, 600'000'000};

// One tick on the view, with the designers in display order: answers whether a preview moved
// (the view then renders again). The tick is counted on every page.
bool advance_designer_previews(SettingsView& view, std::span<const app::DesignerCard> designers);

// The view's ticker, on the UI thread: it ends at the first tick after the view is gone, and
// is cancelled with the task.
brix::Task<void> start_designer_preview_ticker(const brix::AsyncApp& app, brix::WeakEntity<SettingsView> view);

}  // namespace kivora::ui::settings

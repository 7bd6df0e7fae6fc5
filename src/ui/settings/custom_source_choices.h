#pragma once

// The news sources of the Custom page's order form: one row of chips per run of sources, each
// chip showing its favicon, title and news a day, a "Subscribed" or "Free" tag, and a check
// or a lock. A click ticks or unticks the source in the shared form; the chips show the
// selection the view data reports.

#include <cstddef>
#include <memory>
#include <span>

#include "framework/elements/div/div.h"
#include "src/app/custom_view.h"
#include "src/ui/theme/theme_colors.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace kivora::app {
struct AppShared;
struct UiSnapshot;
}  // namespace kivora::app

namespace kivora::ui::settings {

// The chip's label: the title, and the news a day when the catalogue gives them.
std::string custom_source_label(const app::CustomSourceRow& choice);

// One row of the grid: the run's chips, then empty cells up to `columns`, so that the chips
// of a short last row are as wide as those above. Without the shared context clicks do
// nothing.
brix::Div custom_source_choice_row(std::span<const app::CustomSourceRow> run, const app::UiSnapshot& snapshot,
                                   const std::shared_ptr<app::AppShared>& shared, const ThemeColors& colors,
                                   uint8_t language, size_t columns, brix::Window& window, brix::App& app);

}  // namespace kivora::ui::settings

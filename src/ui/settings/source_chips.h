#pragma once

// The source chips of a designer's page: one per source, with its favicon, title, first tag,
// a count of its further tags, and a lock (the account's tiers do not open it) or a check mark
// (it is selected). Only on the page of the designer in use does a click select or deselect
// a source open to the account; elsewhere the chips only show the sources. Pointing at a chip
// opens its flyout (source_flyout.h) on every page.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/color/color.h"
#include "framework/elements/div/div.h"
#include "framework/support/shared_string.h"
#include "src/app/designer_view.h"

namespace brix {
class Window;
template <class T>
class Context;
}  // namespace brix

namespace kivora::ui {
struct ThemeColors;
}

namespace kivora::ui::settings {

class SettingsView;
struct SourceFlyoutInfo;

// How a chip is drawn: `active` on the page of the designer in use, `on` when it is active,
// open to the account and selected, `hovered` while its flyout shows.
struct SourceChipColors {
  brix::Hsla background;
  brix::Hsla border;
  brix::Hsla title;

  friend bool operator==(const SourceChipColors&, const SourceChipColors&) = default;
};
SourceChipColors source_chip_colors(bool active, bool on, bool hovered, const ThemeColors& colors);

// The tags a chip counts beyond the one it shows.
uint32_t extra_tag_count(const app::SourceRow& source);

// The chip's rectangle from its children's bounds: its padding and height around them.
brix::Bounds<brix::Pixels> chip_bounds(std::span<const brix::Bounds<brix::Pixels>> children);

// The pointer entering or leaving a chip: entering names the chip's source as the flyout's;
// leaving lets go only of its own name, so that moving straight onto the next chip keeps that
// one whichever event comes first. After a designer was opened or left no chip has bounds
// yet: the last flyout's content goes, so that it never shows for a moment at its old place.
void point_at_source_chip(SettingsView& view, const brix::SharedString& name, bool entered);

// A chip's rectangle after layout: the flyout's chip keeps it with what its flyout shows, and
// answers whether that is worth a frame (its first report, or a move by more than half a
// pixel); the other chips change nothing.
bool report_source_chip_bounds(SettingsView& view, const brix::SharedString& name, const SourceFlyoutInfo& info,
                               brix::Bounds<brix::Pixels> rect);

// The rows of a grid of `columns` (at least 1) chips; the last row is filled with empty cells
// so that its chips line up with those above.
std::vector<brix::AnyElement> source_chip_row(std::span<const app::SourceRow> sources, size_t columns,
                                              SettingsView& view, bool active, const ThemeColors& colors,
                                              brix::Window& window, brix::Context<SettingsView>& cx);

brix::Div source_chip(SettingsView& view, const app::SourceRow& source, bool active, const ThemeColors& colors,
                      brix::Window& window, brix::Context<SettingsView>& cx);

// One line of the flyout's tag explanations.
brix::Div flyout_tag_line(brix::SharedString text, const ThemeColors& colors);

}  // namespace kivora::ui::settings

#pragma once

// The source flyout: the small card beside a source chip of a designer's page with the
// source's thumbnail, name, items a day, tags with their explanations, membership note and
// description. The chip under the pointer names it (SettingsView::active_item_id) and keeps
// its content and the chip's place (SettingsView::source_flyout); the card fades in and out
// over the main area and glides when another chip takes it. It opens below the chip, or above
// it where the page's bottom leaves no room, always inside the main area.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "src/app/designer_view.h"

namespace brix {
class AnyElement;
class Window;
template <class T>
class Context;
}  // namespace brix

namespace kivora::app {
struct UiSnapshot;
}

namespace kivora::ui {
struct ThemeColors;
}

namespace kivora::ui::settings {

class SettingsView;
struct RenderMetrics;

// What the card shows of one source; empty texts leave their rows out.
struct SourceFlyoutInfo {
  std::array<app::TagChip, 4> tags;  // shown while the label is not empty
  brix::SharedString source_name;
  brix::SharedString description;
  brix::SharedString daily_rate;  // already formatted
  brix::SharedString thumbnail;   // a cached picture's path
  brix::SharedString badge;       // the tier the source needs
  bool members_only = false;
  int32_t more_count = 0;  // tags beyond the four

  friend bool operator==(const SourceFlyoutInfo&, const SourceFlyoutInfo&) = default;
};

// The last flyout opened, kept after its chip lets go so that the card can fade out.
struct SourceFlyout {
  SourceFlyoutInfo info;
  brix::Bounds<brix::Pixels> anchor;  // the chip, in window coordinates
};

SourceFlyoutInfo source_flyout_info(const app::SourceRow& source);

// "• label: detail" for each tag with both, in tag order.
std::vector<std::string> source_flyout_lines(const std::array<app::TagChip, 4>& tags);

// The card's height before it was ever measured, from its texts' lengths alone.
float estimated_flyout_height(const SourceFlyoutInfo& info);

// The card's width and its target edges in the main area's coordinates, for the chip's
// bounds and the card's height.
struct FlyoutPlacement {
  float width = 0;
  float left = 0;
  float top = 0;

  friend bool operator==(const FlyoutPlacement&, const FlyoutPlacement&) = default;
};
FlyoutPlacement flyout_placement(const RenderMetrics& metrics, brix::Bounds<brix::Pixels> anchor, float height);

// The card, on the Designers page with a designer open while it is shown or fading; nothing
// otherwise.
std::optional<brix::AnyElement> source_flyout_overlay(SettingsView& view, const RenderMetrics& metrics,
                                                      const app::UiSnapshot& snapshot, const ThemeColors& colors,
                                                      brix::Window& window, brix::Context<SettingsView>& cx);

}  // namespace kivora::ui::settings

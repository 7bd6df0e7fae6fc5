/*
 * Prepares what a feed bundle's card shows of its channels: the number of columns, the channels
 * left by the designer filter, and each cell's label and badge. The filter lives in the settings
 * view, keyed by bundle; changing it notifies the view, and the next render works out the list
 * again.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/app/context.h"
#include "src/app/feed_view.h"
#include "src/ui/settings/feed_cards.h"

namespace kivora::ui::settings {
namespace {

constexpr float kChannelCellWidth = 204;
constexpr float kChannelCellGap = 6;
// A card's padding and border on both sides, and the narrowest inner width counted.
constexpr float kBundleCardInset = 28;
constexpr float kNarrowestFeedsPage = 240;
constexpr float kNarrowestBundleCard = 200;

constexpr std::string_view kWideChannelAspect = "16:9";

}  // namespace

uint32_t channel_columns(float content_width, float side_padding) {
  // A row of n cells needs n * 204 + (n - 1) * 6 pixels, so one gap is added before dividing by
  // 210. A content width of 720 with padding 24 leaves 644 inside, and 650 / 210 gives 3 columns.
  const float inner = std::max(std::max(content_width - 2 * side_padding, kNarrowestFeedsPage) - kBundleCardInset,
                               kNarrowestBundleCard);
  return std::max(static_cast<uint32_t>(std::floor((inner + kChannelCellGap) / (kChannelCellWidth + kChannelCellGap))),
                  1u);
}

// The result points into `bundle.channels`, so it must not outlive the bundle or a change to that
// list.
BundleChannels bundle_channels(const app::FeedBundleCard& bundle, const SharedStringMap<brix::SharedString>& filters) {
  BundleChannels channels;
  // With fewer than two designers there is nothing to choose between, so a stored filter is
  // ignored.
  if (bundle.designers.size() >= 2) {
    if (auto chosen = filters.find(bundle.id); chosen != filters.end()) {
      // A stored designer may no longer be in the bundle. Such a filter is dropped here, as it
      // would hide every channel.
      const bool known = std::any_of(bundle.designers.begin(), bundle.designers.end(),
                                     [&](const app::FeedDesigner& d) { return d.name == chosen->second.view(); });
      if (known) channels.filter = std::string(chosen->second.view());
    }
    channels.show_designer = channels.filter.empty();
  }
  for (const app::BundleChannelEntry& channel : bundle.channels) {
    if (!channels.filter.empty() && channel.designer.view() != channels.filter) continue;
    channels.shown.push_back(&channel);
    channels.shown_keys.emplace_back(channel.channel.view());
    // The flags cover just the channels that pass the filter. The loop can only clear them, so an
    // empty list leaves both at their initial values.
    if (channel.selected) {
      channels.none_selected = false;
    } else {
      channels.all_selected = false;
    }
  }
  return channels;
}

std::string channel_cell_label(const app::BundleChannelEntry& channel, bool show_designer) {
  std::string label(channel.label.view());
  // With all parts present the label reads like "Name · Designer (~5)"; each empty part is left
  // out with its punctuation.
  if (show_designer && !channel.designer_title.empty())
    label += " \u00b7 " + std::string(channel.designer_title.view());
  if (!channel.news_per_day.empty()) label += " (~" + std::string(channel.news_per_day.view()) + ")";
  return label;
}

std::optional<CellBadge> channel_cell_badge(const app::BundleChannelEntry& channel) {
  // There is room for one badge, and an aspect other than 16:9 wins over the channel's own tag.
  if (!channel.aspect.empty() && channel.aspect.view() != kWideChannelAspect)
    return CellBadge{app::TagChip{channel.aspect, {}, brix::SharedString::from_static("sky")}, 64};
  if (!channel.tag.label.empty()) return CellBadge{channel.tag, 78};
  return std::nullopt;
}

void set_bundle_designer_filter(SettingsView& view, const brix::SharedString& bundle,
                                const brix::SharedString& designer, brix::Context<SettingsView>& cx) {
  // Replaces an earlier choice, so a bundle has at most one designer filter.
  view.bundle_designer_filter.insert_or_assign(bundle, designer);
  cx.notify();
}

void clear_bundle_designer_filter(SettingsView& view, const brix::SharedString& bundle,
                                  brix::Context<SettingsView>& cx) {
  view.bundle_designer_filter.erase(bundle);
  cx.notify();
}

}  // namespace kivora::ui::settings

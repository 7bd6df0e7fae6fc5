/*
 * Works out the settings window's layout figures from its size, the resting place of the rail's
 * pill and the font for a language, as plain functions without state.
 */
#include "src/ui/settings/render_metrics.h"

#include <algorithm>

namespace kivora::ui::settings {
namespace {

constexpr float kNarrowBelow = 680;
constexpr float kRailWidth = 200;
constexpr float kNarrowRailWidth = 56;
constexpr float kMinContentWidth = 280;
constexpr float kMinBodyHeight = 240;
// The rail's top padding, its 36 px entries 4 px apart, the 16 px pill centred on an entry.
constexpr float kFirstPillTop = 20;
// One 36 px entry and the 4 px gap after it; the rail in the frame must be built with the same two
// sizes.
constexpr float kEntryPitch = 40;
// From the body's bottom to the top of the last entry's pill: 10 px padding, 10 px below the pill
// and its own 16 px.
constexpr float kBottomPillInset = 36;
constexpr float kRailPadding = 10;

}  // namespace

RenderMetrics render_metrics(float content_width, float content_height) {
  RenderMetrics m;
  // A width of exactly 680 is still wide; 679 is narrow.
  m.narrow = content_width < kNarrowBelow;
  m.rail_target_width = m.narrow ? kNarrowRailWidth : kRailWidth;
  // A 300 px wide window leaves 300 - 56 = 244 beside the rail, which the floor raises to 280.
  m.content_width = std::max(content_width - m.rail_target_width, kMinContentWidth);
  m.side_padding = m.narrow ? 20 : 32;
  m.body_height = std::max(content_height - kTitleBarHeight, kMinBodyHeight);
  return m;
}

float pill_target_top(SettingsPage page, float body_height) {
  const auto value = static_cast<float>(page);
  // The page's enum value serves as its row, so General, with 3, gives 20 + 40 * 3 = 140.
  if (!rail_entry(page).bottom) return kFirstPillTop + kEntryPitch * value;
  const float last = static_cast<float>(SettingsPage::About);
  // Profile is one row above About: in a 606 px body that is 606 - 36 - 40 = 530.
  return std::max(body_height - kBottomPillInset - kEntryPitch * (last - value), kRailPadding);
}

std::string_view settings_font_family(uint8_t language) {
  switch (language) {
    case 1:
      return "Microsoft YaHei UI";
    case 2:
      return "Yu Gothic UI";
    default:
      return "Segoe UI Variable Text";
  }
}

}  // namespace kivora::ui::settings

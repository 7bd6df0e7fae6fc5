#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/win/types.h"
#include "src/app/current_wallpaper_view.h"
#include "src/core/config/config.h"
#include "src/core/feed/channel_wire.h"
#include "src/core/i18n/language.h"
#include "src/desktop/platform/accent.h"

// What the hotspot cards show and when, one record per UI thread. The coordinator's records,
// the widget's region and the system's colours arrive here; each marks what it changed, so
// the cards are laid out again only when their places can have moved and drawn again only
// when their look can have changed.
namespace kivora::hotspots {

// A group of cards is on screen at a time; the groups take turns.
inline constexpr size_t kCardsPerGroup = 3;

struct HotspotOverlayState {
  using Clock = std::chrono::steady_clock;

  std::vector<FeedHotspot> cards;
  std::optional<std::string> current_id;
  std::optional<std::pair<uint32_t, uint32_t>> source_size;
  uint32_t hotspot_seconds = 10;
  bool shown = true;
  HotspotMode mode = HotspotMode::Always;
  bool dark = false;
  Language language = Language::English;
  platform::Rgb dark_accent{96, 205, 255};
  platform::Rgb light_accent{0, 95, 184};
  Clock::time_point created{};
  bool needs_layout = true;
  bool needs_repaint = true;

  // The desktop widget, as it last reported itself.
  std::optional<host::win::WindowHandle> widget_window;
  std::optional<host::win::Rect> widget_bar;
  std::optional<host::win::Rect> widget_card;
  bool widget_hovered = false;

  // Which group is up, and since when.
  size_t group = 0;
  Clock::time_point group_since{};

  // Whether any card belongs on screen now: the user shows them, the wallpaper has hotspots
  // and a known size, and in the news-popup mode the pointer is over the widget.
  bool cards_visible() const;
  size_t group_count() const { return (cards.size() + kCardsPerGroup - 1) / kCardsPerGroup; }
  // The indices into `cards` of the group that is up.
  std::pair<size_t, size_t> group_range() const;
  // Hands the turn to the next group, from `now`.
  void advance_group(Clock::time_point now);
};

// Replaces the UI thread's state, if any, with the launch's starting values.
void install_overlay_state(bool dark, HotspotOverlayState::Clock::time_point now = HotspotOverlayState::Clock::now());
// The UI thread's state; nothing before the launch installed it.
HotspotOverlayState* overlay_state();

// The coordinator's record of the current wallpaper. Dropped while no state exists.
void take_overlay_data(app::HotspotOverlayData data,
                       HotspotOverlayState::Clock::time_point now = HotspotOverlayState::Clock::now());

// The widget's report: the window is kept once known, even when a later report has none.
void set_widget_region(bool hovered, std::optional<host::win::WindowHandle> window, std::optional<host::win::Rect> bar,
                       std::optional<host::win::Rect> card);
void set_accent(platform::Rgb dark_accent, platform::Rgb light_accent);
void set_dark_mode(bool dark);

}  // namespace kivora::hotspots

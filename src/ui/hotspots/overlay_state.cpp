/*
 * Keeps one overlay record per thread and feeds it from the wallpaper data, the widget's region
 * and the colour settings. Each setter stores the new values, adds to the layout and repaint marks
 * where something differs, and ends by calling update_hotspot_cards. Marks are only ever added
 * here, so a change that has not been drawn yet survives later reports that change nothing.
 */
#include "src/ui/hotspots/overlay_state.h"

#include <algorithm>
#include <memory>

#include "src/ui/hotspots/hotspot_cards.h"

namespace kivora::hotspots {

namespace {

// The UI thread's state: the hotspot code runs on that thread alone.
thread_local std::unique_ptr<HotspotOverlayState> tls_overlay;

// Reports whether the field really changed. Callers combine the results with |=, which, unlike ||,
// still runs the assignment when an earlier field has already changed.
template <class T>
bool replace(T& field, T value) {
  if (field == value) return false;
  field = std::move(value);
  return true;
}

}  // namespace

bool HotspotOverlayState::cards_visible() const {
  if (!shown || cards.empty() || !source_size) return false;
  return mode == HotspotMode::Always || widget_hovered;
}

// With 7 cards, group 2 gives 6 to 7. Both ends are capped at the list's size, so a group past the
// end yields an empty range.
std::pair<size_t, size_t> HotspotOverlayState::group_range() const {
  size_t first = std::min(group * kCardsPerGroup, cards.size());
  return {first, std::min(first + kCardsPerGroup, cards.size())};
}

void HotspotOverlayState::advance_group(Clock::time_point now) {
  size_t groups = group_count();
  group = groups == 0 ? 0 : (group + 1) % groups;
  group_since = now;
  needs_repaint = true;
}

// Destroys the previous record, so a pointer taken from overlay_state() earlier must not be used
// afterwards.
void install_overlay_state(bool dark, HotspotOverlayState::Clock::time_point now) {
  tls_overlay = std::make_unique<HotspotOverlayState>();
  tls_overlay->dark = dark;
  tls_overlay->created = now;
  tls_overlay->group_since = now;
}

HotspotOverlayState* overlay_state() { return tls_overlay.get(); }

void take_overlay_data(app::HotspotOverlayData data, HotspotOverlayState::Clock::time_point now) {
  HotspotOverlayState* state = overlay_state();
  if (!state) return;
  bool repaint = false;
  repaint |= replace(state->shown, data.show_hotspots);
  repaint |= replace(state->mode, data.hotspot_mode);
  // Clamped before the comparison, so going from 31 to 600 is no change: both are kept as 30.
  uint32_t seconds = std::clamp<uint32_t>(data.hotspot_seconds, 3, 30);
  // The replacement comes first in the condition so that hidden cards take the new seconds too.
  // Visibility is judged with the new shown and mode but still with the old cards and size.
  if (replace(state->hotspot_seconds, seconds) && state->cards_visible()) state->group_since = now;
  repaint |= replace(state->dark, data.dark);
  // An accent missing from the record leaves the known one in place.
  if (data.dark_accent) repaint |= replace(state->dark_accent, *data.dark_accent);
  if (data.light_accent) repaint |= replace(state->light_accent, *data.light_accent);
  bool relayout = replace(state->language, data.language);

  // These comparisons need the old values, so they must come before the moves below.
  relayout |= state->current_id != data.current_id || state->source_size != data.source_size ||
              state->cards.size() != data.hotspots.size();
  // New texts under the same wallpaper (its feed was edited) must reach the cards too, though
  // their places stay.
  repaint |= state->cards != data.hotspots;
  // A new language, image size or number of cards restarts the turn as well, so the group index
  // cannot be left beyond a shorter list.
  if (relayout) {
    // Another wallpaper starts its cards from the first group.
    state->group = 0;
    state->group_since = now;
  }
  state->cards = std::move(data.hotspots);
  state->current_id = std::move(data.current_id);
  state->source_size = data.source_size;
  state->needs_layout |= relayout;
  state->needs_repaint |= repaint || relayout;
  update_hotspot_cards(now);
}

void set_widget_region(bool hovered, std::optional<host::win::WindowHandle> window, std::optional<host::win::Rect> bar,
                       std::optional<host::win::Rect> card) {
  HotspotOverlayState* state = overlay_state();
  if (!state) return;
  if (window) state->widget_window = window;
  // Only the bar affects the layout; the widget's card and the hover ask for a repaint.
  state->needs_layout |= replace(state->widget_bar, bar);
  bool repaint = replace(state->widget_card, card);
  repaint |= replace(state->widget_hovered, hovered);
  state->needs_repaint |= repaint;
  update_hotspot_cards();
}

void set_accent(platform::Rgb dark_accent, platform::Rgb light_accent) {
  HotspotOverlayState* state = overlay_state();
  if (!state) return;
  bool repaint = replace(state->dark_accent, dark_accent);
  repaint |= replace(state->light_accent, light_accent);
  state->needs_repaint |= repaint;
  update_hotspot_cards();
}

void set_dark_mode(bool dark) {
  HotspotOverlayState* state = overlay_state();
  if (!state) return;
  state->needs_repaint |= replace(state->dark, dark);
  update_hotspot_cards();
}

}  // namespace kivora::hotspots

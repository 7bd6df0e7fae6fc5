#pragma once

// A designer's picture area, shared by its tile in the gallery and the banner of its page: its
// latest wallpapers one at a time, an optional caption at the top, a footer with the
// wallpaper's title and a dot per wallpaper, and, while the pointer is over the host, arrows
// to the previous and next one. Which wallpaper shows is the designer's entry in the view's
// preview positions, so both hosts show the same one; only the arrows and the dots (and the
// view's own rotation) move it. The cover listens to no hover of its own: the host says.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/support/shared_string.h"
#include "src/app/designer_view.h"
#include "src/ui/settings/page_context.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {

// More wallpapers than this still get this many dots.
inline constexpr uint32_t kMostCoverDots = 10;

// The wallpaper a position shows: the position modulo the count, so that a position kept from
// a longer list still names one; 0 without wallpapers.
uint32_t cover_slot(uint64_t position, uint32_t count);
// The position an arrow moves to, wrapping at both ends; `count` is at least 1.
uint32_t cover_step(uint64_t position, uint32_t count, bool previous);
// The line height of the wallpaper's title: 1.35 times its size in whole pixels.
float cover_title_line_height(float title_size);

struct CoverCaption {
  brix::SharedString heading;
  brix::SharedString subheading;  // none drawn when empty
};

struct CoverInputs {
  std::string id_prefix;  // every id the cover forms starts with it
  brix::SharedString designer;
  std::span<const app::PreviewTile> previews;
  uint32_t start = 0;  // the designer's first wallpaper in `previews`
  uint32_t count = 0;
  uint64_t position = 0;
  bool hovered = false;
  float title_size = 15;
  // Kept free at the footer's right for a control of the host's.
  float right_reserve = 0;
  std::optional<CoverCaption> caption;
  uint8_t language = 0;
};

// The cover, filling its parent; the host gives it its size and its outer edge.
brix::Div designer_cover(const CoverInputs& cover, const ThemeColors& colors, brix::Window& window,
                         brix::Context<SettingsView>& cx);

// The ring along the edge of a tile or banner: 2 px of the accent, or a faint white line.
brix::Div designer_ring(bool accent, const ThemeColors& colors);

// The dots of the wallpapers 0 to `dots` − 1, the slot's one drawn long; a click on one shows
// its wallpaper.
std::vector<brix::Div> cover_dots(uint32_t slot, const std::string& id_prefix, const brix::SharedString& designer,
                                  uint32_t dots, brix::Window& window, brix::Context<SettingsView>& cx);

// The round arrow at the cover's left (previous) or right edge, stepping through `count`.
brix::Div cover_arrow(const std::string& id_prefix, uint32_t count, bool previous, const brix::SharedString& designer,
                      brix::Context<SettingsView>& cx);

}  // namespace kivora::ui::settings

/*
 * Supplies the light and dark palettes as plain values, built afresh on each call. Many borders,
 * texts and hover fills are translucent black in light and translucent white in dark, so they take
 * on the tone of the surface beneath. The main surfaces are opaque. Both palettes use the same
 * danger shades.
 */
#include "kit/theme/builtin_themes.h"

#include "kit/theme/rgb.h"

namespace brix_kit {

// Alphas are written as n / 255: the border's 18 / 255 is about 0.07, which over the 0xF3
// background blends to roughly 0xE2. The initializers must stay in the order in which ThemeColor
// declares its fields.
ThemeColor builtin_light_colors() {
  // Shared by the primary fill, progress bar, focus ring and active list border. The primary hover
  // and active shades are literals of their own, so a new accent needs new ones too.
  brix::Hsla accent = rgb(0x0067C0);
  return ThemeColor{
      .background = rgb(0xF3F3F3),
      .title_bar = rgb(0xF3F3F3),
      .title_bar_border = black(0.08f),
      .border = black(18.0f / 255),
      .foreground = black(228.0f / 255),
      .muted_foreground = black(158.0f / 255),
      .input = black(34.0f / 255),
      .popover = rgb(0xFCFCFC),
      .list = rgb(0xFCFCFC),
      .list_hover = black(9.0f / 255),
      .list_active = black(6.0f / 255),
      .list_active_border = accent,
      .primary = accent,
      .primary_active = rgb(0x005AA8),
      .primary_hover = rgb(0x1975C5),
      .primary_foreground = white(),
      .progress_bar = accent,
      .ring = accent,
      .secondary = white(230.0f / 255),
      .secondary_hover = rgb(0xF6F6F6),
      .secondary_active = grey(243.0f / 255, 179.0f / 255),
      .secondary_foreground = black(228.0f / 255),
      .sidebar = rgb(0xEEEEEE),
      .sidebar_border = black(0.06f),
      .sidebar_foreground = black(228.0f / 255),
      .sidebar_accent = black(9.0f / 255),
      .sidebar_accent_foreground = black(228.0f / 255),
      .switch_track = black(36.0f / 255),
      .switch_thumb = white(),
      .danger = rgb(0xC42B1C),
      .danger_hover = rgb(0xB91C1C),
      .danger_active = rgb(0x991B1B),
      .danger_foreground = white(),
      .title_bar_button_hover = black(0.06f),
      .overlay = black(0.3f),
  };
}

// Here both primary hover and primary active are darker than the accent, while in light hover is
// the lighter one. Text on the primary fill is near black, because this accent is bright. The
// overlay stays black but is stronger, 0.5 against 0.3.
ThemeColor builtin_dark_colors() {
  brix::Hsla accent = rgb(0x4CC2FF);
  return ThemeColor{
      .background = rgb(0x202020),
      .title_bar = rgb(0x202020),
      .title_bar_border = white(0.08f),
      .border = white(18.0f / 255),
      .foreground = white(),
      .muted_foreground = white(197.0f / 255),
      .input = white(36.0f / 255),
      .popover = rgb(0x2C2C2C),
      .list = rgb(0x2C2C2C),
      .list_hover = white(15.0f / 255),
      .list_active = white(10.0f / 255),
      .list_active_border = accent,
      .primary = accent,
      .primary_active = rgb(0x42A7DC),
      .primary_hover = rgb(0x48B1E8),
      .primary_foreground = rgb(0x090D16),
      .progress_bar = accent,
      .ring = accent,
      .secondary = white(16.0f / 255),
      .secondary_hover = white(26.0f / 255),
      .secondary_active = white(8.0f / 255),
      .secondary_foreground = white(),
      .sidebar = rgb(0x1C1C1C),
      .sidebar_border = white(0.06f),
      .sidebar_foreground = white(),
      .sidebar_accent = white(15.0f / 255),
      .sidebar_accent_foreground = white(),
      .switch_track = white(46.0f / 255),
      .switch_thumb = white(),
      .danger = rgb(0xC42B1C),
      .danger_hover = rgb(0xB91C1C),
      .danger_active = rgb(0x991B1B),
      .danger_foreground = white(),
      .title_bar_button_hover = white(0.08f),
      .overlay = black(0.5f),
  };
}

}  // namespace brix_kit

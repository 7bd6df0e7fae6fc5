/*
 * Turns the theme mode, the accent palette and a few facts about the desktop into the app's
 * palette. current_theme_facts gathers the inputs from the UI store and the platform; theme_colors
 * works from those facts alone, so it can be tested without an App or a desktop. Nothing is kept
 * here between calls, so a new theme mode in the store shows at the next one.
 */
#include "src/ui/theme/theme_colors.h"

#include "framework/app/app.h"
#include "host/shell/desktop_settings.h"
#include "kit/theme/rgb.h"
#include "src/desktop/platform/registry.h"
#include "src/ui/state/ui_store.h"

namespace kivora::ui {
namespace {

using brix_kit::black;
using brix_kit::grey;
using brix_kit::rgb;
using brix_kit::white;

brix::Hsla from_rgb(platform::Rgb colour) { return brix_kit::hsla_from_rgb(colour.r, colour.g, colour.b); }

// Only the system's mode can be translucent, and only from build 22621 on. A high-contrast setting
// that could not be asked counts as off: mode 2, build 22621 and no answer give true.
bool translucent(const ThemeFacts& facts) {
  if (facts.mode != 2 || facts.build < kBackdropBuild) return false;
  return !facts.high_contrast.value_or(false);
}

// The desktop's high-contrast setting, as GNOME keeps it behind the desktop portal.
std::optional<bool> high_contrast_chosen() {
  base::Result<bool> chosen = host::shell::portal_flag("org.gnome.desktop.a11y.interface", "high-contrast");
  // A failed query stays apart from a plain "off" in the facts.
  if (!chosen.ok()) return std::nullopt;
  return *chosen;
}

}  // namespace

ThemeColors theme_colors(const ThemeFacts& facts) {
  // The desktop's choice counts in mode 2 alone: mode 0 stays light on a dark desktop. A mode
  // above 2 comes out light and opaque.
  const bool dark = facts.mode == 1 || (facts.mode == 2 && facts.system_dark);
  const bool see_through = translucent(facts);
  ThemeColors c;
  c.is_dark = dark;
  // window_background stays a solid colour even when this is set; whoever paints a window must
  // check the flag, as paint_slots does in apply_theme.cpp.
  c.translucent = see_through;
  if (dark) {
    c.text = white();
    c.text_secondary = white(197 / 255.0f);
    c.text_tertiary = white(93 / 255.0f);
    c.window_background = rgb(0x202020);
    c.surface_background = see_through ? grey(58 / 255.0f, 76 / 255.0f) : rgb(0x272727);
    c.surface_border = white(16 / 255.0f);
    c.card_background = white(13 / 255.0f);
    c.card_hover = white(21 / 255.0f);
    c.card_pressed = white(8 / 255.0f);
    c.border = white(18 / 255.0f);
    c.inset_background = black(32 / 255.0f);
    c.subtle_hover = white(15 / 255.0f);
    c.subtle_pressed = white(10 / 255.0f);
    c.accent = from_rgb(facts.accent.dark_theme_accent);
    c.on_accent = rgb(0x090D16);
  } else {
    c.text = black(228 / 255.0f);
    c.text_secondary = black(158 / 255.0f);
    c.text_tertiary = black(92 / 255.0f);
    c.window_background = rgb(0xF3F3F3);
    c.surface_background = see_through ? white(128 / 255.0f) : rgb(0xFBFBFB);
    c.surface_border = black(18 / 255.0f);
    c.card_background = see_through ? white(179 / 255.0f) : white();
    c.card_hover = grey(249 / 255.0f, 204 / 255.0f);
    c.card_pressed = grey(243 / 255.0f, 179 / 255.0f);
    c.border = black(18 / 255.0f);
    c.inset_background = black(5 / 255.0f);
    c.subtle_hover = black(9 / 255.0f);
    c.subtle_pressed = black(6 / 255.0f);
    c.accent = from_rgb(facts.accent.light_theme_accent);
    c.on_accent = white();
  }
  // The same palette entry in light and dark, unlike `accent`.
  c.accent_bright = from_rgb(facts.accent.accent);
  return c;
}

ThemeFacts current_theme_facts(brix::App& app) {
  ThemeFacts facts;
  if (const state::UiStoreHandle* handle = state::UiStoreHandle::lookup(app)) {
    const state::UiStore& store = app.read_entity(handle->store);
    facts.mode = store.theme_mode;
    facts.accent = store.widget.accent;
  } else {
    // Without a store the mode keeps its default of 2, so the whole palette follows the system.
    facts.accent = platform::accent_palette();
  }
  // In a fixed mode the flag stays false, which theme_colors then ignores.
  if (facts.mode == 2) facts.system_dark = platform::apps_use_dark_theme();
  facts.build = platform::os_build_number();
  // Asked only where the answer changes anything.
  if (facts.mode == 2 && facts.build >= kBackdropBuild) facts.high_contrast = high_contrast_chosen();
  return facts;
}

ThemeColors system_theme_colors(brix::App& app) { return theme_colors(current_theme_facts(app)); }

}  // namespace kivora::ui

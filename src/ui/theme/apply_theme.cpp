#include "src/ui/theme/apply_theme.h"

#include <string_view>

#include "framework/app/app.h"
#include "kit/locale/locale.h"
#include "kit/theme/rgb.h"
#include "kit/theme/theme.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui {
namespace {

using brix_kit::black;
using brix_kit::grey;
using brix_kit::rgb;
using brix_kit::white;

struct LanguageLook {
  std::string_view kit_locale;
  std::string_view ui_font;
};

// The fonts keep the families the design names; fontconfig resolves them to installed faces.
constexpr LanguageLook kLanguageLooks[] = {
    {"en", "Segoe UI Variable Text"},
    {"zh-CN", "Microsoft YaHei UI"},
    {"ja", "Yu Gothic UI"},
};

const LanguageLook& language_look(uint8_t language) {
  return kLanguageLooks[language < std::size(kLanguageLooks) ? language : 0];
}

// The kit's slots in the app's palette; the slots not named keep the mode's own values.
void paint_slots(brix_kit::ThemeColor& slots, const ThemeColors& c) {
  const bool dark = c.is_dark;
  const brix::Hsla popover = grey((dark ? 44 : 252) / 255.0f, 250 / 255.0f);
  slots.background = c.translucent ? brix_kit::transparent() : c.window_background;
  slots.title_bar = slots.background;
  slots.title_bar_border = brix_kit::transparent();
  slots.border = c.border;
  slots.foreground = c.text;
  slots.muted_foreground = c.text_secondary;
  slots.input = dark ? white(36 / 255.0f) : black(34 / 255.0f);
  slots.popover = popover;
  slots.list = popover;
  slots.list_hover = c.subtle_hover;
  slots.list_active = c.subtle_pressed;
  slots.list_active_border = c.accent;
  slots.primary = c.accent;
  slots.primary_active = c.accent;
  slots.primary_hover = dark ? rgb(0x7DD3FC) : rgb(0x0284C7);
  slots.primary_foreground = c.on_accent;
  slots.progress_bar = c.accent;
  slots.ring = c.accent;
  slots.secondary = dark ? white(16 / 255.0f) : white(230 / 255.0f);
  slots.secondary_hover = dark ? white(26 / 255.0f) : rgb(0xF6F6F6);
  slots.secondary_active = c.card_pressed;
  slots.secondary_foreground = c.text;
  slots.sidebar = brix_kit::transparent();
  slots.sidebar_border = brix_kit::transparent();
  slots.sidebar_foreground = c.text;
  slots.sidebar_accent = c.subtle_hover;
  slots.sidebar_accent_foreground = c.text;
  slots.switch_track = dark ? white(46 / 255.0f) : black(36 / 255.0f);
  slots.switch_thumb = white();
  slots.danger = rgb(0xC42B1C);
  slots.danger_hover = rgb(0xB91C1C);
  slots.danger_active = rgb(0x991B1B);
  slots.danger_foreground = white();
}

}  // namespace

void apply_theme(uint8_t language, brix::App& app) {
  const LanguageLook& look = language_look(language);
  brix_kit::set_locale(app, look.kit_locale);
  const ThemeColors colors = system_theme_colors(app);
  brix_kit::Theme::install_default(app);
  // Every colour from the mode's own configuration first, so that a second call with the same
  // inputs leaves the same theme.
  brix_kit::Theme::change(colors.is_dark ? brix_kit::ThemeMode::Dark : brix_kit::ThemeMode::Light, app);

  brix_kit::Theme& theme = brix_kit::Theme::global_mut(app);
  // Of what the font step resolves, only the UI family is written here: the mode and the
  // monospace family stay as the change left them.
  const brix::SharedString font_before = theme.font_family;
  theme.font_family = brix::SharedString::from_static(look.ui_font);
  theme.font_size = brix::Pixels{14};
  theme.radius = brix::Pixels{6};
  theme.radius_lg = brix::Pixels{8};
  paint_slots(theme.colors, colors);
  theme.refresh_derived();
  if (theme.font_family != font_before) {
    brix_kit::Theme::queue_font_step(app);
    brix_kit::Theme::handle_change(app);
  }
  brix_kit::Theme::propagate(app);
  app.refresh_windows();
}

std::string_view ui_font_family(uint8_t language) { return language_look(language).ui_font; }

}  // namespace kivora::ui

#pragma once

#include <cstdint>

#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "kit/motion/spring_settings.h"
#include "kit/theme/theme_color.h"

namespace brix {
class App;
}

namespace brix_kit {

enum class ThemeMode : uint8_t { Light = 0, Dark = 1 };

// The kit's look, one App global: its mode, every colour slot, fonts, radii and the motion of
// its drawers. Controls read it while they render, so a change redraws the windows that
// show them.
struct Theme {
  ThemeMode mode = ThemeMode::Light;
  ThemeColor colors;
  DerivedColors derived;
  // The built-in configuration of each mode, which a mode change takes the colours from.
  ThemeColor light;
  ThemeColor dark;
  brix::SharedString font_family;
  brix::SharedString mono_font_family;
  brix::Pixels font_size{14};
  brix::Pixels radius{6};
  brix::Pixels radius_lg{8};
  // The icon sizes controls use when the caller names none, in rems.
  float icon_size_rems = 1.0f;
  float small_icon_size_rems = 0.75f;
  // How the collapsible container opens and closes.
  SpringSettings drawer_spring{0.24f, 0.86f, 0.002f, true};
  // Raised by each font step, after the fonts were resolved.
  uint64_t font_generation = 0;

  bool is_dark() const { return mode == ThemeMode::Dark; }
  // The slot's colour laid over the window background: controls fill with it, so that the
  // focus ring drawn behind them never shows through a translucent fill.
  brix::Hsla solid(brix::Hsla color) const { return brix::Hsla::blend(colors.background, color); }

  // The kit's default theme: light, with its built-in configurations.
  static Theme default_theme();

  // Whether the global exists; notes the read for dependency tracking.
  static bool has_global(brix::App& app);
  static const Theme& global(brix::App& app);
  // Mutable access; queues the global's change notification. Ends the program with "no state
  // of type brix_kit::Theme exists" when the theme was never installed.
  static Theme& global_mut(brix::App& app);
  // Installs the default theme unless a theme exists.
  static void install_default(brix::App& app);

  // Switches the mode: every colour comes again from that mode's built-in configuration, the
  // fonts stay; then applies the change.
  static void change(ThemeMode mode, brix::App& app);
  // After any change: queues the deferred font step, runs the change handling and queues a
  // redraw of every window.
  static void apply_change(brix::App& app);
  // Queues the font step: the UI and monospace families are resolved once the current update
  // ends, so the frame that first draws them does not wait on font loading.
  static void queue_font_step(brix::App& app);
  // What follows every change of the slots: the derived colours are refreshed.
  static void handle_change(brix::App& app);
  // Refreshes what the theme derives from its colour slots.
  void refresh_derived();
  // Hands the theme to every open window now: each redraws in full on its next frame, also
  // one whose views never read the theme.
  static void propagate(brix::App& app);
};

}  // namespace brix_kit

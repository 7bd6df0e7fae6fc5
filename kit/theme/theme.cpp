/*
 * Keeps the theme as an app global and carries changes through to the windows. A mode change
 * copies the matching palette into the active colours; apply_change then queues the font step,
 * recomputes the derived colours and refreshes the windows.
 */
#include "kit/theme/theme.h"

#include "framework/app/app.h"
#include "framework/text_system/text_system.h"
#include "framework/window/window.h"
#include "kit/theme/builtin_themes.h"

namespace brix_kit {

Theme Theme::default_theme() {
  Theme theme;
  theme.light = builtin_light_colors();
  theme.dark = builtin_dark_colors();
  // Starts in light. The derived colours are computed from the active ones, so this must come
  // before refresh_derived.
  theme.colors = theme.light;
  theme.font_family = brix::SharedString("Segoe UI Variable Text");
  theme.mono_font_family = brix::SharedString("DejaVu Sans Mono");
  theme.refresh_derived();
  return theme;
}

bool Theme::has_global(brix::App& app) { return app.try_read_global<Theme>() != nullptr; }

const Theme& Theme::global(brix::App& app) { return app.read_global<Theme>(); }

Theme& Theme::global_mut(brix::App& app) { return app.write_global<Theme>(); }

void Theme::install_default(brix::App& app) {
  // A theme already in place is kept, so repeated calls are harmless to its settings.
  if (!has_global(app)) app.set_global(default_theme());
}

void Theme::change(ThemeMode mode, brix::App& app) {
  Theme& theme = global_mut(app);
  theme.mode = mode;
  // Replaces the whole active palette, so edits made only to colors are lost; those made to light
  // or dark survive.
  theme.colors = mode == ThemeMode::Dark ? theme.dark : theme.light;
  apply_change(app);
}

void Theme::apply_change(brix::App& app) {
  queue_font_step(app);
  handle_change(app);
  app.refresh_windows();
}

void Theme::queue_font_step(brix::App& app) {
  // The families are read when the deferred step runs, so it sees the names set by then.
  app.defer([](brix::App& app) {
    // The theme may have gone with the App's globals when the App shuts down.
    if (!has_global(app)) return;
    Theme& theme = global_mut(app);
    for (const brix::SharedString& family : {theme.font_family, theme.mono_font_family}) {
      if (family.empty()) continue;
      brix::Font font;
      font.family = family;
      app.text_system()->resolve_font(font);
    }
    // Goes up on each run, even if neither family changed.
    ++theme.font_generation;
  });
}

void Theme::handle_change(brix::App& app) { global_mut(app).refresh_derived(); }

void Theme::refresh_derived() { derived = derive_colors(colors); }

void Theme::propagate(brix::App& app) {
  for (brix::WindowId id : app.window_ids()) {
    app.update_window_id(id, [](brix::WindowUpdate* update) {
      // The update is null when the window can't be reached, and that window is skipped.
      if (update != nullptr) update->window.refresh();
    });
  }
}

}  // namespace brix_kit

#pragma once

// For tests and the tools that draw the app's views: a UI store fixed on light (0) or dark (1)
// with the fallback accent, registered as the App global, so that the desktop plays no part
// in the palette.

#include <cstdint>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "src/ui/state/ui_store.h"

namespace kivora::ui {

inline brix::Entity<state::UiStore> install_fixed_palette_store(uint8_t mode, brix::App& app) {
  state::UiStore store;
  store.theme_mode = mode;
  store.widget.accent = platform::kFallbackAccentPalette;
  brix::Entity<state::UiStore> entity =
      app.new_entity<state::UiStore>([&](brix::Context<state::UiStore>&) { return std::move(store); });
  app.set_global(state::UiStoreHandle{entity});
  return entity;
}

}  // namespace kivora::ui

#pragma once

// What the tray's menu shows, built wherever one of its values changes and posted to the UI
// thread, which keeps the latest copy for the next right click.

#include <memory>
#include <string>
#include <vector>

#include "src/core/config/config.h"

namespace kivora::app {

struct AppShared;

struct TrayPreset {
  std::string id;
  std::string name;
  bool active = false;

  friend bool operator==(const TrayPreset&, const TrayPreset&) = default;
};

struct TrayMenuModel {
  std::vector<TrayPreset> presets;  // one per source preset, in order
  bool updating = false;            // a refresh runs
  bool show_widget = false;
  bool show_hotspots = false;
  bool presets_enabled = false;  // the preset submenu stays hidden
  Language language = Language::English;

  friend bool operator==(const TrayMenuModel&, const TrayMenuModel&) = default;
};

TrayMenuModel tray_menu_model(const Config& config, bool updating);

// From the live configuration and the refresh slot.
TrayMenuModel tray_menu_model(AppShared& shared);

// Builds the model and posts it to the tray.
void refresh_tray(AppShared& shared);

}  // namespace kivora::app

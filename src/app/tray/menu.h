#pragma once

// The tray menu as built for one right click: its items and, beside them, the command list
// that maps a chosen item back to what it does. Entry i of the list has the item id 512 + i;
// separators and headings take no entry.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/shell/tray_icon.h"
#include "src/app/tray_model.h"

namespace kivora::tray {

// What the tray can do, in the order of its callbacks.
enum class TrayAction : uint8_t {
  next_wallpaper,
  refresh_now,
  toggle_widget,
  toggle_hotspots,
  choose_preset,
  open_settings,
  quit,
};

struct MenuCommand {
  TrayAction action;
  std::string preset_id;  // for choose_preset
  friend bool operator==(const MenuCommand&, const MenuCommand&) = default;
};

inline constexpr uint32_t kFirstCommandId = 512;

struct TrayMenu {
  std::vector<host::shell::TrayMenuItem> items;
  std::vector<MenuCommand> commands;
};

TrayMenu build_menu(const app::TrayMenuModel& model);

// The command of a chosen item id; none for a dismissed menu (0) or an id outside the list.
std::optional<MenuCommand> command_for(const TrayMenu& menu, uint32_t id);

}  // namespace kivora::tray

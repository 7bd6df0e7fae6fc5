#pragma once

// The tray menu's labels in the program's three languages. The tray keeps its own table rather
// than the translation catalogues.

#include <cstdint>
#include <string_view>

#include "src/core/i18n/language.h"

namespace kivora::tray {

enum class MenuLabel : uint8_t {
  next_wallpaper,
  refresh_now,
  updating,
  show_widget,
  show_hotspots,
  source_preset,
  unnamed_preset,
  settings,
  quit,
};

std::string_view menu_label(MenuLabel label, i18n::Language language);

}  // namespace kivora::tray

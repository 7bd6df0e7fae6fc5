#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/elements/element.h"
#include "framework/support/shared_string.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace kit_gallery {

// Every cell of the sheet is this wide, the control inset by kCellPadding on each side.
inline constexpr float kCellWidth = 240;
inline constexpr float kCellPadding = 12;

// One control as the gallery shows it: built enabled or disabled, in a cell of the row's
// height. A row without states is shown once, as it is.
struct GalleryRow {
  std::string name;
  float height = 56;
  bool has_states = true;
  // Where the pointer hovers and presses, from the control's top left corner.
  float pointer_x = 16;
  float pointer_y = 16;
  std::function<brix::AnyElement(brix::Window&, brix::App&, bool disabled)> build;
  // Once the cell drew the control: what a user does to it before the picture (opening a
  // drop-down, typing into it); the cell draws again after it.
  std::function<void(brix::Window&, brix::App&)> prepare{};
  // A row without states: shown with the pointer over it.
  bool hovered = false;
};

// What the gallery's selects list: the rotation and source-memory choices of the settings.
struct GalleryChoice {
  brix::SharedString label;
  uint64_t value = 0;
};
std::vector<GalleryChoice> gallery_choices();

// Every control of the kit, in the order the gallery shows them.
std::vector<GalleryRow> gallery_rows();

}  // namespace kit_gallery

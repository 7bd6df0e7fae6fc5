#pragma once

// The tray menu's pixels: its rows laid out from the items, drawn as 32-bit BGRX for the X
// server, and the icon scaled onto its background.

#include <cstdint>
#include <vector>

#include "host/shell/tray_icon.h"
#include "host/shell/wallpaper_image.h"

namespace host::shell::tray_detail {

// A label as coverage (0 to 255 per pixel), rendered in the desktop's sans-serif font.
struct TextMask {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> coverage;
};

struct PopupRow {
  int32_t top = 0;
  int32_t height = 0;
};

class Popup {
 public:
  Popup(std::vector<TrayMenuItem> items, MenuLook look);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::vector<TrayMenuItem>& items() const { return items_; }

  // The index of the enabled item under the point, -1 for none.
  int32_t item_at(int32_t x, int32_t y) const;

  // The colour under the rows, which the menu's window shows until it is drawn.
  uint32_t background() const;

  // The whole menu, `hovered` highlighted (-1 for none), row by row.
  std::vector<uint32_t> draw(int32_t hovered) const;

 private:
  std::vector<TrayMenuItem> items_;
  MenuLook look_;
  std::vector<PopupRow> rows_;
  std::vector<TextMask> labels_;
  TextMask check_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The RGBA image scaled by area averaging to the largest square that fits width × height,
// centred and laid over the background colour (0xRRGGBB), as BGRX.
std::vector<uint32_t> icon_pixels(const PixelBuffer& rgba, uint32_t width, uint32_t height, uint32_t background);

}  // namespace host::shell::tray_detail

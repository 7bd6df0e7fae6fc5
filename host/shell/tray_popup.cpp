/*
 * Lays out and paints the tray menu, and fits the icon's image to its slot, as 0xRRGGBB words in
 * memory, without touching X. Popup's constructor renders every label and fixes the rows and the
 * size once; item_at() and draw() then read that layout, so hits and pixels agree. Items, rows and
 * labels share one index, which is also the number of the hovered item.
 */
#include "host/shell/tray_popup.h"

#include <vips/vips.h>

#include <algorithm>

#include "host/shell/image_library.h"

namespace host::shell::tray_detail {
namespace {

constexpr int32_t kItemHeight = 26;
constexpr int32_t kSeparatorHeight = 9;
constexpr int32_t kBorder = 1;
constexpr int32_t kTextLeft = 28;  // room for the check mark
constexpr int32_t kTextRight = 16;
// Applies to the inside of the menu; the frame is added to it.
constexpr int32_t kMinWidth = 160;

struct MenuPalette {
  uint32_t background;
  uint32_t hover;
  uint32_t text;
  uint32_t disabled_text;
  uint32_t rule;
  uint32_t frame;
};

constexpr MenuPalette kLightMenu{0xF4F4F4, 0xCCE4F7, 0x1F1F1F, 0x8C8C8C, 0xD0D0D0, 0x8A8A8A};
constexpr MenuPalette kDarkMenu{0x2B2B2B, 0x414141, 0xF2F2F2, 0x7A7A7A, 0x484848, 0x5C5C5C};

const MenuPalette& palette_of(MenuLook look) { return look == MenuLook::dark ? kDarkMenu : kLightMenu; }

// Pango behind libvips renders any script the installed fonts cover; a label that fails to
// render is left blank rather than losing the menu.
TextMask render_text(const std::string& text) {
  TextMask mask;
  if (text.empty() || !start_image_library().ok()) return mask;
  VipsImage* image = nullptr;
  if (vips_text(&image, text.c_str(), "font", "Sans 10", "dpi", 96, nullptr) != 0) {
    vips_error_clear();
    return mask;
  }
  size_t size = 0;
  void* bytes = vips_image_write_to_memory(image, &size);
  // Canvas::text reads one byte per pixel, so an image of another layout is not copied.
  if (bytes && vips_image_get_bands(image) == 1 && vips_image_get_format(image) == VIPS_FORMAT_UCHAR) {
    mask.width = static_cast<uint32_t>(vips_image_get_width(image));
    mask.height = static_cast<uint32_t>(vips_image_get_height(image));
    mask.coverage.assign(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
  }
  // The written pixels are a separate allocation from the image and are freed on their own; g_free
  // accepts null.
  g_free(bytes);
  g_object_unref(image);
  return mask;
}

// Mixes each channel by alpha, from 0 for under to 255 for over; adding 127 rounds to the nearest
// value. Mixing 255 over 0 at alpha 127 gives (32385 + 127) / 255 = 127.
uint32_t blend(uint32_t under, uint32_t over, uint32_t alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t a = (under >> shift) & 0xFF;
    const uint32_t b = (over >> shift) & 0xFF;
    out |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
  }
  return out;
}

struct Canvas {
  int32_t width;
  int32_t height;
  std::vector<uint32_t> pixels;

  // Clips to the canvas, so a rectangle may reach past any edge.
  void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    for (int32_t row = std::max(y, 0); row < std::min(y + h, height); ++row)
      for (int32_t col = std::max(x, 0); col < std::min(x + w, width); ++col) pixels[row * width + col] = colour;
  }
  // The mask's coverage acts as the alpha of one colour, which keeps the smooth edges of the
  // letters over whatever is already painted there.
  void text(const TextMask& mask, int32_t x, int32_t y, uint32_t colour) {
    for (uint32_t row = 0; row < mask.height; ++row) {
      const int32_t py = y + static_cast<int32_t>(row);
      if (py < 0 || py >= height) continue;
      for (uint32_t col = 0; col < mask.width; ++col) {
        const int32_t px = x + static_cast<int32_t>(col);
        if (px < 0 || px >= width) continue;
        uint32_t& p = pixels[py * width + px];
        p = blend(p, colour, mask.coverage[row * mask.width + col]);
      }
    }
  }
};

}  // namespace

// Rows are stacked from below the top frame line. An item, a separator and an item start at 1, 27
// and 36, and the height is 36 + 26 + 1 = 63.
Popup::Popup(std::vector<TrayMenuItem> items, MenuLook look)
    : items_(std::move(items)), look_(look), check_(render_text("✓")) {
  int32_t y = kBorder;
  int32_t widest = 0;
  for (const TrayMenuItem& item : items_) {
    const int32_t h = item.separator ? kSeparatorHeight : kItemHeight;
    rows_.push_back({y, h});
    y += h;
    // A separator gets an empty mask to keep the labels in step with the items.
    labels_.push_back(item.separator ? TextMask{} : render_text(item.label));
    widest = std::max(widest, static_cast<int32_t>(labels_.back().width));
  }
  // A widest label of 150 gives 28 + 150 + 16 + 2 = 196; one of 100 would give 144 inside, so the
  // minimum applies and the width is 162.
  width_ = std::max(kMinWidth, kTextLeft + widest + kTextRight) + 2 * kBorder;
  height_ = y + kBorder;
}

// Accepts any coordinates, also negative ones from a pointer outside the menu. A row includes its
// top and excludes its bottom, so y = 26 belongs to a first item and y = 27 to the next row.
int32_t Popup::item_at(int32_t x, int32_t y) const {
  if (x < kBorder || x >= width_ - kBorder) return -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (y < rows_[i].top || y >= rows_[i].top + rows_[i].height) continue;
    return items_[i].separator || !items_[i].enabled ? -1 : static_cast<int32_t>(i);
  }
  return -1;
}

uint32_t Popup::background() const { return palette_of(look_).background; }

std::vector<uint32_t> Popup::draw(int32_t hovered) const {
  const MenuPalette& palette = palette_of(look_);
  // Everything starts in the frame's colour; filling the inside next leaves the one-pixel frame.
  Canvas canvas{width_, height_, std::vector<uint32_t>(static_cast<size_t>(width_) * height_, palette.frame)};
  canvas.fill(kBorder, kBorder, width_ - 2 * kBorder, height_ - 2 * kBorder, palette.background);
  for (size_t i = 0; i < items_.size(); ++i) {
    const PopupRow& row = rows_[i];
    const TrayMenuItem& item = items_[i];
    if (item.separator) {
      // A line through the middle of the row, 6 pixels short of the frame at each end.
      canvas.fill(kBorder + 6, row.top + row.height / 2, width_ - 2 * kBorder - 12, 1, palette.rule);
      continue;
    }
    // A hovered of -1 matches no row, so nothing is highlighted.
    if (static_cast<int32_t>(i) == hovered) {
      canvas.fill(kBorder, row.top, width_ - 2 * kBorder, row.height, palette.hover);
    }
    const uint32_t colour = item.enabled ? palette.text : palette.disabled_text;
    const TextMask& label = labels_[i];
    canvas.text(label, kBorder + kTextLeft, row.top + (row.height - static_cast<int32_t>(label.height)) / 2, colour);
    if (item.checked) {
      canvas.text(check_, kBorder + (kTextLeft - static_cast<int32_t>(check_.width)) / 2,
                  row.top + (row.height - static_cast<int32_t>(check_.height)) / 2, colour);
    }
  }
  // A member of a local is not moved by a plain return, so the move saves copying the pixels.
  return std::move(canvas.pixels);
}

namespace {

// Averages the block of source pixels under each target pixel. An image that is empty or not RGBA
// gives plain background.
std::vector<uint32_t> scaled(const PixelBuffer& rgba, uint32_t width, uint32_t height, uint32_t background) {
  std::vector<uint32_t> out(static_cast<size_t>(width) * height, background);
  if (rgba.bands != 4 || rgba.width == 0 || rgba.height == 0) return out;
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t y0 = y * rgba.height / height;
    // Halving 48 rows to 24, row 5 covers source rows 10 and 11. When enlarging, the range could
    // be empty; the max keeps one row in it, so n is never 0.
    const uint32_t y1 = std::max(y0 + 1, (y + 1) * rgba.height / height);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t x0 = x * rgba.width / width;
      const uint32_t x1 = std::max(x0 + 1, (x + 1) * rgba.width / width);
      // Premultiplied sums, so that transparent pixels lend no colour.
      uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
      for (uint32_t sy = y0; sy < y1; ++sy) {
        for (uint32_t sx = x0; sx < x1; ++sx) {
          const uint8_t* p = &rgba.bytes[(static_cast<size_t>(sy) * rgba.width + sx) * 4];
          r += p[0] * p[3];
          g += p[1] * p[3];
          b += p[2] * p[3];
          a += p[3];
          ++n;
        }
      }
      const uint32_t alpha = static_cast<uint32_t>(a / n);
      // Dividing by the summed alpha undoes the premultiplying. An opaque red pixel beside a
      // transparent one keeps red at 65025 / 255 = 255, while alpha falls to 255 / 2 = 127. With
      // no coverage at all the colour does not matter, and the test avoids dividing by zero.
      const uint32_t colour = a == 0 ? 0 : static_cast<uint32_t>((r / a) << 16 | (g / a) << 8 | (b / a));
      out[static_cast<size_t>(y) * width + x] = blend(background, colour, alpha);
    }
  }
  return out;
}

}  // namespace

// Keeps the icon square in a slot of any shape: 40 by 24 gives a side of 24 with 8 columns of
// background left and right.
std::vector<uint32_t> icon_pixels(const PixelBuffer& rgba, uint32_t width, uint32_t height, uint32_t background) {
  const uint32_t side = std::min(width, height);
  const std::vector<uint32_t> square = scaled(rgba, side, side, background);
  std::vector<uint32_t> out(static_cast<size_t>(width) * height, background);
  const uint32_t left = (width - side) / 2;
  const uint32_t top = (height - side) / 2;
  for (uint32_t y = 0; y < side; ++y) {
    std::copy_n(square.begin() + static_cast<ptrdiff_t>(y) * side, side,
                out.begin() + static_cast<ptrdiff_t>(top + y) * width + left);
  }
  return out;
}

}  // namespace host::shell::tray_detail

#include "host/shell/wallpaper.h"

#include <fmt/format.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "host/shell/wallpaper_display.h"
#include "host/shell/wallpaper_image.h"

namespace host::shell {
namespace {

base::Error x_error(const char* what, xcb_generic_error_t* error) {
  std::string message = fmt::format("{}: X error {}", what, error->error_code);
  std::free(error);
  return base::Error(std::move(message));
}

base::Result<void> check(xcb_connection_t* c, xcb_void_cookie_t cookie, const char* what) {
  if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) return x_error(what, error);
  return {};
}

// The whole screen: the image filled into each monitor. Where monitors overlap, the smaller
// one is drawn last, so that a display split into several monitors shows the picture on each
// part rather than once over the whole.
base::Result<PixelBuffer> compose(const DecodedImage& image, ScreenSize screen, std::vector<MonitorArea> monitors) {
  WallpaperImage rgb = TRY(to_rgb(image.pixels));
  WallpaperImage canvas = TRY(black_image(screen.width, screen.height, 3));
  std::stable_sort(monitors.begin(), monitors.end(), [](const MonitorArea& a, const MonitorArea& b) {
    return uint64_t{a.width} * a.height > uint64_t{b.width} * b.height;
  });
  for (const MonitorArea& m : monitors) {
    WallpaperImage filled = TRY(scale_to_cover(rgb, cover_geometry(image.size, {m.width, m.height})));
    canvas = TRY(place_over(canvas, filled, m.x, m.y));
  }
  return read_pixels(canvas);
}

// Where one 8-bit channel goes in a pixel value of the visual.
struct ChannelMask {
  uint32_t shift = 0;
  uint32_t bits = 0;
  explicit ChannelMask(uint32_t mask)
      : shift(static_cast<uint32_t>(std::countr_zero(mask))), bits(static_cast<uint32_t>(std::popcount(mask))) {}
  uint32_t place(uint8_t value) const {
    uint32_t scaled = bits >= 8 ? uint32_t{value} << (bits - 8) : uint32_t{value} >> (8 - bits);
    return scaled << shift;
  }
};

// The layout of the root window's pixels in a Z-format image.
struct PixelFormat {
  uint8_t depth = 0;
  uint32_t bytes_per_pixel = 0;
  uint32_t scanline_pad_bytes = 0;
  bool msb_first = false;
  ChannelMask red{0}, green{0}, blue{0};
};

base::Result<PixelFormat> root_pixel_format(const WallpaperDisplay& display) {
  const xcb_setup_t* setup = xcb_get_setup(display.connection());
  const xcb_screen_t* screen = display.screen();

  const xcb_visualtype_t* visual = nullptr;
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !visual; xcb_depth_next(&depths))
    for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual) visual = v.data;
  if (!visual || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
    return base::Error("the root window has no true-colour visual");

  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth != screen->root_depth) continue;
    uint32_t bpp = f.data->bits_per_pixel;
    if (bpp != 16 && bpp != 24 && bpp != 32) break;
    return PixelFormat{.depth = screen->root_depth,
                       .bytes_per_pixel = bpp / 8,
                       .scanline_pad_bytes = std::max<uint32_t>(f.data->scanline_pad / 8, 1),
                       .msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST,
                       .red = ChannelMask(visual->red_mask),
                       .green = ChannelMask(visual->green_mask),
                       .blue = ChannelMask(visual->blue_mask)};
  }
  return base::Error(fmt::format("no pixel format of 16, 24 or 32 bits for depth {}", screen->root_depth));
}

// One row of RGB pixels in the server's pixel layout.
void encode_row(const PixelFormat& format, const uint8_t* rgb, uint32_t width, uint8_t* out) {
  const uint32_t n = format.bytes_per_pixel;
  for (uint32_t x = 0; x < width; ++x, rgb += 3, out += n) {
    uint32_t value = format.red.place(rgb[0]) | format.green.place(rgb[1]) | format.blue.place(rgb[2]);
    for (uint32_t b = 0; b < n; ++b) {
      uint32_t byte = format.msb_first ? n - 1 - b : b;
      out[b] = static_cast<uint8_t>(value >> (8 * byte));
    }
  }
}

// A pixmap of the root's depth holding the picture; the id is the caller's to keep or free.
base::Result<xcb_pixmap_t> upload(const WallpaperDisplay& display, const PixelBuffer& picture) {
  xcb_connection_t* c = display.connection();
  PixelFormat format = TRY(root_pixel_format(display));
  const auto width = static_cast<uint16_t>(picture.width), height = static_cast<uint16_t>(picture.height);

  xcb_pixmap_t pixmap = xcb_generate_id(c);
  TRY(check(c, xcb_create_pixmap_checked(c, format.depth, pixmap, display.root(), width, height), "create a pixmap"));
  xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);

  const uint32_t pad = format.scanline_pad_bytes;
  const uint32_t stride = (width * format.bytes_per_pixel + pad - 1) / pad * pad;
  // Each request carries as many whole rows as the server takes at once.
  const uint64_t max_request_bytes = uint64_t{xcb_get_maximum_request_length(c)} * 4;
  const uint32_t header_bytes = sizeof(xcb_put_image_request_t);
  const uint32_t rows_per_request =
      static_cast<uint32_t>(std::clamp<uint64_t>((max_request_bytes - header_bytes) / stride, 1, height));
  std::vector<uint8_t> strip(size_t{stride} * rows_per_request);
  std::vector<xcb_void_cookie_t> puts;
  for (uint32_t y = 0; y < height; y += rows_per_request) {
    uint32_t rows = std::min(rows_per_request, height - y);
    for (uint32_t r = 0; r < rows; ++r)
      encode_row(format, picture.bytes.data() + size_t{y + r} * width * 3, width, strip.data() + size_t{r} * stride);
    puts.push_back(xcb_put_image_checked(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width,
                                         static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, format.depth,
                                         stride * rows, strip.data()));
  }
  xcb_free_gc(c, gc);
  for (xcb_void_cookie_t cookie : puts) TRY(check(c, cookie, "draw into the pixmap"));
  return pixmap;
}

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<xcb_pixmap_t> pixmap_property(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr), &std::free);
  if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 4) return std::nullopt;
  return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(property.get()));
}

// Makes the pixmap the root's background the way root setters agree on: the previous
// setter's pixmap is freed when both properties still name it (then it is one that a setter
// left behind, not one a desktop still uses), both properties name the new one, and the
// server keeps the new one after this connection closes.
base::Result<void> install_root_pixmap(const WallpaperDisplay& display, xcb_pixmap_t pixmap) {
  xcb_connection_t* c = display.connection();
  const xcb_window_t root = display.root();
  const xcb_atom_t root_pmap = intern(c, "_XROOTPMAP_ID"), esetroot_pmap = intern(c, "ESETROOT_PMAP_ID");
  if (root_pmap == XCB_ATOM_NONE || esetroot_pmap == XCB_ATOM_NONE)
    return base::Error("intern the root pixmap properties");

  // No other setter may come between reading the old pixmap and publishing the new one.
  xcb_grab_server(c);
  std::optional<xcb_pixmap_t> old_root = pixmap_property(c, root, root_pmap);
  std::optional<xcb_pixmap_t> old_esetroot = pixmap_property(c, root, esetroot_pmap);
  if (old_root && old_esetroot && *old_root == *old_esetroot) {
    // A pixmap whose owner is long gone gives an error here, which changes nothing.
    std::free(xcb_request_check(c, xcb_kill_client_checked(c, *old_esetroot)));
  }
  const xcb_void_cookie_t steps[] = {
      xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, root_pmap, XCB_ATOM_PIXMAP, 32, 1, &pixmap),
      xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, esetroot_pmap, XCB_ATOM_PIXMAP, 32, 1, &pixmap),
      xcb_change_window_attributes_checked(c, root, XCB_CW_BACK_PIXMAP, &pixmap),
      xcb_clear_area_checked(c, 0, root, 0, 0, 0, 0),
      xcb_set_close_down_mode_checked(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT),
      xcb_ungrab_server_checked(c),
  };
  for (xcb_void_cookie_t cookie : steps) TRY(check(c, cookie, "set the root window's background"));
  return {};
}

}  // namespace

base::Result<void> set_desktop_wallpaper(const std::string& path) {
  WallpaperDisplay display = TRY(WallpaperDisplay::connect());
  UniqueFd file = TRY_CONTEXT(open_image_file(path), fmt::format("open {}", path));
  DecodedImage image = TRY_CONTEXT(decode_image(file, PixelAccess::repeated), fmt::format("decode {}", path));
  PixelBuffer picture =
      TRY_CONTEXT(compose(image, display.root_size(), display.monitors()), fmt::format("decode {}", path));
  xcb_pixmap_t pixmap = TRY(upload(display, picture));
  // Until the close-down mode is set, closing the connection on a failure frees the pixmap.
  return install_root_pixmap(display, pixmap);
}

}  // namespace host::shell

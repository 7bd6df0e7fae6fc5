#pragma once

// Pictures and display set-ups for the tests and benchmarks of wallpapers.
#include <sys/uio.h>
#include <vips/vips.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/pass_key.h"
#include "host/shell/wallpaper_image.h"
#include "host/win/x11_test_support.h"

namespace host::shell::testing {

using Rgb = std::array<uint8_t, 3>;

// An RGB picture whose every pixel `colour(x, y)` gives.
inline PixelBuffer make_picture(uint32_t width, uint32_t height, const std::function<Rgb(uint32_t, uint32_t)>& colour) {
  PixelBuffer picture{.width = width, .height = height, .bands = 3, .bytes = {}};
  picture.bytes.reserve(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      Rgb c = colour(x, y);
      picture.bytes.insert(picture.bytes.end(), c.begin(), c.end());
    }
  return picture;
}

// Saves the picture in the format that the file name's suffix names (".png", ".jpg[Q=90]").
inline void save_picture(const PixelBuffer& picture, const std::filesystem::path& path,
                         const std::string& options = "") {
  if (vips_init("kivora-test") != 0) throw std::runtime_error("vips_init");
  std::unique_ptr<VipsImage, decltype(&g_object_unref)> image(
      vips_image_new_from_memory(picture.bytes.data(), picture.bytes.size(), static_cast<int>(picture.width),
                                 static_cast<int>(picture.height), static_cast<int>(picture.bands), VIPS_FORMAT_UCHAR),
      &g_object_unref);
  std::string target = path.string() + options;
  if (!image || vips_image_write_to_file(image.get(), target.c_str(), nullptr) != 0)
    throw std::runtime_error("save " + target + ": " + vips_error_buffer());
}

// A PNG file that is nothing but a header claiming width × height pixels of RGB, with an empty
// data chunk where the pixels would begin.
inline void write_png_header(const std::filesystem::path& path, uint32_t width, uint32_t height) {
  auto crc32 = [](const uint8_t* data, size_t size) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
      crc ^= data[i];
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  auto put32 = [](std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
  };
  std::string file = "\x89PNG\r\n\x1a\n";
  auto put_chunk = [&](std::string chunk) {
    put32(file, static_cast<uint32_t>(chunk.size() - 4));
    file += chunk;
    put32(file, crc32(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
  };
  std::string header = "IHDR";
  put32(header, width);
  put32(header, height);
  header += std::string{'\x08', '\x02', '\x00', '\x00', '\x00'};
  put_chunk(header);
  put_chunk("IDAT");
  put_chunk("IEND");
  std::ofstream(path, std::ios::binary) << file;
}

// The pixmap that a root property names.
inline std::optional<xcb_pixmap_t> root_pixmap_property(xcb_connection_t* c, const char* name) {
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return std::nullopt;
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr), &std::free);
  if (!property || xcb_get_property_value_length(property.get()) != 4) return std::nullopt;
  return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(property.get()));
}

// One pixel of a drawable of a 24-bit true-colour server (as Xvfb runs), as RGB.
inline std::optional<Rgb> read_pixel(xcb_connection_t* c, xcb_drawable_t drawable, int16_t x, int16_t y) {
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
      xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, 1, 1, ~0u), nullptr),
      &std::free);
  if (!image || xcb_get_image_data_length(image.get()) < 4) return std::nullopt;
  uint32_t value;
  std::memcpy(&value, xcb_get_image_data(image.get()), 4);
  return Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// A private X server ($DISPLAY points at it) and a second client on it that plays the
// desktop's other programs.
class TestDisplay {
 public:
  // Null when Xvfb cannot start.
  static std::unique_ptr<TestDisplay> start(const char* geometry) {
    auto server = host::win::testing::PrivateXServer::start(geometry);
    if (!server) return nullptr;
    xcb_connection_t* peer = xcb_connect(server->display().c_str(), nullptr);
    if (xcb_connection_has_error(peer)) {
      xcb_disconnect(peer);
      return nullptr;
    }
    return std::make_unique<TestDisplay>(base::PassKey<TestDisplay>(), std::move(server), peer);
  }
  TestDisplay(base::PassKey<TestDisplay>, std::unique_ptr<host::win::testing::PrivateXServer> server,
              xcb_connection_t* peer)
      : server_(std::move(server)), peer_(peer) {}
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;
  ~TestDisplay() { xcb_disconnect(peer_); }

  xcb_connection_t* peer() const { return peer_; }
  xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(peer_)).data->root; }
  std::optional<xcb_pixmap_t> root_pixmap() const { return root_pixmap_property(peer_, "_XROOTPMAP_ID"); }

 private:
  std::unique_ptr<host::win::testing::PrivateXServer> server_;
  xcb_connection_t* peer_;
};

}  // namespace host::shell::testing

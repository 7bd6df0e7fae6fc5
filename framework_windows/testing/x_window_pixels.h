#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/win/types.h"
#include "host/win/window.h"

namespace brix_windows::testing {

// The window's pixels as the X server keeps them (B, G, R and a byte the server leaves),
// read over a connection of the test's own; empty when the server refuses.
inline std::vector<uint8_t> read_window_pixels(xcb_connection_t* peer, host::win::WindowHandle window, int32_t width,
                                               int32_t height) {
  const uint32_t x_window = host::win::native_surface(window)->x_window;
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      peer,
      xcb_get_image(peer, XCB_IMAGE_FORMAT_Z_PIXMAP, x_window, 0, 0, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), ~0u),
      nullptr);
  std::vector<uint8_t> pixels;
  if (reply) {
    const uint8_t* data = xcb_get_image_data(reply);
    pixels.assign(data, data + xcb_get_image_data_length(reply));
    free(reply);
  }
  return pixels;
}

// How many colour bytes differ by more than `tolerance`; the fourth byte of each pixel,
// which a window of depth 24 does not keep, is skipped. Different sizes count as all
// differing.
inline size_t differing_colour_bytes(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& expected,
                                     int tolerance) {
  if (shown.size() != expected.size()) return std::max(shown.size(), expected.size());
  size_t differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    differing += i % 4 != 3 && std::abs(int(shown[i]) - int(expected[i])) > tolerance;
  }
  return differing;
}

}  // namespace brix_windows::testing

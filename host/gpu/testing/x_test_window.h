#pragma once

// Test windows on a private X server, made and read back with xcb directly, so that what a
// present leaves on the server is checked by the server's own answer.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/pass_key.h"
#include "host/win/x11_test_support.h"

namespace host::gpu::testing {

class XTestDisplay {
 public:
  // Null when no X server can be started.
  static std::unique_ptr<XTestDisplay> start() {
    auto server = host::win::testing::PrivateXServer::start();
    if (!server) return nullptr;
    xcb_connection_t* c = xcb_connect(server->display().c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return nullptr;
    }
    return std::make_unique<XTestDisplay>(base::PassKey<XTestDisplay>(), std::move(server), c);
  }
  XTestDisplay(base::PassKey<XTestDisplay>, std::unique_ptr<host::win::testing::PrivateXServer> server,
               xcb_connection_t* c)
      : server_(std::move(server)), c_(c) {}
  ~XTestDisplay() { xcb_disconnect(c_); }

  xcb_connection_t* connection() const { return c_; }
  const std::string& name() const { return server_->display(); }
  xcb_screen_t* screen() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data; }

  // A mapped window at (x, y), of depth 24 (the screen's visual) or 32 (an ARGB visual).
  xcb_window_t create_window(int16_t x, int16_t y, uint16_t width, uint16_t height, uint8_t depth = 24) {
    xcb_screen_t* s = screen();
    xcb_window_t window = xcb_generate_id(c_);
    xcb_visualid_t visual = s->root_visual;
    xcb_colormap_t colormap = s->default_colormap;
    if (depth == 32) {
      visual = argb_visual().value_or(0);
      colormap = xcb_generate_id(c_);
      xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, colormap, s->root, visual);
    }
    // A background of none keeps the server from painting over what a present put there.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, 1, colormap};
    xcb_create_window(c_, depth, window, s->root, x, y, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, values);
    xcb_map_window(c_, window);
    sync();
    return window;
  }

  std::optional<xcb_visualid_t> argb_visual() const {
    for (auto d = xcb_screen_allowed_depths_iterator(screen()); d.rem; xcb_depth_next(&d)) {
      if (d.data->depth != 32) continue;
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data->visual_id;
      }
    }
    return std::nullopt;
  }

  // The drawable's pixels as the server keeps them: four bytes per pixel, rows packed.
  std::vector<uint8_t> read(xcb_drawable_t drawable, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, width, height, ~0u), nullptr);
    std::vector<uint8_t> pixels;
    if (reply) {
      const uint8_t* data = xcb_get_image_data(reply);
      pixels.assign(data, data + xcb_get_image_data_length(reply));
      std::free(reply);
    }
    return pixels;
  }

  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

 private:
  std::unique_ptr<host::win::testing::PrivateXServer> server_;
  xcb_connection_t* c_;
};

}  // namespace host::gpu::testing

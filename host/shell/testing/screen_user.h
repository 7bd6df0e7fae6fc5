#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace host::shell::testing {

struct ScreenBounds {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  int32_t centre_x() const { return x + width / 2; }
  int32_t centre_y() const { return y + height / 2; }
};

// A second client on the display ($DISPLAY) that looks at the screen and drives the pointer
// and keyboard as a user would (the XTEST extension).
class ScreenUser {
 public:
  ScreenUser()
      : c_(xcb_connect(nullptr, nullptr)),
        screen_(xcb_setup_roots_iterator(xcb_get_setup(c_)).data),
        root_(screen_->root) {}
  ~ScreenUser() { xcb_disconnect(c_); }
  ScreenUser(const ScreenUser&) = delete;
  ScreenUser& operator=(const ScreenUser&) = delete;

  xcb_window_t root() const { return root_; }

  xcb_window_t parent(xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr), &std::free);
    return tree ? tree->parent : 0;
  }

  bool viewable(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr), &std::free);
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  // The window's bounds on the screen.
  ScreenBounds bounds(xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr), &std::free);
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr), &std::free);
    if (!g || !t) return {};
    return {t->dst_x, t->dst_y, g->width, g->height};
  }

  // The bounds of a tray icon once the tray host shows it docked and wholly on the screen,
  // where a click reaches it. A tray host that grows for a new icon may first show it past the
  // screen's edge and move it into view after.
  std::optional<ScreenBounds> docked_in_view(xcb_window_t icon) {
    if (parent(icon) == root_ || !viewable(icon)) return std::nullopt;
    const ScreenBounds b = bounds(icon);
    return in_view(b) ? std::optional<ScreenBounds>(b) : std::nullopt;
  }

  // Whether the bounds are wholly on the screen, with something to see.
  bool in_view(const ScreenBounds& b) const {
    return b.width > 0 && b.height > 0 && b.x >= 0 && b.y >= 0 && b.x + b.width <= screen_->width_in_pixels &&
           b.y + b.height <= screen_->height_in_pixels;
  }

  // A docked tray icon: a viewable window with the embedding property inside another window
  // than the root.
  std::optional<xcb_window_t> docked_icon() {
    const xcb_atom_t embed = atom("_XEMBED_INFO");
    std::optional<xcb_window_t> found;
    walk(root_, [&](xcb_window_t window, xcb_window_t parent) {
      if (found || parent == root_ || !viewable(window)) return;
      Reply<xcb_get_property_reply_t> p(
          xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, embed, XCB_ATOM_ANY, 0, 2), nullptr), &std::free);
      if (p && p->type != XCB_ATOM_NONE) found = window;
    });
    return found;
  }

  // The popup menu: a viewable override-redirect window at the top of the stack.
  std::optional<ScreenBounds> menu() {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr), &std::free);
    if (!tree) return std::nullopt;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
      Reply<xcb_get_window_attributes_reply_t> a(
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr), &std::free);
      if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) return bounds(children[i]);
    }
    return std::nullopt;
  }

  void move_to(int32_t x, int32_t y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_flush(c_);
  }

  void click(int32_t x, int32_t y, uint8_t button) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(c_);
  }

  void press_key(uint8_t keycode) {
    xcb_test_fake_input(c_, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(c_);
  }

 private:
  template <class T>
  using Reply = std::unique_ptr<T, decltype(&std::free)>;

  xcb_atom_t atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> a(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return a ? a->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  void walk(xcb_window_t window, const std::function<void(xcb_window_t, xcb_window_t)>& visit) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr), &std::free);
    if (!tree) return;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      visit(children[i], window);
      walk(children[i], visit);
    }
  }

  xcb_connection_t* c_;
  const xcb_screen_t* screen_;
  xcb_window_t root_;
};

}  // namespace host::shell::testing

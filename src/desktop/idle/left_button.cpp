#include "src/desktop/idle/left_button.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace kivora::idle {
namespace {

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// One connection for the life of the process, opened on first use and never again: a server
// that went away ended the session, and one that could not be reached is not retried at every
// tick of the idle trimmer.
xcb_connection_t* connection() {
  static const std::unique_ptr<xcb_connection_t, Disconnect> held(xcb_connect(nullptr, nullptr));
  return xcb_connection_has_error(held.get()) ? nullptr : held.get();
}

}  // namespace

bool left_button_down() {
  xcb_connection_t* c = connection();
  if (!c) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return false;
  std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr), &std::free);
  return reply && (reply->mask & XCB_BUTTON_MASK_1);
}

}  // namespace kivora::idle

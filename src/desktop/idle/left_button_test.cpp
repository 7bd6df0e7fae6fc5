#include "src/desktop/idle/left_button.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <string>

#include "host/shell/testing/required_peer.h"
#include "host/win/x11_test_support.h"

namespace kivora::idle {
namespace {

// A user's finger on the left button of the display. It stays connected while it holds the
// button: a server whose last client leaves starts afresh, with every button up.
class LeftButtonHeld {
 public:
  explicit LeftButtonHeld(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    // Once the server answers, it has handled the press.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~LeftButtonHeld() { xcb_disconnect(c_); }
  LeftButtonHeld(const LeftButtonHeld&) = delete;
  LeftButtonHeld& operator=(const LeftButtonHeld&) = delete;

 private:
  xcb_connection_t* c_;
};

TEST(LeftButtonTest, SeesTheButtonAndDoesNotReconnectOnceItsServerWentAway) {
  auto first = host::win::testing::PrivateXServer::start();
  KIVORA_REQUIRE_PEER(first, "Xvfb");
  EXPECT_FALSE(left_button_down());
  {
    LeftButtonHeld finger(first->display());
    EXPECT_TRUE(left_button_down());
  }

  first.reset();
  auto second = host::win::testing::PrivateXServer::start();  // $DISPLAY names it now
  ASSERT_TRUE(second);
  LeftButtonHeld finger(second->display());
  EXPECT_FALSE(left_button_down());  // finds its connection broken
  EXPECT_FALSE(left_button_down());  // and does not open one to the new server
}

}  // namespace
}  // namespace kivora::idle

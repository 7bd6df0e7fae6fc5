#include "src/desktop/idle/left_button.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <string>

#include "host/shell/testing/fresh_process.h"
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

// The process keeps its one connection and, once broken, never opens another: the test runs in
// a fresh process of its own, whatever an earlier test (or an earlier round of this one) did.
TEST(LeftButtonTest, SeesTheButtonAndDoesNotReconnectOnceItsServerWentAway) {
  auto probe = host::win::testing::PrivateXServer::start();
  KIVORA_REQUIRE_PEER(probe, "Xvfb");
  probe.reset();
  host::shell::testing::expect_in_fresh_process([]() -> std::string {
    std::string problems;
    const auto expect = [&](bool holds, const char* what) {
      if (!holds) problems += std::string(what) + "\n";
    };
    auto first = host::win::testing::PrivateXServer::start();
    if (!first) return "no X server";
    expect(!left_button_down(), "no button down at first");
    {
      LeftButtonHeld finger(first->display());
      expect(left_button_down(), "the held button is seen");
    }

    first.reset();
    auto second = host::win::testing::PrivateXServer::start();  // $DISPLAY names it now
    if (!second) return "no second X server";
    LeftButtonHeld finger(second->display());
    expect(!left_button_down(), "finds its connection broken");
    expect(!left_button_down(), "and does not open one to the new server");
    return problems;
  });
}

}  // namespace
}  // namespace kivora::idle

#include "host/shell/tray_icon.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "host/shell/testing/eventually.h"
#include "host/shell/testing/required_peer.h"
#include "host/shell/tray_popup.h"
#include "host/win/x11_test_support.h"

// Fontconfig, under the menu's text rendering, keeps its configuration for the life of the
// process and never frees it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace host::shell {
namespace {

// A tray host played by the test on a connection of its own: its windows take the system-tray
// selection and count the dock requests they receive.
class PlayedTrayHost {
 public:
  explicit PlayedTrayHost(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    selection_ = atom("_NET_SYSTEM_TRAY_S0");
    opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    manager_ = atom("MANAGER");
  }
  ~PlayedTrayHost() { xcb_disconnect(c_); }
  PlayedTrayHost(const PlayedTrayHost&) = delete;
  PlayedTrayHost& operator=(const PlayedTrayHost&) = delete;

  // A new window of the host that owns the selection from now on.
  xcb_window_t take_selection() {
    const xcb_window_t window = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c_, window, selection_, XCB_CURRENT_TIME);
    std::free(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection_), nullptr));
    return window;
  }

  // Tells the clients on the screen that `window` manages the tray, as a starting host does.
  void announce(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = root_;
    event.type = manager_;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = selection_;
    event.data.data32[2] = window;
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
  }

  // The dock requests that `window` received so far.
  int dock_requests(xcb_window_t window) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message->type == opcode_ &&
          message->data.data32[1] == 0)
        ++received_[message->window];
      std::free(event);
    }
    return received_[window];
  }

 private:
  xcb_atom_t atom(std::string_view name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_atom_t selection_, opcode_, manager_;
  std::map<xcb_window_t, int> received_;
};

// A host that announces itself just after the icon found it (both start with the session) is
// asked once: a second request for the same icon makes a host embed it twice and lose it.
TEST(TrayIconTest, EachHostIsAskedToDockTheIconOnce) {
  auto server = host::win::testing::PrivateXServer::start();
  KIVORA_REQUIRE_PEER(server, "Xvfb");
  PlayedTrayHost tray_host(server->display());
  const xcb_window_t first = tray_host.take_selection();
  auto icon = TrayIcon::create({PixelBuffer{1, 1, 4, {0, 0, 0, 255}}, "kivora", nullptr});
  ASSERT_TRUE(icon) << icon.error().to_string();
  ASSERT_TRUE(testing::eventually([&] { return tray_host.dock_requests(first) == 1; }));
  tray_host.announce(first);
  // A host that replaces the first is asked too; the icon handles the announcements in order,
  // so once the second host is asked the first announcement has been handled.
  const xcb_window_t second = tray_host.take_selection();
  tray_host.announce(second);
  ASSERT_TRUE(testing::eventually([&] { return tray_host.dock_requests(second) == 1; }));
  EXPECT_EQ(tray_host.dock_requests(first), 1);
}

// Without a tray host the icon waits: the host that announces itself later is asked to dock it.
TEST(TrayIconTest, AnIconMadeBeforeAnyTrayHostIsDockedByTheFirstToStart) {
  auto server = host::win::testing::PrivateXServer::start();
  KIVORA_REQUIRE_PEER(server, "Xvfb");
  auto icon = TrayIcon::create({PixelBuffer{1, 1, 4, {0, 0, 0, 255}}, "kivora", nullptr});
  ASSERT_TRUE(icon) << icon.error().to_string();
  EXPECT_FALSE((*icon)->has_tray_host());
  PlayedTrayHost tray_host(server->display());
  const xcb_window_t window = tray_host.take_selection();
  tray_host.announce(window);
  ASSERT_TRUE(testing::eventually([&] { return tray_host.dock_requests(window) == 1; }));
  EXPECT_TRUE((*icon)->has_tray_host());
}

TEST(TrayPopupTest, OnlyEnabledItemsCanBeHit) {
  tray_detail::Popup popup({{.label = "One", .id = 512},
                            {.label = "Two", .id = 513, .enabled = false},
                            {.separator = true},
                            {.label = "Three", .id = 514, .checked = true}},
                           MenuLook::light);
  // Rows of 26 pixels inside a one-pixel frame, the separator 9 high.
  EXPECT_EQ(popup.height(), 1 + 26 + 26 + 9 + 26 + 1);
  EXPECT_EQ(popup.item_at(10, 1), 0);
  EXPECT_EQ(popup.item_at(10, 26), 0);
  EXPECT_EQ(popup.item_at(10, 27), -1);          // disabled
  EXPECT_EQ(popup.item_at(10, 1 + 52 + 4), -1);  // separator
  EXPECT_EQ(popup.item_at(10, 1 + 52 + 9), 3);
  EXPECT_EQ(popup.item_at(0, 10), -1);  // the frame
  EXPECT_EQ(popup.item_at(10, popup.height()), -1);
  EXPECT_EQ(popup.draw(0).size(), static_cast<size_t>(popup.width()) * popup.height());
}

// The menu follows the desktop's look: dark text on a light menu, light text on a dark one.
TEST(TrayPopupTest, TheMenuIsDrawnInTheDesktopsLook) {
  struct Case {
    MenuLook look;
    uint32_t background;
  };
  for (const Case& c : {Case{MenuLook::light, 0xF4F4F4}, Case{MenuLook::dark, 0x2B2B2B}}) {
    SCOPED_TRACE(c.look == MenuLook::dark ? "dark" : "light");
    tray_detail::Popup popup({{.label = "Quit", .id = 512}}, c.look);
    const std::vector<uint32_t> pixels = popup.draw(-1);
    const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * popup.width() + x)]; };
    EXPECT_EQ(popup.background(), c.background) << "the window's own, shown until it is drawn";
    EXPECT_EQ(at(popup.width() - 3, 3), c.background);
    // The label's darkest and lightest pixels, against the background's brightness.
    uint32_t darkest = 0xFF, lightest = 0;
    for (int32_t y = 1; y < popup.height() - 1; ++y) {
      for (int32_t x = 1; x < popup.width() - 1; ++x) {
        const uint32_t green = (at(x, y) >> 8) & 0xFF;
        darkest = std::min(darkest, green);
        lightest = std::max(lightest, green);
      }
    }
    if (c.look == MenuLook::dark) {
      EXPECT_GT(lightest, 0xC0u);
    } else {
      EXPECT_LT(darkest, 0x40u);
    }
  }
}

TEST(TrayPopupTest, IconKeepsOpaqueColoursAndShowsTheBackgroundThroughTransparency) {
  PixelBuffer image{2, 1, 4, {255, 0, 0, 255, 0, 0, 255, 0}};
  // Halved: the transparent pixel lends no colour, only coverage.
  EXPECT_EQ(tray_detail::icon_pixels(image, 1, 1, 0x000000), (std::vector<uint32_t>{0x7F0000}));
  // A slot taller than wide keeps the icon square, centred on the background.
  PixelBuffer opaque{1, 1, 4, {255, 0, 0, 255}};
  EXPECT_EQ(tray_detail::icon_pixels(opaque, 1, 3, 0x00FF00), (std::vector<uint32_t>{0x00FF00, 0xFF0000, 0x00FF00}));
}

}  // namespace
}  // namespace host::shell

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/x11_window_test.h"
#include "host/win/openbox_peer.h"
#include "host/win/window.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using testing::run_loop_until;

// Framework windows under a real window manager: openbox takes their map requests, frames
// them, hands out the focus and minimises them.
class BrixWindowsWindowManagerTest : public testing::X11WindowTest {
 protected:
  void SetUp() override {
    X11WindowTest::SetUp();
    if (!ready()) return;
    manager = win::testing::Openbox::start(server->display(), folder.path());
    KIVORA_REQUIRE_PEER(manager, "openbox");
    root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
  }

  void TearDown() override {
    if (other) other->state()->callbacks = NativeWindowCallbacks{};
    other.reset();
    X11WindowTest::TearDown();
  }

  template <class T>
  using Reply = std::unique_ptr<T, decltype(&std::free)>;

  std::vector<xcb_window_t> window_property(xcb_window_t window, const char* name, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(peer, xcb_get_property(peer, 0, window, atom(name), type, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* words = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {words, words + xcb_get_property_value_length(reply.get()) / 4};
  }

  // What the window manager says of the window and what the server shows of it.
  bool listed(xcb_window_t window) {
    std::vector<xcb_window_t> clients = window_property(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    return std::find(clients.begin(), clients.end(), window) != clients.end();
  }
  bool framed(xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(peer, xcb_query_tree(peer, window), nullptr), &std::free);
    return tree && tree->parent != root;
  }
  bool viewable(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, window), nullptr), &std::free);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  }
  // The window's ICCCM state: 1 normal, 3 iconic; 0 when the window manager gave none.
  uint32_t wm_state(xcb_window_t window) {
    std::vector<uint32_t> state = window_property(window, "WM_STATE", atom("WM_STATE"));
    return state.empty() ? 0 : state.front();
  }
  bool managed(xcb_window_t window) {
    return listed(window) && framed(window) && viewable(window) && wm_state(window) == 1;
  }
  bool has_focus(xcb_window_t window) {
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr),
                                             &std::free);
    std::vector<xcb_window_t> active = window_property(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return focus && focus->focus == window && active == std::vector<xcb_window_t>{window};
  }

  // A message to the window manager about `window`, as a taskbar sends it.
  void tell_window_manager(xcb_window_t window, const char* type, uint32_t first) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    message.data.data32[0] = first;
    xcb_send_event(peer, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(peer);
  }

  static xcb_window_t surface_of(const WindowsWindow& of) { return win::native_surface(of.state()->hwnd)->x_window; }

  base::testing::TempDir folder;
  std::unique_ptr<win::testing::Openbox> manager;
  xcb_window_t root = XCB_NONE;
  std::unique_ptr<WindowsWindow> other;
};

TEST_F(BrixWindowsWindowManagerTest, AShownWindowIsManagedAndTakesTheFocusWhenActivated) {
  ASSERT_NO_FATAL_FAILURE(open_window("First"));
  xcb_window_t first = surface_of(*window);
  EXPECT_TRUE(run_loop_until([&] { return managed(first); }));
  EXPECT_TRUE(run_loop_until([&] { return has_focus(first) && window->is_active(); }));

  // A second window takes the focus as it opens; activating the first brings it back.
  other = make_window("Second");
  ASSERT_TRUE(other);
  xcb_window_t second = surface_of(*other);
  EXPECT_TRUE(run_loop_until([&] { return managed(second); }));
  EXPECT_TRUE(run_loop_until([&] { return has_focus(second) && other->is_active() && !window->is_active(); }));
  window->activate();
  EXPECT_TRUE(run_loop_until([&] { return has_focus(first) && window->is_active() && !other->is_active(); }));
}

TEST_F(BrixWindowsWindowManagerTest, AMinimiseAndARestoreByTheWindowManagerReachTheWindow) {
  ASSERT_NO_FATAL_FAILURE(open_window("Minimised"));
  xcb_window_t surface = surface_of(*window);
  std::vector<bool> hidden;
  window->on_visibility_change([&](bool now) { hidden.push_back(now); });
  ASSERT_TRUE(run_loop_until([&] { return managed(surface); }));
  EXPECT_FALSE(window->is_hidden());

  // The taskbar asks for it iconic, as the minimise button of the frame does.
  constexpr uint32_t kIconic = 3;
  tell_window_manager(surface, "WM_CHANGE_STATE", kIconic);
  EXPECT_TRUE(run_loop_until([&] { return wm_state(surface) == kIconic && !viewable(surface); }));
  EXPECT_TRUE(run_loop_until([&] { return window->is_hidden() && hidden == std::vector<bool>{true}; }));

  // A click on its taskbar entry brings it back.
  constexpr uint32_t kFromATaskbar = 2;
  tell_window_manager(surface, "_NET_ACTIVE_WINDOW", kFromATaskbar);
  EXPECT_TRUE(run_loop_until([&] { return managed(surface); }));
  EXPECT_TRUE(run_loop_until([&] { return !window->is_hidden() && hidden == (std::vector<bool>{true, false}); }));
  EXPECT_TRUE(run_loop_until([&] { return has_focus(surface) && window->is_active(); }));
}

TEST_F(BrixWindowsWindowManagerTest, AWindowMinimisedByItselfStaysWithTheWindowManagerUntilRestored) {
  ASSERT_NO_FATAL_FAILURE(open_window("Self-minimised"));
  xcb_window_t surface = surface_of(*window);
  std::vector<bool> hidden;
  window->on_visibility_change([&](bool now) { hidden.push_back(now); });
  ASSERT_TRUE(run_loop_until([&] { return managed(surface) && has_focus(surface); }));

  // Its own minimise button: iconic, still one of the window manager's windows, so that the
  // taskbar can bring it back.
  window->minimize();
  constexpr uint32_t kIconic = 3;
  EXPECT_TRUE(run_loop_until([&] { return wm_state(surface) == kIconic && !viewable(surface) && listed(surface); }));
  EXPECT_TRUE(run_loop_until([&] { return window->is_hidden() && hidden == std::vector<bool>{true}; }));

  window->activate();
  EXPECT_TRUE(run_loop_until([&] { return managed(surface); }));
  EXPECT_TRUE(run_loop_until([&] { return !window->is_hidden() && hidden == (std::vector<bool>{true, false}); }));
  EXPECT_TRUE(run_loop_until([&] { return has_focus(surface) && window->is_active(); }));
}

}  // namespace
}  // namespace brix_windows

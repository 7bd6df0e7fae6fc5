// The desktop widget's window on a private X server under openbox, kept by the desktop host's
// loop: below every other window whoever raises it or clicks it, on every desktop, out of the
// taskbar and the pager, never focused, click-through away from its bar, placed where it was
// left, above a file manager's desktop window, and all of it again after the window manager
// restarts.

#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/x_server_app_test.h"
#include "host/win/openbox_peer.h"
#include "host/win/window.h"
#include "kit/theme/theme.h"
#include "src/app/app_shared.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/widget/desktop_host.h"
#include "src/ui/widget/widget_window.h"

namespace kivora::widget_host {
namespace {

using brix_windows::testing::run_loop_until;

// Runs the app, its store and the host loop against a private X server, and inspects the result
// through `peer`, the xcb connection that the helpers below use for their requests. The server,
// openbox and the app's loop each act in their own time, so the tests wait with run_loop_until for
// a state to come about before relying on it.
class WidgetDesktopTest : public brix_windows::testing::XServerAppTest<ui::state::testing::StoreTest> {
 protected:
  // Openbox starts before the app, so a window manager is already in charge when the widget's
  // window first appears. If setup stops early, store and loop stay empty, which TearDown has to
  // allow for.
  void SetUp() override {
    ui::state::testing::StoreTest::SetUp();
    XServerAppTest::SetUp();
    if (!ready()) return;
    manager = host::win::testing::Openbox::start(server->display(), folder.path());
    KIVORA_REQUIRE_PEER(manager, "openbox");
    root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
    ASSERT_NO_FATAL_FAILURE(start_app());
    start();
    app->borrow_mut()->update([&](brix::App& app) {
      brix_kit::Theme::install_default(app);
      store = ui::state::create_ui_store(app, shared);
      loop.emplace(spawn_host_loop(*store, shared, app));
    });
  }

  // The loop goes first, so it no longer tends the widget while the rest is taken down. The
  // widget's window is then noted in `opened` while the store can still be read, and the two base
  // fixtures end in the reverse order of their setup.
  void TearDown() override {
    loop.reset();
    if (app && store) opened = app->borrow_mut()->read_entity(*store).widget_window;
    XServerAppTest::TearDown();
    ui::state::testing::StoreTest::TearDown();
  }

  // Callers do not count on a window being there on return; they poll widget_surface() until it
  // names one.
  void show(bool visible) {
    app->borrow_mut()->update([&](brix::App& app) { set_widget_visible(shared, visible, app); });
  }

  // The widget's own X window, once the store names it.
  xcb_window_t widget_surface() {
    brix::AppMut a = app->borrow_mut();
    const std::optional<brix::AnyWindowHandle> named = a->read_entity(*store).widget_window;
    if (!named) return XCB_NONE;
    base::Result<std::optional<uint64_t>> native = a->update_window(
        named->id,
        [](brix::AnyView, brix::Window& window, brix::App&) { return window.platform_window().native_handle(); });
    // Two things can be absent here: the update may fail, or the window may have no native handle.
    // Both read as XCB_NONE, so a caller can simply ask again.
    if (!native || !*native) return XCB_NONE;
    std::optional<host::win::NativeSurface> surface = host::win::native_surface(host::win::WindowHandle{**native});
    return surface ? surface->x_window : XCB_NONE;
  }

  // xcb hands out replies allocated with malloc that the caller must free; this frees them on
  // every return path.
  template <class T>
  using Reply = std::unique_ptr<T, decltype(&std::free)>;

  // Reads a property made of 32-bit items, such as atoms or window ids. A property that is absent
  // or of another type gives an empty list, as does a failed request.
  std::vector<uint32_t> words(xcb_window_t window, const char* name, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(peer, xcb_get_property(peer, 0, window, atom(name), type, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* w = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: a property holding three atoms reports 12, and 12 / 4 gives three
    // words.
    return {w, w + xcb_get_property_value_length(reply.get()) / 4};
  }
  bool has_state(xcb_window_t window, const char* state) {
    std::vector<uint32_t> states = words(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), atom(state)) != states.end();
  }
  // Bottom first, as the window manager stacks its clients.
  std::vector<uint32_t> stacking() { return words(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW); }
  // Both windows must be in the list, so waiting for this also waits until openbox manages the two
  // of them. A window it has not listed yet gives false, whichever way round the pair is asked.
  bool below(xcb_window_t lower, xcb_window_t upper) {
    std::vector<uint32_t> s = stacking();
    auto l = std::find(s.begin(), s.end(), lower), u = std::find(s.begin(), s.end(), upper);
    return l != s.end() && u != s.end() && l < u;
  }
  // Either sign counts: the X input focus, or the window manager's note of the active window.
  // Expecting false therefore demands that both point elsewhere.
  bool focused(xcb_window_t window) {
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr),
                                             &std::free);
    return (focus && focus->focus == window) ||
           words(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW) == std::vector<uint32_t>{window};
  }
  // The rectangles where the window takes the mouse; none: clicks pass through.
  size_t input_rectangles(xcb_window_t window) {
    Reply<xcb_shape_get_rectangles_reply_t> reply(
        xcb_shape_get_rectangles_reply(peer, xcb_shape_get_rectangles(peer, window, XCB_SHAPE_SK_INPUT), nullptr),
        &std::free);
    return reply ? static_cast<size_t>(reply->rectangles_len) : 0;
  }
  // Where the window's top-left corner is on the screen.
  std::pair<int, int> origin(xcb_window_t window) {
    // The window's own geometry would be relative to its parent, which may be a frame added by the
    // window manager, so its corner is translated to root coordinates. A failed request gives {-1,
    // -1}, a place no test expects.
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(peer, xcb_translate_coordinates(peer, window, root, 0, 0), nullptr),
        &std::free);
    return at ? std::pair<int, int>{at->dst_x, at->dst_y} : std::pair<int, int>{-1, -1};
  }
  std::pair<int, int> screen_size() {
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
    return {s->width_in_pixels, s->height_in_pixels};
  }

  // Another program's ordinary window, managed by openbox.
  xcb_window_t open_other_window() {
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
    xcb_window_t w = xcb_generate_id(peer);
    xcb_create_window(peer, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1000, 800, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, 0, nullptr);
    // Override-redirect is not set on the window, so the map request goes to openbox, which then
    // manages and stacks it.
    xcb_map_window(peer, w);
    xcb_flush(peer);
    return w;
  }

  // A file manager's desktop: a window of the desktop type over the whole screen.
  xcb_window_t open_desktop_window() {
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
    xcb_window_t w = xcb_generate_id(peer);
    xcb_create_window(peer, XCB_COPY_FROM_PARENT, w, root, 0, 0, s->width_in_pixels, s->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, 0, nullptr);
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    // The type has to be in place before the window is mapped, since that is when the window
    // manager reads it to decide how to treat the window.
    xcb_change_property(peer, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    xcb_map_window(peer, w);
    xcb_flush(peer);
    return w;
  }

  // A user's left click at a point of the screen.
  void click_at(int x, int y) {
    // The zero detail makes the motion absolute. The button events carry no position of their own
    // and land wherever the pointer is, so the motion must come first.
    xcb_test_fake_input(peer, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_test_fake_input(peer, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }

  // Sticky is not among these, because whether it is set depends on what the window manager
  // offers.
  bool kept_below_out_of_the_taskbar(xcb_window_t widget) {
    return has_state(widget, "_NET_WM_STATE_BELOW") && has_state(widget, "_NET_WM_STATE_SKIP_TASKBAR") &&
           has_state(widget, "_NET_WM_STATE_SKIP_PAGER");
  }

  // Requests to a window manager are sent to the root window with the two substructure masks,
  // while the message's window field names the window they concern. The three words given fill the
  // start of the five-word payload; the other two stay zero from the initializer.
  void send_to_window_manager(xcb_window_t window, const char* type, std::array<uint32_t, 3> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(peer, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(peer);
  }

  // Declared before the manager and so destroyed after it: the folder openbox was started with
  // outlives the process object.
  base::testing::TempDir folder;
  std::unique_ptr<host::win::testing::Openbox> manager;
  xcb_window_t root = XCB_NONE;
  std::optional<brix::Entity<ui::state::UiStore>> store;
  std::optional<brix::Task<void>> loop;
};

// Follows one widget through its life on the desktop: first the states and hints it shows the
// window manager, then its place and its input shape, and last what happens when another window
// opens, when something raises it and when the pointer reaches its bar.
TEST_F(WidgetDesktopTest, StaysBelowOnEveryDesktopOutOfTheTaskbarAndNeverFocused) {
  show(true);
  xcb_window_t widget = XCB_NONE;
  ASSERT_TRUE(run_loop_until([&] { return (widget = widget_surface()) != XCB_NONE; }));
  // Openbox keeps no sticky state (its windows are on one desktop or all): asked for only
  // where the window manager offers it.
  const std::vector<uint32_t> supported = words(root, "_NET_SUPPORTED", XCB_ATOM_ATOM);
  const bool sticky_offered =
      std::find(supported.begin(), supported.end(), atom("_NET_WM_STATE_STICKY")) != supported.end();
  EXPECT_TRUE(run_loop_until([&] {
    // Comparing with sticky_offered checks both ways: the state must be there where it is offered
    // and absent where it is not.
    return has_state(widget, "_NET_WM_STATE_BELOW") && has_state(widget, "_NET_WM_STATE_STICKY") == sticky_offered &&
           has_state(widget, "_NET_WM_STATE_SKIP_TASKBAR") && has_state(widget, "_NET_WM_STATE_SKIP_PAGER");
  }));
  // Being in the client list shows that openbox manages the widget as an ordinary client, so the
  // states above are the window manager's concern too.
  EXPECT_TRUE(run_loop_until([&] {
    const std::vector<uint32_t> listed = words(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    return std::find(listed.begin(), listed.end(), widget) != listed.end();
  }));
  EXPECT_FALSE(focused(widget));
  EXPECT_EQ(words(widget, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM),
            std::vector<uint32_t>{atom("_NET_WM_WINDOW_TYPE_UTILITY")});
  // The first word of WM_HINTS holds flags, whose lowest bit says that the second word, the input
  // field, is valid. Both are needed: without the flag, a zero in the second word would tell the
  // window manager nothing.
  const std::vector<uint32_t> hints = words(widget, "WM_HINTS", XCB_ATOM_WM_HINTS);
  ASSERT_GE(hints.size(), 2u);
  EXPECT_TRUE(hints[0] & 1u) << "the input hint is set";
  EXPECT_EQ(hints[1], 0u) << "and says no";

  // In the work area's bottom-right corner, 24 pixels in.
  const auto [width, height] = screen_size();
  EXPECT_TRUE(run_loop_until([&] {
    // The widget is 440 × 480. On a 1920 × 1080 screen its corner would be at 1920 - 24 - 440 =
    // 1456 and 1080 - 24 - 480 = 576.
    return origin(widget) == std::pair<int, int>{width - 24 - 440, height - 24 - 480};
  }));
  // Click-through while the pointer is elsewhere.
  EXPECT_TRUE(run_loop_until([&] { return input_rectangles(widget) == 0; }));

  const xcb_window_t other = open_other_window();
  // That the other window does get the focus shows that focus is being handed out here, which
  // gives weight to the checks that the widget has none.
  EXPECT_TRUE(run_loop_until([&] { return below(widget, other) && focused(other); }));

  // Another program raises the widget: it goes back below.
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(peer, widget, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  // A first word of 0 asks for the state to be removed, so the widget is both raised and stripped
  // of what keeps it down. It has to regain the state as well as its place.
  send_to_window_manager(widget, "_NET_WM_STATE", {0, atom("_NET_WM_STATE_BELOW"), 0});
  xcb_flush(peer);
  EXPECT_TRUE(run_loop_until([&] { return has_state(widget, "_NET_WM_STATE_BELOW") && below(widget, other); }));
  std::vector<uint32_t> now = stacking();
  // The list is bottom first, so the front entry is the lowest managed window.
  EXPECT_EQ(now.front(), widget);

  // The pointer over its bar: the bar takes the mouse, and still the widget takes no focus.
  xcb_warp_pointer(peer, XCB_NONE, root, 0, 0, 0, 0, static_cast<int16_t>(width - 24 - 220),
                   static_cast<int16_t>(height - 24 - 10));
  xcb_flush(peer);
  // The same count was 0 while the pointer was elsewhere, so the input shape has to follow the
  // pointer.
  EXPECT_TRUE(run_loop_until([&] { return input_rectangles(widget) > 0; }));
  EXPECT_FALSE(focused(widget));
}

TEST_F(WidgetDesktopTest, ReopensWhereItWasLeft) {
  // The saved position runs from 0 to 1 on each axis: 0 puts the widget at the left or top edge, 1
  // at the right or bottom. The lock is held for this statement alone and is free again before
  // show runs.
  shared->config.lock()->widget_position = std::array<float, 2>{0, 0};
  show(true);
  xcb_window_t widget = XCB_NONE;
  ASSERT_TRUE(run_loop_until([&] { return (widget = widget_surface()) != XCB_NONE; }));
  EXPECT_TRUE(run_loop_until([&] { return origin(widget) == std::pair<int, int>{0, 0}; }));

  show(false);
  // Written while the widget is hidden, so the next opening must take its place from the
  // configuration and not from where the window was before.
  shared->config.lock()->widget_position = std::array<float, 2>{1, 1};
  show(true);
  ASSERT_TRUE(run_loop_until([&] { return (widget = widget_surface()) != XCB_NONE; }));
  const auto [width, height] = screen_size();
  // A saved position has no 24-pixel margin, unlike the default place: on a 1920 × 1080 screen {1,
  // 1} gives 1480, 600.
  EXPECT_TRUE(run_loop_until([&] { return origin(widget) == std::pair<int, int>{width - 440, height - 480}; }));
}

TEST_F(WidgetDesktopTest, AClickOnTheBarNeitherRaisesNorFocusesIt) {
  show(true);
  xcb_window_t widget = XCB_NONE;
  ASSERT_TRUE(run_loop_until([&] { return (widget = widget_surface()) != XCB_NONE; }));
  const xcb_window_t other = open_other_window();
  ASSERT_TRUE(run_loop_until([&] { return below(widget, other); }));

  // The bar lies outside the other window, which covers the screen's top-left 1000 × 800.
  const auto [width, height] = screen_size();
  // The point is half the widget's width in from its right edge and 10 pixels above its bottom
  // edge, for example 1676, 1046 on a 1920 × 1080 screen.
  const int x = width - 24 - 220, y = height - 24 - 10;
  // This needs a screen wider than 1244 pixels; on a narrower one the other window could cover the
  // point and take the clicks.
  ASSERT_GT(x, 1000);
  xcb_warp_pointer(peer, XCB_NONE, root, 0, 0, 0, 0, static_cast<int16_t>(x), static_cast<int16_t>(y));
  xcb_flush(peer);
  // The clicks must wait for this: until the bar takes the mouse they would pass through the
  // widget to whatever lies beneath.
  ASSERT_TRUE(run_loop_until([&] { return input_rectangles(widget) > 0; }));
  click_at(x, y);
  click_at(x, y);
  // The window manager handles what reaches it in order: once it manages a window mapped
  // after the clicks, it has handled them.
  const xcb_window_t marker = open_other_window();
  ASSERT_TRUE(run_loop_until([&] {
    const std::vector<uint32_t> s = stacking();
    return std::find(s.begin(), s.end(), marker) != s.end();
  }));
  // The marker is stacked by now as well, and the widget must still be lowest of all.
  EXPECT_TRUE(run_loop_until([&] { return below(widget, other) && stacking().front() == widget; }));
  EXPECT_FALSE(focused(widget));
}

TEST_F(WidgetDesktopTest, StaysJustAboveAFileManagersDesktop) {
  const xcb_window_t desktop = open_desktop_window();
  // The desktop window must be managed before the widget is shown, so that the widget finds it
  // there when it opens.
  ASSERT_TRUE(run_loop_until([&] {
    const std::vector<uint32_t> listed = words(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    return std::find(listed.begin(), listed.end(), desktop) != listed.end();
  }));
  show(true);
  xcb_window_t widget = XCB_NONE;
  ASSERT_TRUE(run_loop_until([&] { return (widget = widget_surface()) != XCB_NONE; }));
  // The widget names the desktop window as the one it is transient for. Window managers keep a
  // transient above the window it names, which lets the widget stay below ordinary windows without
  // sinking under the desktop.
  EXPECT_TRUE(run_loop_until(
      [&] { return words(widget, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW) == std::vector<uint32_t>{desktop}; }));
  const xcb_window_t other = open_other_window();
  // Bottom first, the expected order is desktop, widget, other window.
  EXPECT_TRUE(run_loop_until([&] { return below(desktop, widget) && below(widget, other); }));
  EXPECT_TRUE(run_loop_until([&] { return kept_below_out_of_the_taskbar(widget); }));
  EXPECT_FALSE(focused(widget));
}

TEST_F(WidgetDesktopTest, KeepsItsPlaceWhenTheWindowManagerRestarts) {
  show(true);
  xcb_window_t widget = XCB_NONE;
  ASSERT_TRUE(run_loop_until([&] { return (widget = widget_surface()) != XCB_NONE; }));
  const xcb_window_t other = open_other_window();
  // Sets the starting point: what is checked after the restart already held before it.
  ASSERT_TRUE(run_loop_until([&] { return kept_below_out_of_the_taskbar(widget) && below(widget, other); }));

  // The old openbox has to be gone first, because X lets just one client at a time manage the root
  // window's children. Assigning directly would start the new one while the old was still running.
  manager.reset();
  manager = host::win::testing::Openbox::start(server->display(), folder.path());
  ASSERT_TRUE(manager) << "openbox starts again";
  // The id in `widget` is not looked up again, so the very same window has to survive the restart
  // and be taken up by the new openbox, with its states and its place in the stack.
  EXPECT_TRUE(run_loop_until([&] {
    const std::vector<uint32_t> listed = words(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    return std::find(listed.begin(), listed.end(), widget) != listed.end() && kept_below_out_of_the_taskbar(widget) &&
           below(widget, other);
  }));
  const auto [width, height] = screen_size();
  // The new window manager must not shift the widget while taking it over, so the default corner
  // is expected again.
  EXPECT_TRUE(run_loop_until([&] {
    return origin(widget) == std::pair<int, int>{width - 24 - 440, height - 24 - 480};
  }));
  EXPECT_FALSE(focused(widget));
}

}  // namespace
}  // namespace kivora::widget_host

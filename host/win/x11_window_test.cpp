#include <gtest/gtest.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/log_level.h"
#include "base/testing/log_lines.h"
#include "base/testing/temp_dir.h"
#include "host/shell/testing/required_peer.h"
#include "host/win/cursor.h"
#include "host/win/drop_target.h"
#include "host/win/input_method.h"
#include "host/win/keyboard.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/monitors.h"
#include "host/win/synthetic_input.h"
#include "host/win/test_support.h"
#include "host/win/window.h"
#include "host/win/window_system.h"
#include "host/win/x11_drag_source.h"
#include "host/win/x11_test_input_method.h"
#include "host/win/x11_test_support.h"

namespace host::win {
namespace {

using testing::PrivateXServer;
using testing::pump_until;
using testing::Recorder;
using testing::recording_class;

// Tests against a real X server of their own; a second connection plays the other
// clients (the user's input through XTEST, a window manager, a monitor configuration tool).
class HostWinX11WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = PrivateXServer::start();
    KIVORA_REQUIRE_PEER(server, "Xvfb");
    ASSERT_TRUE(use_window_system(WindowSystem::x11).ok());
    peer = xcb_connect(server->display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(peer));
    root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
  }

  void TearDown() override {
    if (w) (void)destroy_window(w);
    while (peek_message()) {
    }
    if (peer) xcb_disconnect(peer);
    (void)use_window_system(WindowSystem::headless);
  }

  void open_window(uint32_t extended = 0) {
    auto made = create_window({.class_name = recording_class(r),
                               .title = "x11 test",
                               .style = style::visible | style::overlapped_window,
                               .ex_style = extended,
                               .bounds = {100, 80, 320, 240}});
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    w = *made;
    surface = native_surface(w)->x_window;
    // Mapped: the server reports the first exposure.
    ASSERT_TRUE(pump_until([&] { return r->count(msg::paint) > 0; }));
  }

  void record_suggested_rectangles() {
    r->answer = [this](WindowHandle, uint32_t m, uint64_t, int64_t lp) -> std::optional<int64_t> {
      if (m == msg::dpi_changed) last_suggested = *reinterpret_cast<const Rect*>(lp);
      return std::nullopt;
    };
  }

  void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0) {
    xcb_test_fake_input(peer, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE, x, y, 0);
    xcb_flush(peer);
  }

  bool server_focus_is_on_surface() {
    auto* focus = xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr);
    bool here = focus && focus->focus == surface;
    free(focus);
    return here;
  }

  void set_root_property(const char* name, xcb_atom_t type, uint8_t format, uint32_t length, const void* data) {
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_change_property(peer, XCB_PROP_MODE_REPLACE, root, atom->atom, type, format, length, data);
    free(atom);
    xcb_flush(peer);
  }

  std::unique_ptr<PrivateXServer> server;
  xcb_connection_t* peer = nullptr;
  xcb_window_t root = 0;
  std::shared_ptr<Recorder> r = std::make_shared<Recorder>();
  WindowHandle w;
  xcb_window_t surface = 0;
  Rect last_suggested{};
};

TEST_F(HostWinX11WindowTest, ExposureAndInvalidationBothBringAPaint) {
  open_window();
  EXPECT_EQ(window_system(), WindowSystem::x11);
  ASSERT_TRUE(native_surface(w));
  EXPECT_EQ(native_surface(w)->depth, 24);

  r->seen.clear();
  xcb_clear_area(peer, 1, surface, 0, 0, 0, 0);  // another client's exposure
  xcb_flush(peer);
  ASSERT_TRUE(pump_until([&] { return r->count(msg::paint) > 0; }));

  r->seen.clear();
  ASSERT_TRUE(invalidate(w).ok());
  ASSERT_TRUE(pump_until([&] { return r->count(msg::paint) > 0; }));
  EXPECT_EQ(r->count(msg::paint), 1u);  // the default processing validated it
}

TEST_F(HostWinX11WindowTest, KeysTypedThroughTheServerArriveWithTheirText) {
  open_window();
  ASSERT_EQ(active_window(), w);
  // Keys faked before the server has taken the window's focus request go to no window.
  ASSERT_TRUE(pump_until([&] { return server_focus_is_on_surface(); }));
  uint8_t keycode = static_cast<uint8_t>(map_virtual_key('A', KeyMapping::virtual_key_to_scan_code) + 8);
  uint8_t shift = static_cast<uint8_t>(map_virtual_key(vk::shift, KeyMapping::virtual_key_to_scan_code) + 8);
  fake(XCB_KEY_PRESS, keycode);
  fake(XCB_KEY_RELEASE, keycode);
  fake(XCB_KEY_PRESS, shift);
  fake(XCB_KEY_PRESS, keycode);
  fake(XCB_KEY_RELEASE, keycode);
  fake(XCB_KEY_RELEASE, shift);
  ASSERT_TRUE(pump_until([&] { return r->count(msg::character) == 2 && r->count(msg::key_up) == 3; }));
  auto chars = r->only(msg::character);
  EXPECT_EQ(chars[0].wparam, u'a');
  EXPECT_EQ(chars[1].wparam, u'A');
  EXPECT_EQ(r->only(msg::key_down)[0].wparam, static_cast<uint64_t>('A'));
  EXPECT_EQ(r->only(msg::key_down)[1].wparam, vk::shift);

  // The server may not have confirmed Shift's release yet; a headless window system that
  // follows keeps nothing of its keyboard and types the plain letter.
  (void)destroy_window(w);
  ASSERT_TRUE(use_window_system(WindowSystem::headless).ok());
  auto headless =
      create_window({.class_name = recording_class(r), .style = style::visible, .bounds = {0, 0, 100, 100}});
  ASSERT_TRUE(headless.ok());
  w = *headless;
  r->seen.clear();
  ASSERT_TRUE(inject_key(w, 'A', true).ok());
  ASSERT_TRUE(inject_key(w, 'A', false).ok());
  ASSERT_TRUE(pump_until([&] { return r->count(msg::character) == 1; }));
  EXPECT_EQ(r->only(msg::character)[0].wparam, u'a');
}

TEST_F(HostWinX11WindowTest, KeysGoStraightToTheWindowWhenNoInputMethodAnswers) {
  uint8_t keycode = static_cast<uint8_t>(map_virtual_key('A', KeyMapping::virtual_key_to_scan_code) + 8);
  for (const char* xmodifiers : {"@im=nobody_runs_this", "@im=", "@im", "@im=none", "\xff@@im=@=", ""}) {
    SCOPED_TRACE(xmodifiers);
    testing::ScopedXModifiers scoped(xmodifiers);
    ASSERT_TRUE(use_window_system(WindowSystem::x11).ok());
    r->seen.clear();
    open_window();
    // The server moves the focus off the last window only once it has taken the new one's
    // request, which may come after this connection's keys.
    ASSERT_TRUE(pump_until([&] { return server_focus_is_on_surface(); }));
    fake(XCB_KEY_PRESS, keycode);
    fake(XCB_KEY_RELEASE, keycode);
    ASSERT_TRUE(pump_until([&] { return r->count(msg::key_up) == 1; }));
    ASSERT_EQ(r->count(msg::character), 1u);
    EXPECT_EQ(r->only(msg::character)[0].wparam, u'a');
    ASSERT_TRUE(destroy_window(std::exchange(w, WindowHandle{})).ok());
  }
}

TEST_F(HostWinX11WindowTest, AnInputMethodComposesCommitsAndGivesBackKeysAndPlacesItsCandidatesAtTheCaret) {
  uint8_t compose = static_cast<uint8_t>(map_virtual_key('A', KeyMapping::virtual_key_to_scan_code) + 8);
  uint8_t plain = static_cast<uint8_t>(map_virtual_key('B', KeyMapping::virtual_key_to_scan_code) + 8);
  // The first A starts a composition, the second commits it; B is not the input method's.
  int presses = 0;
  auto im = testing::TestInputMethod::start(
      "kivora_test", [&](testing::TestInputMethod& server, xcb_im_input_context_t* ic, xcb_key_press_event_t* key) {
        if (key->detail != compose) return server.give_back(ic, key);
        if (++presses == 1) {
          xcb_im_preedit_start_callback(server.raw(), ic);
          server.draw(ic, "にほ", 2, 0);
        } else {
          server.draw(ic, "", 0, 2);
          xcb_im_preedit_done_callback(server.raw(), ic);
          server.commit(ic, "日本");
        }
      });
  ASSERT_TRUE(im);
  testing::ScopedXModifiers scoped("@im=kivora_test");
  ASSERT_TRUE(use_window_system(WindowSystem::x11).ok());

  struct Seen {
    int64_t flags;
    std::u16string text;
    int64_t cursor;
  };
  std::vector<Seen> compositions;
  auto read = [](InputContext context, uint32_t kind) {
    std::u16string text(static_cast<size_t>(imm_get_composition_string(context, kind, nullptr, 0)) / 2, u'\0');
    imm_get_composition_string(context, kind, text.data(), static_cast<uint32_t>(text.size() * 2));
    return text;
  };
  r->answer = [&](WindowHandle window, uint32_t m, uint64_t, int64_t lp) -> std::optional<int64_t> {
    if (m != msg::ime_composition) return std::nullopt;
    auto context = imm_get_context(window);
    Seen seen{lp, {}, -1};
    if (lp & gcs::result) seen.text = read(*context, gcs::result);
    if (lp & gcs::composition) seen.text = read(*context, gcs::composition);
    if (lp & gcs::cursor) seen.cursor = imm_get_composition_string(*context, gcs::cursor, nullptr, 0);
    compositions.push_back(seen);
    return 0;
  };
  open_window();
  ASSERT_EQ(active_window(), w);
  // The focused window's input context reaches the server.
  ASSERT_TRUE(pump_until([&] { return im->has_focused_context(); }));

  fake(XCB_KEY_PRESS, compose);
  fake(XCB_KEY_RELEASE, compose);
  ASSERT_TRUE(pump_until([&] { return !compositions.empty(); }));
  EXPECT_EQ(compositions[0].flags & (gcs::composition | gcs::result), gcs::composition);
  EXPECT_EQ(compositions[0].text, u"にほ");
  EXPECT_EQ(compositions[0].cursor, 2);
  EXPECT_EQ(r->count(msg::ime_start_composition), 1u);

  // The candidates follow the caret the window reports. Keys typed before the server answered
  // the new spot reach it once it has.
  im->hold_placements();
  ASSERT_TRUE(imm_set_candidate_window(*imm_get_context(w), {15, 42}).ok());
  ASSERT_TRUE(pump_until([&] {
    auto spot = im->spot();
    return spot && spot->x == 15 && spot->y == 42;
  }));
  fake(XCB_KEY_PRESS, compose);
  fake(XCB_KEY_RELEASE, compose);
  fake(XCB_KEY_PRESS, plain);
  fake(XCB_KEY_RELEASE, plain);
  // The releases go straight to the window, after the presses it took for the server.
  ASSERT_TRUE(pump_until([&] { return r->count(msg::key_up) == 3; }));
  im->answer_placements();
  ASSERT_TRUE(pump_until([&] { return r->count(msg::character) == 1; }));
  std::vector<std::u16string> committed;
  for (const Seen& seen : compositions)
    if (seen.flags & gcs::result) committed.push_back(seen.text);
  EXPECT_EQ(committed, std::vector<std::u16string>{u"日本"});
  EXPECT_EQ(r->count(msg::ime_end_composition), r->count(msg::ime_start_composition));
  // Only the key the server gave back is typed; the ones it took never reach the window.
  ASSERT_EQ(r->count(msg::key_down), 1u);
  EXPECT_EQ(r->only(msg::key_down)[0].wparam, static_cast<uint64_t>('B'));
  EXPECT_EQ(r->only(msg::character)[0].wparam, u'b');
}

TEST_F(HostWinX11WindowTest, AnInputMethodThatWaitsForItsTriggerKeyTakesKeysOnlyWhileTurnedOn) {
  uint8_t letter = static_cast<uint8_t>(map_virtual_key('A', KeyMapping::virtual_key_to_scan_code) + 8);
  uint8_t space = static_cast<uint8_t>(map_virtual_key(vk::space, KeyMapping::virtual_key_to_scan_code) + 8);
  uint8_t control = static_cast<uint8_t>(map_virtual_key(vk::control, KeyMapping::virtual_key_to_scan_code) + 8);
  // Control+space turns the server on; while on it commits every A, turns itself off on
  // Control+space and gives back every other key.
  auto im = testing::TestInputMethod::start(
      "kivora_trigger",
      [&](testing::TestInputMethod& server, xcb_im_input_context_t* ic, xcb_key_press_event_t* key) {
        if (key->detail == letter) return server.commit(ic, "ん");
        if (key->detail == space && (key->state & XCB_MOD_MASK_CONTROL)) return server.turn_off(ic);
        server.give_back(ic, key);
      },
      xcb_im_ximtriggerkey_fr_t{
          .keysym = 0x20, .modifier = XCB_MOD_MASK_CONTROL, .modifier_mask = XCB_MOD_MASK_CONTROL});
  ASSERT_TRUE(im);
  testing::ScopedXModifiers scoped("@im=kivora_trigger");
  ASSERT_TRUE(use_window_system(WindowSystem::x11).ok());
  std::vector<std::u16string> committed;
  r->answer = [&](WindowHandle window, uint32_t m, uint64_t, int64_t lp) -> std::optional<int64_t> {
    if (m != msg::ime_composition || !(lp & gcs::result)) return std::nullopt;
    auto context = imm_get_context(window);
    std::u16string text(static_cast<size_t>(imm_get_composition_string(*context, gcs::result, nullptr, 0)) / 2, u'\0');
    imm_get_composition_string(*context, gcs::result, text.data(), static_cast<uint32_t>(text.size() * 2));
    committed.push_back(text);
    return 0;
  };
  open_window();
  ASSERT_TRUE(pump_until([&] { return im->has_focused_context(); }));
  auto type = [&](uint8_t key) {
    fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_RELEASE, key);
  };
  auto toggle = [&] {
    fake(XCB_KEY_PRESS, control);
    type(space);
    fake(XCB_KEY_RELEASE, control);
  };
  auto letters_typed = [&] {
    size_t n = 0;
    for (const Message& m : r->only(msg::key_down)) n += m.wparam == 'A';
    return n;
  };

  type(letter);  // off: the window types it
  ASSERT_TRUE(pump_until([&] { return letters_typed() == 1; }));
  toggle();
  ASSERT_TRUE(pump_until([&] { return im->switches() == 1; }));
  type(letter);  // on: the server commits it
  ASSERT_TRUE(pump_until([&] { return committed.size() == 1; }));
  EXPECT_EQ(committed[0], u"ん");
  toggle();
  ASSERT_TRUE(pump_until([&] { return im->switches() == 2; }));
  type(letter);  // off again
  ASSERT_TRUE(pump_until([&] { return letters_typed() == 2; }));
  EXPECT_EQ(committed.size(), 1u);
  toggle();  // on again
  ASSERT_TRUE(pump_until([&] { return im->switches() == 3; }));
  type(letter);
  ASSERT_TRUE(pump_until([&] { return committed.size() == 2; }));
  // The trigger keys never reach the window.
  for (const Message& m : r->only(msg::key_down)) EXPECT_NE(m.wparam, vk::space);
}

TEST_F(HostWinX11WindowTest, PointerMotionAndClicksArriveInClientCoordinates) {
  open_window();
  fake(XCB_MOTION_NOTIFY, 0, 150, 130);
  fake(XCB_BUTTON_PRESS, 1);
  fake(XCB_BUTTON_RELEASE, 1);
  fake(XCB_BUTTON_PRESS, 5);  // one notch towards the user
  fake(XCB_BUTTON_RELEASE, 5);
  ASSERT_TRUE(pump_until([&] { return r->count(msg::mouse_wheel) == 1; }));
  EXPECT_EQ(msg::unpack_point(r->only(msg::mouse_move).back().lparam), (Point{50, 50}));
  auto down = r->only(msg::left_button_down);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(msg::unpack_point(down[0].lparam), (Point{50, 50}));
  EXPECT_EQ(r->count(msg::left_button_up), 1u);
  auto wheel = r->only(msg::mouse_wheel)[0];
  EXPECT_EQ(static_cast<int16_t>(msg::high_word(wheel.wparam)), -120);
  EXPECT_EQ(msg::unpack_point(wheel.lparam), (Point{150, 130}));
  EXPECT_EQ(cursor_position(), (Point{150, 130}));
}

TEST_F(HostWinX11WindowTest, DraggingTheApplicationsTitleBarMovesTheWindow) {
  open_window();
  // The top 20 rows are the title bar the application draws; no window manager runs.
  r->answer = [this](WindowHandle, uint32_t m, uint64_t, int64_t lp) -> std::optional<int64_t> {
    if (m != msg::nc_hit_test) return std::nullopt;
    return msg::unpack_point(lp).y - window_rect(w)->y < 20 ? msg::hit_caption : msg::hit_client;
  };
  Rect before = *window_rect(w);
  fake(XCB_MOTION_NOTIFY, 0, 150, 90);
  fake(XCB_BUTTON_PRESS, 1);
  ASSERT_TRUE(pump_until([&] { return r->count(msg::enter_size_move) == 1; }));
  EXPECT_EQ(r->only(msg::nc_left_button_down)[0].wparam, static_cast<uint64_t>(msg::hit_caption));
  EXPECT_EQ(r->count(msg::left_button_down), 0u);
  fake(XCB_MOTION_NOTIFY, 0, 250, 160);
  fake(XCB_BUTTON_RELEASE, 1);
  ASSERT_TRUE(pump_until([&] { return r->count(msg::exit_size_move) == 1; }));
  EXPECT_EQ(*window_rect(w), (Rect{before.x + 100, before.y + 70, before.width, before.height}));
  // The release that ended the move let the button go: the next move holds no button.
  r->seen.clear();
  fake(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(before.x + 200), static_cast<int16_t>(before.y + 170));
  ASSERT_TRUE(pump_until([&] { return r->count(msg::mouse_move) > 0; }));
  EXPECT_EQ(r->only(msg::mouse_move)[0].wparam, 0u);
  r->answer = nullptr;
}

TEST_F(HostWinX11WindowTest, OtherClientsMovingOrClosingTheWindowAreReported) {
  open_window();
  r->seen.clear();
  const uint32_t geometry[] = {300, 200, 400, 250};
  xcb_configure_window(peer, surface,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       geometry);
  xcb_flush(peer);
  ASSERT_TRUE(pump_until([&] { return r->count(msg::size) == 1 && r->count(msg::move) == 1; }));
  EXPECT_EQ(*window_rect(w), (Rect{300, 200, 400, 250}));

  // Our own change is not reported back a second time.
  r->seen.clear();
  ASSERT_TRUE(set_window_pos(w, ZOrder::unchanged, {10, 10, 200, 100}, {.no_activate = true}).ok());
  ASSERT_TRUE(post_message(w, msg::app, 0, 0).ok());
  xcb_clear_area(peer, 1, surface, 0, 0, 0, 0);
  xcb_flush(peer);
  ASSERT_TRUE(pump_until([&] { return r->count(msg::paint) > 0 && r->count(msg::app) > 0; }));
  EXPECT_EQ(r->count(msg::size), 1u);

  xcb_intern_atom_reply_t* protocols =
      xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, 12, "WM_PROTOCOLS"), nullptr);
  xcb_intern_atom_reply_t* del = xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, 16, "WM_DELETE_WINDOW"), nullptr);
  xcb_client_message_event_t close_request{};
  close_request.response_type = XCB_CLIENT_MESSAGE;
  close_request.format = 32;
  close_request.window = surface;
  close_request.type = protocols->atom;
  close_request.data.data32[0] = del->atom;
  free(protocols);
  free(del);
  xcb_send_event(peer, 0, surface, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close_request));
  xcb_flush(peer);
  ASSERT_TRUE(pump_until([&] { return !is_window(w); }));
  EXPECT_EQ(r->count(msg::close), 1u);
  w = WindowHandle{};
}

// Writes an Xcursor theme with one cursor, `name`: a square of one colour.
void write_cursor_theme(const std::filesystem::path& theme, const char* name, uint32_t size, uint32_t argb) {
  std::filesystem::create_directories(theme / "cursors");
  std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=test\n";
  std::vector<uint32_t> words = {0x72756358, 16,         0x10000, 1,  // "Xcur", header size, version, one entry
                                 0xfffd0002, size,       28,          // the entry: an image of that size, at byte 28
                                 36,         0xfffd0002, size,    1, size, size, 0, 0, 0};  // the image's header
  words.insert(words.end(), size_t{size} * size, argb);
  std::ofstream(theme / "cursors" / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
}

TEST_F(HostWinX11WindowTest, CursorsComeFromTheUsersThemeAndAHiddenPointerIsBlank) {
  const base::testing::TempDir themes;
  write_cursor_theme(themes / "test-theme", "left_ptr", 32, 0xff00c000);
  setenv("XCURSOR_PATH", themes.path().c_str(), 1);
  // The desktop names the user's theme in the screen's resources, as xrdb sets them.
  std::string resources = "Xcursor.theme:\ttest-theme\nXcursor.size:\t32\n";
  set_root_property("RESOURCE_MANAGER", XCB_ATOM_STRING, 8, static_cast<uint32_t>(resources.size()), resources.data());
  open_window();
  fake(XCB_MOTION_NOTIFY, 0, 150, 130);
  ASSERT_TRUE(pump_until([&] { return r->count(msg::mouse_move) > 0; }));
  xcb_discard_reply(peer, xcb_xfixes_query_version(peer, 4, 0).sequence);
  // The server's sprite, read as the user sees it.
  auto sprite_is = [&](uint16_t size, uint32_t argb) {
    std::unique_ptr<xcb_xfixes_get_cursor_image_reply_t, decltype(&std::free)> image(
        xcb_xfixes_get_cursor_image_reply(peer, xcb_xfixes_get_cursor_image(peer), nullptr), &std::free);
    return image && image->width == size && image->height == size &&
           xcb_xfixes_get_cursor_image_cursor_image(image.get())[0] == argb;
  };

  set_cursor(load_cursor(CursorShape::arrow));
  EXPECT_TRUE(pump_until([&] { return sprite_is(32, 0xff00c000); }));
  set_cursor(Cursor{});
  EXPECT_TRUE(pump_until([&] { return sprite_is(1, 0); }));

  unsetenv("XCURSOR_PATH");
}

TEST_F(HostWinX11WindowTest,
       AFramelessWindowFillingAMonitorIsFullscreenTheBottomOneStaysBelowAndOneMayAskForAttention) {
  open_window();
  // The peer plays the window manager from here on: requests for a mapped window's states
  // come to it.
  uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  xcb_change_window_attributes(peer, root, XCB_CW_EVENT_MASK, &redirect);
  xcb_flush(peer);
  auto atom = [&](const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, static_cast<uint16_t>(strlen(name)), name), nullptr),
        &std::free);
    return reply->atom;
  };
  xcb_atom_t wm_state = atom("_NET_WM_STATE"), fullscreen = atom("_NET_WM_STATE_FULLSCREEN"),
             below = atom("_NET_WM_STATE_BELOW"), attention = atom("_NET_WM_STATE_DEMANDS_ATTENTION");
  // The last add (1) or remove (0) the window asked for the state.
  std::map<xcb_atom_t, uint32_t> asked;
  auto asked_for = [&](xcb_atom_t state, uint32_t action) {
    return pump_until([&] {
      while (xcb_generic_event_t* event = xcb_poll_for_event(peer)) {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message->type == wm_state &&
            message->window == surface)
          asked[message->data.data32[1]] = message->data.data32[0];
        free(event);
      }
      return asked.count(state) && asked[state] == action;
    });
  };

  set_window_style(w, style::visible | style::popup);
  ASSERT_TRUE(set_window_pos(w, ZOrder::unchanged, {0, 0, 1920, 1080}, {.frame_changed = true}).ok());
  EXPECT_TRUE(asked_for(fullscreen, 1));
  ASSERT_TRUE(set_prop(w, kNonRudeProperty, 1));  // the window says it is no fullscreen application
  ASSERT_TRUE(set_window_pos(w, ZOrder::unchanged, {0, 0, 1920, 1080}, {.frame_changed = true}).ok());
  EXPECT_TRUE(asked_for(fullscreen, 0));

  ASSERT_TRUE(set_window_pos(w, ZOrder::bottom, {}, {.no_move = true, .no_size = true}).ok());
  EXPECT_TRUE(asked_for(below, 1));
  ASSERT_TRUE(set_window_pos(w, ZOrder::top, {}, {.no_move = true, .no_size = true}).ok());
  EXPECT_TRUE(asked_for(below, 0));

  ASSERT_TRUE(flash_window(w).ok());
  EXPECT_TRUE(asked_for(attention, 1));
}

TEST_F(HostWinX11WindowTest, BadInputFromOtherClientsIsIgnoredWithADebugLine) {
  base::testing::ScopedLogLevel debug(base::log::Level::Debug);
  base::testing::LogLines& log = base::testing::LogLines::installed("host::win::x11", base::log::Level::Debug);
  open_window();
  ASSERT_TRUE(pump_until([&] { return server_focus_is_on_surface(); }));
  std::vector<std::string> lines = log.take();
  auto logged = [&](const std::string& line) {
    return pump_until([&] {
      for (std::string& l : log.take()) lines.push_back(std::move(l));
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
  };
  auto intern = [&](const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, static_cast<uint16_t>(strlen(name)), name), nullptr),
        &std::free);
    return reply->atom;
  };

  // A window manager writes the window's state as numbers instead of atoms.
  const uint32_t numbers[] = {1, 2};
  xcb_change_property(peer, XCB_PROP_MODE_REPLACE, surface, intern("_NET_WM_STATE"), XCB_ATOM_CARDINAL, 32, 2, numbers);
  xcb_flush(peer);
  EXPECT_TRUE(logged("_NET_WM_STATE has type 6 and format 32, not 32-bit values of type 4: ignored"));

  // A desktop publishes its work area as text.
  set_root_property("_NET_WORKAREA", XCB_ATOM_CARDINAL, 8, 5, "0 0 9");
  ASSERT_TRUE(pump_until([&] { return r->count(msg::setting_change) > 0; }));
  auto listed = host::win::monitors();
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->front().work_area, listed->front().bounds);
  EXPECT_TRUE(logged("_NET_WORKAREA has type 6 and format 8, not 32-bit values of type 6: ignored"));

  // A key the keymap has no key for.
  fake(XCB_KEY_PRESS, 8);
  fake(XCB_KEY_RELEASE, 8);
  EXPECT_TRUE(logged("key code 8 is no key of the keymap: ignored"));

  // Events still on their way for a window that is gone: another client's copy of them
  // reaches this connection through the root window.
  ASSERT_TRUE(destroy_window(std::exchange(w, WindowHandle{})).ok());
  xcb_key_press_event_t key{};
  key.response_type = XCB_KEY_PRESS;
  key.detail = static_cast<uint8_t>(map_virtual_key('A', KeyMapping::virtual_key_to_scan_code) + 8);
  key.root = root;
  key.event = surface;
  xcb_expose_event_t expose{};
  expose.response_type = XCB_EXPOSE;
  expose.window = surface;
  for (const char* event : {reinterpret_cast<const char*>(&key), reinterpret_cast<const char*>(&expose)})
    xcb_send_event(peer, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, event);
  xcb_flush(peer);
  char gone[16];
  snprintf(gone, sizeof gone, "0x%x", surface);
  EXPECT_TRUE(logged(std::string("a key event for window ") + gone + ", which is not one of ours (any more): ignored"));
  EXPECT_TRUE(
      logged(std::string("an exposure event for window ") + gone + ", which is not one of ours (any more): ignored"));
  EXPECT_EQ(r->count(msg::key_down), 0u);
}

TEST_F(HostWinX11WindowTest, LayeredWindowsGetAnAlphaSurface) {
  open_window(ex_style::layered | ex_style::transparent | ex_style::tool_window | ex_style::topmost);
  EXPECT_EQ(native_surface(w)->depth, 32);
}

// A drop target that records what it hears and takes copies of files only.
struct RecordingDropTarget : DropTarget {
  std::vector<std::string> calls;
  DragData entered;
  std::vector<Point> points;
  DropEffect drag_enter(const DragData& data, Point screen) override {
    calls.push_back("enter");
    entered = data;
    points.push_back(screen);
    return data.offers_files ? DropEffect::copy : DropEffect::none;
  }
  DropEffect drag_over(Point screen) override {
    calls.push_back("over");
    points.push_back(screen);
    return entered.offers_files ? DropEffect::copy : DropEffect::none;
  }
  void drag_leave() override { calls.push_back("leave"); }
  DropEffect drop(const DragData&, Point screen) override {
    calls.push_back("drop");
    points.push_back(screen);
    return entered.offers_files ? DropEffect::copy : DropEffect::none;
  }
};

TEST_F(HostWinX11WindowTest, FilesDraggedByAnotherProgramReachTheDropTarget) {
  open_window();
  auto target = std::make_shared<RecordingDropTarget>();
  ASSERT_TRUE(register_drag_drop(w, target).ok());
  xcb_flush(peer);

  testing::DragScript script{.target = surface,
                             .path = {{150, 120}, {160, 130}},
                             .data =
                                 "# dragged\r\nfile:///tmp/a%20b.txt\r\nhttp://example.org/x\r\n"
                                 "file://localhost/tmp/c\r\n"};
  testing::DragOutcome outcome;
  std::atomic<bool> done{false};
  std::thread source([&] {
    outcome = testing::XdndDragSource::run(server->display(), script);
    done = true;
  });
  bool finished = pump_until([&] { return done.load(); });
  source.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(outcome.data_requested);
  EXPECT_TRUE(outcome.finished);
  EXPECT_TRUE(outcome.accepted);
  ASSERT_FALSE(outcome.status_flags.empty());
  EXPECT_EQ(outcome.status_flags.back() & 1, 1u);
  EXPECT_EQ(target->calls, (std::vector<std::string>{"enter", "over", "drop"}));
  EXPECT_TRUE(target->entered.offers_files);
  EXPECT_EQ(target->entered.files, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/c"}));
  EXPECT_EQ(target->points, (std::vector<Point>{{150, 120}, {160, 130}, {160, 130}}));

  // Text alone is no file: the target hears the drag and refuses it; leaving ends it.
  target->calls.clear();
  testing::DragScript text{
      .target = surface, .path = {{150, 120}}, .type = "text/plain", .data = "hello", .leave_instead_of_drop = true};
  done = false;
  std::thread second([&] {
    outcome = testing::XdndDragSource::run(server->display(), text);
    done = true;
  });
  finished = pump_until([&] { return done.load() && target->calls.size() == 2; });
  second.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(target->calls, (std::vector<std::string>{"enter", "leave"}));
  EXPECT_FALSE(target->entered.offers_files);
  EXPECT_EQ(outcome.status_flags, (std::vector<uint32_t>{2u}));

  ASSERT_TRUE(revoke_drag_drop(w).ok());
}

TEST_F(HostWinX11WindowTest, MonitorsFollowRandRAndTheDesktopsSettings) {
  auto initial = monitors();
  ASSERT_TRUE(initial.ok());
  ASSERT_EQ(initial->size(), 1u);
  EXPECT_EQ((*initial)[0].bounds, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ((*initial)[0].work_area, (Rect{0, 0, 1920, 1080}));
  EXPECT_TRUE((*initial)[0].primary);
  EXPECT_EQ(system_dpi(), 96u);

  record_suggested_rectangles();
  open_window();
  r->seen.clear();
  // Split the screen into two monitors, the right one primary.
  ASSERT_TRUE(testing::add_monitor(peer, "LEFT-1", 0, 0, 960, 1080, false));
  ASSERT_TRUE(testing::add_monitor(peer, "RIGHT-1", 960, 0, 960, 1080, true));
  const uint32_t work_area[] = {0, 30, 1920, 1050};
  set_root_property("_NET_WORKAREA", XCB_ATOM_CARDINAL, 32, 4, work_area);
  const char resources[] = "Xft.antialias:\t1\nXft.dpi:\t144\n";
  set_root_property("RESOURCE_MANAGER", XCB_ATOM_STRING, 8, sizeof resources - 1, resources);

  ASSERT_TRUE(pump_until([&] { return r->count(msg::setting_change) > 0; }));
  EXPECT_EQ(r->only(msg::setting_change)[0].wparam, msg::setting_work_area);
  auto list = monitors();
  ASSERT_TRUE(list.ok());
  std::vector<std::string> names;
  for (const Monitor& m : *list) names.push_back(m.name);
  ASSERT_NE(std::find(names.begin(), names.end(), "RIGHT-1"), names.end());
  auto right = monitor_from_point({1000, 500}, MonitorFallback::none);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->name, "RIGHT-1");
  EXPECT_TRUE(right->primary);
  EXPECT_EQ(right->bounds, (Rect{960, 0, 960, 1080}));
  EXPECT_EQ(right->work_area, (Rect{960, 30, 960, 1050}));
  EXPECT_EQ(right->dpi, 144u);
  EXPECT_EQ(primary_monitor()->name, "RIGHT-1");
  EXPECT_EQ(monitor_info(right->handle)->name, "RIGHT-1");
  EXPECT_EQ(system_dpi(), 144u);
  EXPECT_EQ(dpi_for_window(w), 144u);
  // The window heard the new scale with its size scaled as the suggestion.
  ASSERT_TRUE(pump_until([&] { return r->count(msg::dpi_changed) > 0; }));
  Message dpi = r->only(msg::dpi_changed)[0];
  EXPECT_EQ(msg::low_word(dpi.wparam), 144u);
  EXPECT_EQ(last_suggested, (Rect{100, 80, 480, 360}));

  // A new screen configuration (here: the only CRTC switched off) reaches every top-level
  // window.
  xcb_randr_get_screen_resources_current_reply_t* screen_resources =
      xcb_randr_get_screen_resources_current_reply(peer, xcb_randr_get_screen_resources_current(peer, root), nullptr);
  ASSERT_NE(screen_resources, nullptr);
  ASSERT_GT(xcb_randr_get_screen_resources_current_crtcs_length(screen_resources), 0);
  xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_current_crtcs(screen_resources)[0];
  free(xcb_randr_set_crtc_config_reply(
      peer,
      xcb_randr_set_crtc_config(peer, crtc, XCB_CURRENT_TIME, screen_resources->config_timestamp, 0, 0, XCB_NONE,
                                XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
      nullptr));
  free(screen_resources);
  ASSERT_TRUE(pump_until([&] { return r->count(msg::display_change) > 0; }));
}

}  // namespace
}  // namespace host::win

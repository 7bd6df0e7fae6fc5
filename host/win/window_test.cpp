#include "host/win/window.h"

#include <gtest/gtest.h>

#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/synthetic_input.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"

namespace host::win {
namespace {

using testing::Recorder;
using testing::recording_class;

class HostWinWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(use_window_system(WindowSystem::headless).ok());
    set_headless_monitors({Monitor{.handle = MonitorHandle{1},
                                   .name = "left",
                                   .bounds = {0, 0, 1920, 1080},
                                   .work_area = {0, 0, 1920, 1040},
                                   .primary = true},
                           Monitor{.handle = MonitorHandle{2},
                                   .name = "right",
                                   .bounds = {1920, 0, 1280, 1024},
                                   .work_area = {1920, 0, 1280, 1024}}});
  }
  void TearDown() override {
    for (WindowHandle w : windows) (void)destroy_window(w);
    set_headless_monitors({});
    while (peek_message()) {
    }
  }

  WindowHandle make(const std::shared_ptr<Recorder>& r, uint32_t window_style = 0, uint32_t extended = 0,
                    WindowHandle owner = {}) {
    auto made = create_window({.class_name = recording_class(r),
                               .title = "t",
                               .style = window_style,
                               .ex_style = extended,
                               .bounds = {100, 50, 800, 600},
                               .owner = owner});
    EXPECT_TRUE(made.ok());
    windows.push_back(*made);
    return *made;
  }

  std::vector<WindowHandle> windows;
};

TEST_F(HostWinWindowTest, CreationAndDestructionSendTheirMessagesInOrder) {
  auto r = std::make_shared<Recorder>();
  WindowHandle w = make(r, style::visible);
  std::vector<uint32_t> created = {msg::nc_create, msg::create, msg::size, msg::move, msg::show_window,
                                   msg::activate, msg::set_focus};
  EXPECT_EQ(r->messages(), created);
  EXPECT_EQ(msg::unpack_point(r->only(msg::size)[0].lparam), (Point{800, 600}));
  EXPECT_EQ(msg::unpack_point(r->only(msg::move)[0].lparam), (Point{100, 50}));
  EXPECT_TRUE(is_window_visible(w));
  EXPECT_EQ(active_window(), w);
  EXPECT_EQ(window_text(w), "t");

  r->seen.clear();
  ASSERT_TRUE(destroy_window(w).ok());
  std::vector<uint32_t> destroyed = {msg::activate, msg::kill_focus, msg::destroy, msg::nc_destroy};
  EXPECT_EQ(r->messages(), destroyed);
  EXPECT_FALSE(is_window(w));
  EXPECT_FALSE(active_window());
  EXPECT_FALSE(destroy_window(w).ok());
}

TEST_F(HostWinWindowTest, AProcedureCanRefuseTheWindowAndSeesItsCreateParameter) {
  auto r = std::make_shared<Recorder>();
  int token = 0;
  void* seen_param = nullptr;
  r->answer = [&](WindowHandle, uint32_t m, uint64_t, int64_t lp) -> std::optional<int64_t> {
    if (m != msg::nc_create) return std::nullopt;
    seen_param = reinterpret_cast<const CreateInfo*>(lp)->create_param;
    return 0;
  };
  auto made = create_window({.class_name = recording_class(r), .create_param = &token});
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().to_string(), "window creation refused");
  EXPECT_EQ(seen_param, &token);
  EXPECT_EQ(r->messages(), (std::vector<uint32_t>{msg::nc_create, msg::nc_destroy}));

  EXPECT_FALSE(create_window({.class_name = "NoSuchClass"}).ok());
  EXPECT_FALSE(register_class({"", default_window_proc}).ok());
  std::string name = recording_class(r);
  EXPECT_FALSE(register_class({name, default_window_proc}).ok());
}

TEST_F(HostWinWindowTest, CloseDestroysByDefaultAndOwnedWindowsGoFirst) {
  auto owner_log = std::make_shared<Recorder>();
  auto owned_log = std::make_shared<Recorder>();
  WindowHandle owner = make(owner_log);
  WindowHandle owned = make(owned_log, 0, 0, owner);
  EXPECT_EQ(window_owner(owned), owner);
  ASSERT_TRUE(set_timer(owned, 1, std::chrono::milliseconds(1)).ok());

  ASSERT_TRUE(send_message(owner, msg::close, 0, 0).ok());
  EXPECT_FALSE(is_window(owner));
  EXPECT_FALSE(is_window(owned));
  EXPECT_EQ(owned_log->count(msg::nc_destroy), 1u);
  EXPECT_EQ(owner_log->count(msg::nc_destroy), 1u);
  EXPECT_FALSE(wait_message(std::chrono::milliseconds(5)));  // the owned window's timer went with it
}

TEST_F(HostWinWindowTest, ActivationMovesBetweenWindowsAndNoActivateWindowsNeverTakeIt) {
  auto a_log = std::make_shared<Recorder>();
  auto b_log = std::make_shared<Recorder>();
  auto c_log = std::make_shared<Recorder>();
  WindowHandle a = make(a_log, style::visible);
  WindowHandle b = make(b_log, style::visible);
  EXPECT_EQ(active_window(), b);
  auto deactivation = a_log->only(msg::activate).back();
  EXPECT_EQ(deactivation.wparam, msg::inactive);
  EXPECT_EQ(deactivation.lparam, static_cast<int64_t>(b.value));

  WindowHandle c = make(c_log, 0, ex_style::no_activate);
  show_window(c, ShowCommand::show);
  EXPECT_TRUE(is_window_visible(c));
  EXPECT_EQ(active_window(), b);
  EXPECT_EQ(c_log->count(msg::activate), 0u);

  EXPECT_EQ(set_active_window(a), b);
  EXPECT_EQ(focus_window(), a);
  show_window(a, ShowCommand::hide);
  EXPECT_FALSE(active_window());
  EXPECT_FALSE(enable_window(b, false));
  EXPECT_FALSE(is_window_enabled(b));
  EXPECT_TRUE(window_style(b) & style::disabled);
}

TEST_F(HostWinWindowTest, MaximizeFillsTheWorkAreaAndRestoreGoesBack) {
  auto r = std::make_shared<Recorder>();
  WindowHandle w = make(r, style::visible | style::overlapped_window);
  ASSERT_TRUE(set_window_pos(w, ZOrder::unchanged, {2000, 10, 400, 300}, {.no_activate = true}).ok());
  EXPECT_EQ(monitor_from_window(w, MonitorFallback::none)->name, "right");

  r->seen.clear();
  show_window(w, ShowCommand::show_maximized);
  EXPECT_TRUE(is_zoomed(w));
  EXPECT_EQ(*window_rect(w), (Rect{1920, 0, 1280, 1024}));
  ASSERT_EQ(r->only(msg::size).size(), 1u);
  EXPECT_EQ(r->only(msg::size)[0].wparam, msg::size_maximized);
  EXPECT_EQ(window_placement(w)->state, ShowCommand::show_maximized);
  EXPECT_EQ(window_placement(w)->normal_bounds, (Rect{2000, 10, 400, 300}));

  show_window(w, ShowCommand::minimize);
  EXPECT_TRUE(is_iconic(w));
  EXPECT_TRUE(is_window_visible(w));
  EXPECT_EQ(r->only(msg::size).back().wparam, msg::size_minimized);
  show_window(w, ShowCommand::restore);  // back to maximized first
  EXPECT_TRUE(is_zoomed(w));
  show_window(w, ShowCommand::restore);
  EXPECT_FALSE(is_zoomed(w));
  EXPECT_EQ(*window_rect(w), (Rect{2000, 10, 400, 300}));
}

TEST_F(HostWinWindowTest, PlacementOfAHiddenWindowShowsItWhereItSays) {
  auto r = std::make_shared<Recorder>();
  WindowHandle w = make(r);
  auto placement = *window_placement(w);
  EXPECT_EQ(placement.state, ShowCommand::show_normal);
  placement.normal_bounds = {93, 46, 815, 608};
  placement.state = ShowCommand::show_no_activate;
  ASSERT_TRUE(set_window_placement(w, placement).ok());
  EXPECT_TRUE(is_window_visible(w));
  EXPECT_FALSE(active_window());
  EXPECT_EQ(*window_rect(w), (Rect{93, 46, 815, 608}));
  EXPECT_EQ(*client_rect(w), (Rect{0, 0, 815, 608}));
  EXPECT_EQ(*screen_to_client(w, {100, 50}), (Point{7, 4}));
  EXPECT_EQ(*client_to_screen(w, {7, 4}), (Point{100, 50}));
}

TEST_F(HostWinWindowTest, MovingAndSizingTellTheProcedureOnlyWhatChanged) {
  auto r = std::make_shared<Recorder>();
  WindowHandle w = make(r);
  r->seen.clear();
  ASSERT_TRUE(set_window_pos(w, ZOrder::unchanged, {0, 0, 1216, 939}, {.no_move = true, .no_activate = true}).ok());
  EXPECT_EQ(r->messages(), (std::vector<uint32_t>{msg::size}));
  EXPECT_EQ(*window_rect(w), (Rect{100, 50, 1216, 939}));
  r->seen.clear();
  ASSERT_TRUE(set_window_pos(w, ZOrder::topmost, {5, 6, 0, 0}, {.no_size = true, .no_activate = true}).ok());
  EXPECT_EQ(r->messages(), (std::vector<uint32_t>{msg::move}));
  EXPECT_TRUE(window_ex_style(w) & ex_style::topmost);

  EXPECT_EQ(set_window_ex_style(w, ex_style::tool_window | ex_style::layered), ex_style::topmost);
  EXPECT_EQ(window_ex_style(w), ex_style::tool_window | ex_style::layered);
  EXPECT_EQ(set_window_style(w, style::popup), 0u);
  EXPECT_EQ(window_style(w), style::popup);
  ASSERT_TRUE(set_window_text(w, "Einstellungen ✓").ok());
  EXPECT_EQ(window_text(w), "Einstellungen ✓");
  set_user_data(w, 0xfeed);
  EXPECT_EQ(user_data(w), 0xfeedu);
  EXPECT_FALSE(native_surface(w));  // headless
  EXPECT_EQ(dpi_for_window(w), 96u);
}

TEST_F(HostWinWindowTest, MonitorRules) {
  std::vector<Monitor> list = *monitors();
  EXPECT_EQ(pick_monitor_at(list, {1919, 5}, MonitorFallback::none)->name, "left");
  EXPECT_EQ(pick_monitor_at(list, {1920, 5}, MonitorFallback::none)->name, "right");
  EXPECT_FALSE(pick_monitor_at(list, {5000, 5}, MonitorFallback::none));
  EXPECT_EQ(pick_monitor_at(list, {5000, 5}, MonitorFallback::nearest)->name, "right");
  EXPECT_EQ(pick_monitor_at(list, {5000, 5}, MonitorFallback::primary)->name, "left");
  EXPECT_EQ(pick_monitor_for(list, {1800, 0, 400, 100}, MonitorFallback::none)->name, "right");
  EXPECT_EQ(primary_monitor()->name, "left");
  EXPECT_EQ(monitor_info(MonitorHandle{2})->bounds, (Rect{1920, 0, 1280, 1024}));
  EXPECT_FALSE(monitor_info(MonitorHandle{3}));
  set_headless_monitors({});
  EXPECT_TRUE(monitors()->empty());
  EXPECT_FALSE(primary_monitor());
}

}  // namespace
}  // namespace host::win

namespace host::win {
namespace {

TEST_F(HostWinWindowTest, WithoutAWindowManagerTheWindowFollowsThePointerWhileMovedOrSized) {
  auto r = std::make_shared<Recorder>();
  WindowHandle w = make(r, style::visible);
  ASSERT_TRUE(inject_mouse_button(w, MouseButton::left, true, {10, 10}).ok());
  ASSERT_TRUE(testing::pump_until([&] { return r->count(msg::left_button_down) == 1; }));
  ASSERT_TRUE(begin_move_resize(w, MoveResizeEdge::move).ok());
  EXPECT_EQ(r->count(msg::enter_size_move), 1u);
  ASSERT_TRUE(inject_mouse_move(w, {60, 40}).ok());
  ASSERT_TRUE(testing::pump_until([&] { return window_rect(w)->x == 150; }));
  EXPECT_EQ(*window_rect(w), (Rect{150, 80, 800, 600}));
  ASSERT_TRUE(inject_mouse_button(w, MouseButton::left, false, {10, 10}).ok());
  ASSERT_TRUE(testing::pump_until([&] { return r->count(msg::exit_size_move) == 1; }));
  EXPECT_EQ(r->count(msg::left_button_up), 0u);  // the move took the release

  // Sizing from the top-left corner keeps the bottom-right one where it is.
  ASSERT_TRUE(inject_mouse_button(w, MouseButton::left, true, {0, 0}).ok());
  ASSERT_TRUE(testing::pump_until([&] { return r->count(msg::left_button_down) == 2; }));
  ASSERT_TRUE(begin_move_resize(w, MoveResizeEdge::top_left).ok());
  ASSERT_TRUE(inject_mouse_move(w, {-20, 30}).ok());
  ASSERT_TRUE(testing::pump_until([&] { return window_rect(w)->x == 130; }));
  EXPECT_EQ(*window_rect(w), (Rect{130, 110, 820, 570}));
  ASSERT_TRUE(inject_mouse_button(w, MouseButton::left, false, {0, 0}).ok());
  ASSERT_TRUE(testing::pump_until([&] { return r->count(msg::exit_size_move) == 2; }));
  EXPECT_FALSE(begin_move_resize(WindowHandle{999999}, MoveResizeEdge::move).ok());
}

}  // namespace
}  // namespace host::win

#include "framework_windows/window.h"

#include <gtest/gtest.h>

#include <atomic>

#include <string>
#include <vector>

#include "framework_windows/drop_target.h"
#include "framework_windows/events.h"
#include "framework_windows/frame_thread.h"
#include "framework_windows/jump_tasks.h"
#include "framework_windows/platform.h"
#include "framework_windows/platform_window.h"
#include "framework_windows/testing/window_fixture.h"
#include "host/win/drop_target.h"
#include "host/win/input_method.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/styles.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"

namespace brix_windows {
namespace {

namespace win = host::win;
namespace msg = host::win::msg;

TEST_F(BrixWindowsWindowTest, EachRoleHasItsStyles) {
  struct Case {
    uint8_t role;
    bool resizable;
    bool minimizable;
    bool composition_disabled;
    bool transparent;
    bool focus;
    uint32_t style;
    uint32_t ex_style;
  };
  const Case cases[] = {
      {kNormalRole, true, true, false, false, true, 0x80000 | 0x50000 | 0x20000, 0x40000 | 0x200000},
      {kNormalRole, false, false, false, false, true, 0x80000, 0x40000 | 0x200000},
      {kNormalRole, false, false, false, false, false, 0x80000, 0x40000 | 0x200000},
      {kOverlayRole, true, true, false, false, true, 0, 0x88 | 0x200000},
      {kOverlayRole, false, false, false, true, false, 0, 0x8000000 | 0x80088 | 0x200000},
      {kDialogRole, true, false, false, false, true, 0x80000000 | 0x00C00000 | 0x80000 | 0x50000, 0x1 | 0x200000},
      {kNormalRole, true, true, true, false, true, 0x80000 | 0x50000 | 0x20000, 0x40000},
  };
  for (const Case& c : cases) {
    WindowOpenRequest r = request();
    r.role = c.role;
    r.resizable = c.resizable;
    r.minimizable = c.minimizable;
    r.transparent = c.transparent;
    r.focus = c.focus;
    WindowCreationInfo i = info();
    i.composition_disabled = c.composition_disabled;
    auto made = create_window(brix::AnyWindowHandle{}, r, std::move(i));
    ASSERT_TRUE(made.ok());
    win::WindowHandle hwnd = (*made)->state()->hwnd;
    EXPECT_EQ(win::window_style(hwnd) & ~win::style::visible, c.style) << int(c.role);
    EXPECT_EQ(win::window_ex_style(hwnd), c.ex_style) << int(c.role);
    windows.push_back(std::move(made).take());
  }
}

TEST_F(BrixWindowsWindowTest, PopupsAreRefused) {
  for (uint8_t role : {kPopupRole, kPopupMenuRole}) {
    WindowOpenRequest r = request();
    r.role = role;
    auto made = create_window(brix::AnyWindowHandle{}, r, info());
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().to_string(), "popups are not supported on this platform");
  }
}

TEST_F(BrixWindowsWindowTest, TitleBarOptionsGiveTheTitleAndWhoDrawsTheBar) {
  WindowsWindow& bare = open(request());
  EXPECT_EQ(win::window_text(bare.state()->hwnd), "");
  EXPECT_TRUE(bare.state()->hide_title_bar);

  WindowOpenRequest titled = request();
  titled.titlebar = TitleBarOptions{.title = "Settings", .app_drawn = false};
  WindowsWindow& w = open(titled);
  EXPECT_EQ(win::window_text(w.state()->hwnd), "Settings");
  EXPECT_FALSE(w.state()->hide_title_bar);
  EXPECT_EQ(win::get_prop(w.state()->hwnd, kNonRudeProperty), 1u);
  ASSERT_NE(win::drop_target(w.state()->hwnd), nullptr);
}

TEST_F(BrixWindowsWindowTest, BoundsOffTheDisplayAreReplacedByItsDefaultBounds) {
  WindowsWindow& kept = open(request());
  EXPECT_EQ(*win::window_rect(kept.state()->hwnd), (win::Rect{100, 50, 800, 600}));
  EXPECT_EQ(kept.display(), brix::DisplayId{1});

  // Centre on the right display while the left one is asked for.
  WindowOpenRequest elsewhere = request();
  elsewhere.display_id = brix::DisplayId{1};
  elsewhere.bounds = logical(2000, 100, 400, 300);
  WindowsWindow& moved = open(elsewhere);
  EXPECT_EQ(*win::window_rect(moved.state()->hwnd), (win::Rect{192, 0, 1536, 1080}));

  // The default size shrinks to a smaller display.
  WindowOpenRequest right = request();
  right.display_id = brix::DisplayId{2};
  right.bounds = logical(0, 0, 10, 10);
  WindowsWindow& on_right = open(right);
  EXPECT_EQ(*win::window_rect(on_right.state()->hwnd), (win::Rect{1920, 0, 1280, 1024}));
}

TEST_F(BrixWindowsWindowTest, TheBorderGoesAroundTheClientAreaItsOddPixelRightAndBottom) {
  EXPECT_EQ(normal_position({100, 50, 800, 600}, {15, 8}), (win::Rect{93, 46, 815, 608}));
  EXPECT_EQ(normal_position({0, 0, 10, 10}, {0, 0}), (win::Rect{0, 0, 10, 10}));
}

TEST_F(BrixWindowsWindowTest, AHiddenWindowIsShownByItsFirstActivation) {
  WindowsWindow& w = open(request(false));
  win::WindowHandle hwnd = w.state()->hwnd;
  EXPECT_FALSE(win::is_window_visible(hwnd));
  EXPECT_EQ(w.state()->pending_show, PendingShow::Normal);
  w.zoom();  // only remembered while hidden
  EXPECT_EQ(w.state()->pending_show, PendingShow::Maximize);
  w.activate();
  pump();
  EXPECT_TRUE(win::is_window_visible(hwnd));
  EXPECT_TRUE(win::is_zoomed(hwnd));
  EXPECT_EQ(win::active_window(), hwnd);
  EXPECT_EQ(w.state()->pending_show, PendingShow::None);
  EXPECT_EQ(w.window_bounds().state, brix::WindowState::Maximized);
  EXPECT_EQ(w.window_bounds().bounds, logical(100, 50, 800, 600));

  WindowOpenRequest quiet = request();
  quiet.focus = false;
  WindowsWindow& background = open(quiet);
  EXPECT_TRUE(win::is_window_visible(background.state()->hwnd));
  EXPECT_EQ(win::active_window(), hwnd);
}

TEST_F(BrixWindowsWindowTest, ADialogDisablesTheActiveWindowUntilItIsDestroyed) {
  WindowsWindow& main = open(request());
  win::WindowHandle owner = main.state()->hwnd;
  ASSERT_EQ(win::active_window(), owner);
  WindowOpenRequest dialog = request();
  dialog.role = kDialogRole;
  WindowsWindow& d = open(dialog);
  EXPECT_FALSE(win::is_window_enabled(owner));
  EXPECT_EQ(d.state()->modal_owner, owner);
  ASSERT_TRUE(win::destroy_window(d.state()->hwnd).ok());
  EXPECT_TRUE(win::is_window_enabled(owner));
  EXPECT_TRUE(d.state()->destroyed);
}

TEST_F(BrixWindowsWindowTest, CloseAsksTheFrameworkFirst) {
  WindowsWindow& w = open(request());
  win::WindowHandle hwnd = w.state()->hwnd;
  bool allow = false;
  int closes = 0;
  w.state()->callbacks.should_close.set([&] { return allow; });
  w.on_close([&] { ++closes; });
  EXPECT_EQ(send(w, msg::close), 0);
  EXPECT_TRUE(win::is_window(hwnd));
  allow = true;
  send(w, msg::close);
  EXPECT_FALSE(win::is_window(hwnd));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(w.state()->handle_record->closed);
  EXPECT_EQ(win::drop_target(hwnd), nullptr);
  // Dropping the window makes no call on the destroyed native window.
  windows.clear();
  pump();
}

TEST_F(BrixWindowsWindowTest, DroppingTheWindowObjectHidesThenDestroysTheWindow) {
  WindowsWindow& w = open(request());
  win::WindowHandle hwnd = w.state()->hwnd;
  std::weak_ptr<NativeWindowState> weak = w.state();
  std::shared_ptr<WindowHandleRecord> record = w.state()->handle_record;
  windows.clear();
  EXPECT_TRUE(record->closed);
  EXPECT_TRUE(win::is_window(hwnd));
  EXPECT_FALSE(win::is_window_visible(hwnd));
  pump();
  EXPECT_FALSE(win::is_window(hwnd));
  EXPECT_TRUE(weak.expired());
  // A message for a window without state gets the default processing.
  EXPECT_EQ(window_procedure(hwnd, msg::move, 0, msg::pack_point(5, 5)), 0);
}

TEST_F(BrixWindowsWindowTest, SizesAreAtLeastOnePixelAndMinimisingParksTheFrameRequest) {
  WindowsWindow& w = open(request());
  std::vector<brix::Size<brix::Pixels>> sizes;
  int frames = 0;
  w.on_resize([&](brix::Size<brix::Pixels> size, float) { sizes.push_back(size); });
  w.on_request_frame([&](const brix::FrameRequest&) { ++frames; });
  renderer->sizes.clear();
  send(w, msg::size, msg::size_restored, msg::pack_point(0, 0));
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], (brix::Size<brix::Pixels>{brix::Pixels(1), brix::Pixels(1)}));
  EXPECT_EQ(renderer->sizes, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));

  send(w, msg::size, msg::size_minimized, 0);
  EXPECT_FALSE(handle_paint(w.state(), false));
  EXPECT_EQ(frames, 0);
  send(w, msg::size, msg::size_restored, msg::pack_point(640, 480));
  EXPECT_EQ(renderer->sizes.size(), 1u);  // not resized by the restoring size
  EXPECT_TRUE(handle_paint(w.state(), false));
  EXPECT_EQ(frames, 1);
}

TEST_F(BrixWindowsWindowTest, APaintDuringADrawIsDeferredAndAForcedOneStaysOwed) {
  WindowsWindow& w = open(request());
  std::vector<bool> forced;
  w.state()->callbacks.request_frame.set([&](RequestFrameOptions o) { forced.push_back(o.force_render); });
  w.state()->frame_request_handle->redraw_requested = false;
  w.state()->frame_thread->drawing = true;
  EXPECT_EQ(send(w, kForceDraw, platform->validation_number()), 0);
  EXPECT_TRUE(forced.empty());
  EXPECT_TRUE(w.state()->frame_request_handle->redraw_requested);
  EXPECT_TRUE(w.state()->force_redraw);
  w.state()->frame_thread->drawing = false;

  send(w, msg::paint);
  send(w, msg::paint);
  EXPECT_EQ(forced, (std::vector<bool>{true, false}));
  EXPECT_EQ(renderer->present_cleared, 1);
  EXPECT_FALSE(w.state()->frame_thread->drawing);

  // A private message with a wrong number is not acted on.
  send(w, kForceDraw, platform->validation_number() + 1);
  EXPECT_EQ(forced.size(), 2u);
}

TEST_F(BrixWindowsWindowTest, AMoveOntoAnotherMonitorChangesTheDisplayLater) {
  WindowsWindow& w = open(request());
  int moves = 0, display_changes = 0;
  w.on_moved([&] { ++moves; });
  w.on_display_change([&] { ++display_changes; });
  ASSERT_TRUE(
      win::set_window_pos(w.state()->hwnd, win::ZOrder::unchanged, {200, 50, 800, 600}, {.no_size = true}).ok());
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(w.display(), brix::DisplayId{1});
  ASSERT_TRUE(
      win::set_window_pos(w.state()->hwnd, win::ZOrder::unchanged, {2000, 50, 800, 600}, {.no_size = true}).ok());
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(w.display(), brix::DisplayId{2});
  EXPECT_EQ(display_changes, 0);
  pump();
  EXPECT_EQ(display_changes, 1);
  EXPECT_EQ(w.state()->bounds.origin, (brix::Point<brix::Pixels>{brix::Pixels(2000), brix::Pixels(50)}));
}

TEST_F(BrixWindowsWindowTest, ANewDpiScalesTheWindowToTheSuggestedRectangle) {
  WindowsWindow& w = open(request());
  std::vector<std::pair<brix::Size<brix::Pixels>, float>> resizes;
  w.on_resize([&](brix::Size<brix::Pixels> size, float scale) { resizes.emplace_back(size, scale); });
  win::set_headless_dpi(192);
  pump();
  EXPECT_EQ(w.state()->scale_factor, 2.0f);
  EXPECT_EQ(renderer->tiles.clears, 1);
  EXPECT_EQ(*win::window_rect(w.state()->hwnd), (win::Rect{100, 50, 1600, 1200}));
  ASSERT_FALSE(resizes.empty());
  EXPECT_EQ(resizes.back().first, (brix::Size<brix::Pixels>{brix::Pixels(800), brix::Pixels(600)}));
  EXPECT_EQ(resizes.back().second, 2.0f);
}

TEST_F(BrixWindowsWindowTest, AMaximisedWindowFillsTheWorkAreaOnADpiChange) {
  WindowsWindow& w = open(request());
  win::show_window(w.state()->hwnd, win::ShowCommand::show_maximized);
  std::vector<brix::Size<brix::Pixels>> sizes;
  w.on_resize([&](brix::Size<brix::Pixels> size, float) { sizes.push_back(size); });
  win::Rect suggested{0, 0, 10, 10};
  send(w, msg::dpi_changed, (uint64_t{144} << 16) | 144, reinterpret_cast<int64_t>(&suggested));
  EXPECT_EQ(*win::window_rect(w.state()->hwnd), (win::Rect{0, 0, 1920, 1040}));
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), (brix::Size<brix::Pixels>{brix::Pixels(1280), brix::Pixels(1040 / 1.5f)}));
}

TEST_F(BrixWindowsWindowTest, TheMinimumContentSizeBoundsTheTrackSize) {
  WindowOpenRequest r = request();
  r.min_size = brix::Size<brix::Pixels>{brix::Pixels(300.7f), brix::Pixels(200)};
  WindowsWindow& w = open(r);
  w.state()->scale_factor = 1.5f;
  msg::MinMaxInfo info{};
  EXPECT_EQ(send(w, msg::get_min_max_info, 0, reinterpret_cast<int64_t>(&info)), 0);
  EXPECT_EQ(info.min_track_size, (win::Point{451, 300}));
}

TEST_F(BrixWindowsWindowTest, ActivationReportsLaterAndResetsTheModifiers) {
  WindowsWindow& w = open(request());
  std::vector<bool> active;
  std::vector<brix::PlatformInputEvent> inputs;
  w.state()->callbacks.active_status_change.set([&](bool a) { active.push_back(a); });
  w.on_input([&](brix::PlatformInputEvent e) -> std::optional<brix::DispatchEventResult> {
    inputs.push_back(std::move(e));
    return brix::DispatchEventResult{true, false};
  });
  pump();
  active.clear();
  send(w, msg::activate, msg::inactive);
  send(w, msg::activate, msg::active);
  EXPECT_TRUE(active.empty());
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<brix::ModifiersChangedEvent>(inputs[0]));
  pump();
  EXPECT_EQ(active, (std::vector<bool>{false, true}));
  EXPECT_EQ(send(w, msg::mouse_activate), 1);

  // A window that loses the focus as it is destroyed reports nothing more: there are no bounds
  // left to read.
  active.clear();
  send(w, msg::activate, msg::inactive);
  ASSERT_TRUE(win::destroy_window(w.state()->hwnd).ok());
  pump();
  EXPECT_TRUE(active.empty());
}

TEST_F(BrixWindowsWindowTest, VisibilityIsReportedOnlyOnceItIsWatchedAndOnlyWhenItChanges) {
  WindowsWindow& w = open(request());
  std::vector<bool> hidden;
  send(w, msg::size, msg::size_restored, msg::pack_point(10, 10));
  pump();
  w.state()->last_hidden = false;
  w.state()->callbacks.visibility_change.set([&](bool h) { hidden.push_back(h); });
  send(w, kDrawableChanged, platform->validation_number());
  pump();
  EXPECT_TRUE(hidden.empty());
  win::show_window(w.state()->hwnd, win::ShowCommand::minimize);
  pump();
  EXPECT_EQ(hidden, (std::vector<bool>{true}));
}

TEST_F(BrixWindowsWindowTest, TheFrameworkSteersTheWindowThroughItsOperations) {
  WindowsWindow& w = open(request());
  win::WindowHandle hwnd = w.state()->hwnd;
  win::Rect before = *win::window_rect(hwnd);

  // The new content size at scale 1.5 plus a 16 x 39 border; the place stays.
  w.state()->scale_factor = 1.5f;
  w.state()->border_size = {16, 39};
  w.resize({brix::Pixels(800), brix::Pixels(600)});
  EXPECT_EQ(*win::window_rect(hwnd), before);  // later, from a task
  pump();
  EXPECT_EQ(*win::window_rect(hwnd), (win::Rect{before.x, before.y, 1216, 939}));

  // The caret at (10.5, 20.25), 16 high, puts the input method at its left edge, halfway down.
  w.update_ime_position(logical(10.5f, 20.25f, 2, 16));
  EXPECT_EQ(win::ime_candidate_position(hwnd), (win::Point{15, 42}));
  w.state()->scale_factor = 1;
  w.state()->border_size = {};

  w.set_title("Kivora \u2013 wallpapers");
  EXPECT_EQ(win::window_text(hwnd), "Kivora \u2013 wallpapers");

  win::show_window(hwnd, win::ShowCommand::show_maximized);
  EXPECT_TRUE(w.is_maximized());
  w.toggle_fullscreen();
  pump();
  EXPECT_TRUE(w.is_fullscreen());
  EXPECT_FALSE(w.is_maximized());  // while fullscreen, whatever it was before
  EXPECT_EQ(w.window_bounds().state, brix::WindowState::Fullscreen);
  w.toggle_fullscreen();
  pump();
  EXPECT_FALSE(w.is_fullscreen());
  EXPECT_TRUE(w.is_maximized());

  std::vector<bool> hidden;
  w.on_visibility_change([&](bool h) { hidden.push_back(h); });
  EXPECT_FALSE(w.is_hidden());
  w.minimize();
  EXPECT_TRUE(w.is_hidden());
  pump();
  EXPECT_EQ(hidden, std::vector<bool>{true});

  // Asking for attention while active, or ringing the bell, changes nothing here.
  w.request_attention();
  w.play_system_bell();
  pump();
  EXPECT_TRUE(win::is_window(hwnd));
}

TEST_F(BrixWindowsWindowTest, TheMousePositionIsInTheClientAreaAndOnTheScreenOnceDestroyed) {
  WindowsWindow& w = open(request());
  w.state()->scale_factor = 2;
  win::Point at = win::cursor_position();
  win::Point client = *win::screen_to_client(w.state()->hwnd, at);
  EXPECT_EQ(w.mouse_position(),
            (brix::Point<brix::Pixels>{brix::Pixels(client.x / 2.0f), brix::Pixels(client.y / 2.0f)}));
  ASSERT_TRUE(win::destroy_window(w.state()->hwnd).ok());
  EXPECT_EQ(w.mouse_position(), (brix::Point<brix::Pixels>{brix::Pixels(at.x / 2.0f), brix::Pixels(at.y / 2.0f)}));
}

TEST_F(BrixWindowsWindowTest, TheModalLoopTimerKeepsDrawing) {
  WindowsWindow& w = open(request());
  int frames = 0, drained = 0;
  w.on_request_frame([&](const brix::FrameRequest&) { ++frames; });
  w.state()->run_main_thread_tasks = [&] { ++drained; };
  send(w, msg::enter_size_move);
  pump();
  frames = 0;
  // Main-thread tasks may be drained by another wake-up first: wait for the timer's frame too.
  EXPECT_TRUE(win::testing::pump_until([&] { return drained > 0 && frames > 0; }));
  send(w, msg::exit_size_move);
  EXPECT_FALSE(win::kill_timer(w.state()->hwnd, kModalLoopTimer));
  EXPECT_EQ(send(w, msg::timer, 7), 0);  // another timer is not ours: default processing
}

TEST_F(BrixWindowsWindowTest, OnlyAChangeBetweenCursorAndNoneIsShownAtOnce) {
  WindowsWindow& w = open(request());
  uint64_t number = platform->validation_number();
  w.state()->current_cursor = win::load_cursor(win::CursorShape::arrow);
  send(w, kCursorStyleChanged, number, static_cast<int64_t>(win::load_cursor(win::CursorShape::ibeam).value));
  EXPECT_EQ(w.state()->current_cursor, win::load_cursor(win::CursorShape::ibeam));
  send(w, kCursorStyleChanged, number, 0);
  EXPECT_FALSE(w.state()->current_cursor.has_value());
  send(w, kCursorStyleChanged, number + 1, 5);
  EXPECT_FALSE(w.state()->current_cursor.has_value());
}

// What a window's input callback heard of file drops.
std::vector<std::string> drop_log(const std::vector<brix::PlatformInputEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    const auto& drop = std::get<brix::FileDropEvent>(e);
    std::string line = std::to_string(static_cast<int>(drop.phase)) + " " + std::to_string(drop.position.x.value) +
                       "," + std::to_string(drop.position.y.value);
    for (const std::string& p : drop.paths) line += " " + p;
    out.push_back(line);
  }
  return out;
}

TEST_F(BrixWindowsWindowTest, TheDropTargetTurnsADragIntoFileDropEvents) {
  WindowsWindow& w = open(request());
  w.state()->scale_factor = 2.0f;
  std::vector<brix::PlatformInputEvent> events;
  auto target = win::drop_target(w.state()->hwnd);
  ASSERT_NE(target, nullptr);

  // Without an input callback the drag is accepted and nothing is sent.
  win::DragData files{.offers_files = true, .files = {"/a", "/b", "/c"}};
  EXPECT_EQ(target->drag_enter(files, {400, 250}), win::DropEffect::copy);

  w.on_input([&](brix::PlatformInputEvent e) -> std::optional<brix::DispatchEventResult> {
    events.push_back(std::move(e));
    return std::nullopt;
  });
  EXPECT_EQ(target->drag_enter(files, {400, 250}), win::DropEffect::copy);
  EXPECT_EQ(target->drag_over({402, 252}), win::DropEffect::copy);
  EXPECT_EQ(target->drop(files, {402, 252}), win::DropEffect::copy);
  EXPECT_EQ(drop_log(events), (std::vector<std::string>{"0 150.000000,100.000000 /a /b /c", "1 151.000000,101.000000",
                                                        "2 151.000000,101.000000"}));

  // Text alone: refused at the entry, moves still answered, leaving reported.
  events.clear();
  win::DragData text{};
  EXPECT_EQ(target->drag_enter(text, {400, 250}), win::DropEffect::none);
  EXPECT_EQ(target->drag_over({400, 250}), win::DropEffect::copy);
  target->drag_leave();
  EXPECT_EQ(drop_log(events), (std::vector<std::string>{"1 150.000000,100.000000", "3 0.000000,0.000000"}));

  // A file list that could not be read sends no entry.
  events.clear();
  win::DragData broken{.offers_files = true, .files_error = "gone"};
  EXPECT_EQ(target->drag_enter(broken, {400, 250}), win::DropEffect::copy);
  EXPECT_TRUE(events.empty());
}

// A window's first tree and the actions asked of it.
struct A11yHandlers final : host::a11y::ActivationHandler, host::a11y::ActionHandler {
  std::optional<host::a11y::TreeUpdate> initial;
  std::vector<host::a11y::ActionRequest> done;
  std::optional<host::a11y::TreeUpdate> request_initial_tree() override { return initial; }
  void do_action(const host::a11y::ActionRequest& request) override { done.push_back(request); }
};

struct ForwardActions final : host::a11y::ActionHandler {
  A11yHandlers* to;
  explicit ForwardActions(A11yHandlers* h) : to(h) {}
  void do_action(const host::a11y::ActionRequest& request) override { to->do_action(request); }
};

host::a11y::TreeUpdate a11y_tree(std::string name) {
  host::a11y::Node root{host::a11y::Role::window, std::move(name), host::a11y::Rect{0, 0, 800, 600}, {2}, {}};
  host::a11y::Node button{
      host::a11y::Role::button, "Save", host::a11y::Rect{10, 10, 90, 40}, {}, {host::a11y::Action::click}};
  return host::a11y::TreeUpdate{{{1, root}, {2, button}}, host::a11y::NodeId{1}, 2};
}

TEST_F(BrixWindowsWindowTest, AssistiveToolsGetTheTreeOnceTheyAskAndHearOfFocusChanges) {
  WindowsWindow& w = open(request());
  auto handlers = std::make_shared<A11yHandlers>();
  w.update_accessibility(a11y_tree("dropped"));  // before set-up: dropped without error
  EXPECT_EQ(send(w, msg::get_object, 0, msg::object_id_root), 0) << "no adapter: the default answer";

  auto deactivations = std::make_shared<std::atomic<int>>(0);
  w.set_up_accessibility(handlers, std::make_unique<ForwardActions>(handlers.get()),
                         [deactivations] { ++*deactivations; });
  std::shared_ptr<host::a11y::ToolCallbacks> callbacks = (*w.state()->accessibility.borrow_mut())->callbacks();

  EXPECT_EQ(send(w, msg::get_object, 0, msg::object_id_root), 0) << "no tool reached the window yet";
  EXPECT_FALSE(callbacks->activate()) << "no tree yet";
  EXPECT_EQ(send(w, msg::get_object, 0, msg::object_id_root), 0);
  handlers->initial = a11y_tree("Kivora");
  // The bridge's thread activates the window as a tool's question reaches it.
  EXPECT_TRUE(callbacks->activate());
  EXPECT_EQ(send(w, msg::get_object), 0) << "another object than the root";
  EXPECT_EQ(send(w, msg::get_object, 0, msg::object_id_root), 1);
  auto adapter = w.state()->accessibility.borrow_mut();
  ASSERT_TRUE(*adapter);
  std::optional<host::a11y::TreeView> view = (*adapter)->handle_root_request();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->nodes->at(1).name, "Kivora");
  EXPECT_TRUE(callbacks->do_action({host::a11y::Action::click, 2}));
  std::vector<host::a11y::Event> raised;
  (*adapter)->set_event_sink([&](const host::a11y::Event& event) { raised.push_back(event); });
  { auto released = std::move(adapter); }
  EXPECT_EQ(handlers->done, (std::vector<host::a11y::ActionRequest>{{host::a11y::Action::click, 2}}));

  // A renamed root is announced once the update is applied, outside the adapter's borrow.
  w.update_accessibility(a11y_tree("Kivora settings"));
  EXPECT_EQ(raised, (std::vector<host::a11y::Event>{{host::a11y::Event::Kind::node_changed, 1}}));
  raised.clear();
  send(w, msg::activate, msg::inactive);
  send(w, msg::activate, msg::active);
  EXPECT_EQ(raised, (std::vector<host::a11y::Event>{{host::a11y::Event::Kind::focus_changed, 2}}));

  // While the adapter is borrowed, an activation skips it rather than stop the program.
  raised.clear();
  send(w, msg::activate, msg::inactive);
  {
    auto held = w.state()->accessibility.borrow_mut();
    send(w, msg::activate, msg::active);
  }
  EXPECT_TRUE(raised.empty());
  pump();

  // The tools went away: the window hears of it and its tree is no longer published.
  callbacks->deactivate();
  EXPECT_EQ(deactivations->load(), 1);
  EXPECT_EQ(send(w, msg::get_object, 0, msg::object_id_root), 0);
}

TEST(JumpTasksTest, ActionItemsBecomeTasks) {
  EXPECT_EQ(dock_menu_to_jump_tasks(brix::MenuItem::Action{"New Window", nullptr})->description, "Opens a new window");
  EXPECT_EQ(dock_menu_to_jump_tasks(brix::MenuItem::Action{"new window", nullptr})->description, "new window");
  base::Result<JumpTask> task = dock_menu_to_jump_tasks(brix::MenuItem::Action{"Refresh now", nullptr});
  ASSERT_TRUE(task.ok());
  EXPECT_EQ(task->title, "Refresh now");
  EXPECT_EQ(task->description, "Refresh now");
  base::Result<JumpTask> separator = dock_menu_to_jump_tasks(brix::MenuItem::Separator{});
  ASSERT_FALSE(separator.ok());
  EXPECT_EQ(separator.error().to_string(), "Only `MenuItem::Action` is supported for dock menu on Linux.");
}

TEST_F(BrixWindowsWindowTest, ARendererThatDoesNotComposeOrDescribeItsDeviceIsReported) {
  WindowsWindow& window = open(request());
  base::Result<void> composition = window.composition_enabled();
  ASSERT_FALSE(composition.ok());
  EXPECT_EQ(composition.error().to_string(), "DirectComposition is disabled");
  EXPECT_FALSE(window.gpu_description().has_value());
}

// Prompts that answer their last button at once, noting the window they were shown over.
struct AnsweringPrompts final : DialogBackend {
  std::vector<win::WindowHandle> owners;
  PathsAnswer open_file_dialog(const brix::OpenDialogOptions&, win::WindowHandle, const DialogCancellation&) override {
    return base::Error("no file dialogs here");
  }
  PathAnswer save_file_dialog(const std::string&, const std::optional<std::string>&, win::WindowHandle,
                              const DialogCancellation&) override {
    return base::Error("no file dialogs here");
  }
  PromptAnswerIndex show_prompt_dialog(const brix::PromptRequest& request, win::WindowHandle owner,
                                       const DialogCancellation&) override {
    owners.push_back(owner);
    return std::optional<size_t>(request.answers.size() - 1);
  }
};

TEST_F(BrixWindowsWindowTest, APromptShowsOverItsWindowWhichHasNoInsets) {
  WindowsWindow& window = open(request());
  auto prompts = std::make_shared<AnsweringPrompts>();
  window.state()->dialogs = prompts;
  EXPECT_EQ(window.insets(), (std::pair<brix::Edges<brix::Pixels>, brix::Edges<brix::Pixels>>{}));
  using Kind = brix::PromptAnswer::Kind;
  brix::OneshotReceiver<size_t> answer = window.prompt(
      {brix::PromptSeverity::Info, "Saved", "In your pictures.", {{Kind::Ok, "OK"}, {Kind::Custom, "Show"}}});
  std::optional<std::optional<size_t>> got;
  ASSERT_TRUE(win::testing::pump_until([&] {
    brix::Poll<std::optional<size_t>> polled = answer.poll(brix::Waker::noop());
    if (polled) got = *polled;
    return got.has_value();
  }));
  EXPECT_EQ(*got, 1u);
  EXPECT_EQ(prompts->owners, std::vector<win::WindowHandle>{window.state()->hwnd});
}

TEST(SystemAppearanceTest, ALightTextColourMeansADarkTheme) {
  EXPECT_EQ(appearance_from_foreground(255, 255, 255), SystemAppearance::Dark);
  EXPECT_EQ(appearance_from_foreground(0, 0, 0), SystemAppearance::Light);
  // 5 * 150 + 2 * 100 + 74 = 1024 is not above the line.
  EXPECT_EQ(appearance_from_foreground(100, 150, 74), SystemAppearance::Light);
  EXPECT_EQ(appearance_from_foreground(100, 150, 75), SystemAppearance::Dark);
}

}  // namespace
}  // namespace brix_windows

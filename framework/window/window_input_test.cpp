/*
 * Drives a window through its platform callbacks and checks both what its listeners hear and what
 * state it keeps. InputFixture opens a Board, which renders Pads, and the pads write the events
 * over them into the fixture's log. A test sends events, moves the test clock by hand to let
 * timers fire, and compares the log. The App's borrow must be released before an event goes in,
 * since input sent under a held borrow is put off until the App is free; one test does this on
 * purpose.
 */
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/log_level.h"
#include "framework/elements/active_drag.h"
#include "framework/platform/test_platform_window.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/test_app.h"
#include "framework/window/reentrant_window.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework/window/window_input_handler.h"

namespace brix {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// The table is indexed by the variant's position, so its names must follow the order of
// MouseEvent's alternatives.
std::string kind_name(const MouseEvent& event) {
  static constexpr const char* kNames[] = {"down", "up",        "move",     "exit",       "wheel",  "pinch",
                                           "drop", "longpress", "pressure", "touch-drag", "gesture"};
  return kNames[event.index()];
}

// A pad of the board: its hitbox, and what its listener does besides logging.
struct Pad {
  // Tests fill pads by position, for example {"pad", box, kHitboxNormal, false, false, true} for a
  // pad that claims long presses, so the order of these fields matters.
  std::string name;
  Bounds<Pixels> bounds;
  uint8_t behavior = kHitboxNormal;
  // Stops propagation in the capture phase, which also keeps the bubble phase from running.
  bool stops_in_capture = false;
  // Prevents the default of a touch's press report (claims it for dragging) or of a long press.
  bool claims_drag = false;
  bool claims_long_press = false;
};

Bounds<Pixels> pad_box(float x, float y, float w, float h) { return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}}; }

// One element that lays its pads out where they say, each with a hitbox and a listener that
// logs the events it hears while the pointer is over it: "<pad> <kind>" in the bubble phase,
// "<pad> <kind> capture" in the capture phase.
struct Pads {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::vector<Hitbox>;
  std::vector<Pad> pads;
  // Not owned: it points at the fixture's log, which the listeners write to after painting is
  // done.
  Log* log;
  // What else the board registers while it paints, such as a text field's input handler.
  const std::function<void(Window&, App&)>* also_paint = nullptr;

  std::optional<ElementId> id() const { return std::nullopt; }
  // The element fills the window and has no children; the pads are placed by their own bounds and
  // take no part in layout.
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&) {
    Style style;
    style.size = {Length::fraction(1), Length::fraction(1)};
    return {window.request_layout(style, {}), {}};
  }
  // Hitboxes go in pad order, so a later pad lies over an earlier one, and paint can match them to
  // pads by index.
  std::vector<Hitbox> prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&,
                               ElementWindow& window, App&) {
    std::vector<Hitbox> hitboxes;
    for (const Pad& pad : pads) hitboxes.push_back(window.insert_hitbox(pad.bounds, pad.behavior));
    return hitboxes;
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::vector<Hitbox>& hitboxes,
             ElementWindow& window, App& app) {
    if (also_paint && *also_paint) (*also_paint)(static_cast<Window&>(window), app);
    for (size_t i = 0; i < pads.size(); ++i) {
      // The pad and the hitbox id are captured by value because the listener runs long after paint
      // has returned.
      window.on_mouse_event([pad = pads[i], hitbox = hitboxes[i].id.value, log = log](
                                const MouseEvent& event, DispatchPhase phase, ElementWindow& window, App& app) {
        // Mouse listeners are called wherever the pointer is, so each pad filters by its own
        // hitbox. After the pointer has left, the hit test is empty and nothing is logged.
        if (!window.hit_test_contains(hitbox)) return;
        bool capture = phase == DispatchPhase::Capture;
        log->push_back(pad.name + " " + kind_name(event) + (capture ? " capture" : ""));
        if (capture && pad.stops_in_capture) app.stop_propagation();
        // A touch reports its press as a touch drag in phase Began, before it is known whether it
        // will be a tap, a scroll or a drag.
        bool press_report = std::holds_alternative<TouchDragEvent>(event) &&
                            std::get<TouchDragEvent>(event).phase == GesturePhase::Began;
        bool long_press = std::holds_alternative<LongPressEvent>(event) && std::get<LongPressEvent>(event).phase == 0;
        // The claim is made in the bubble phase alone, so a pad that stops the event in capture
        // does not claim it.
        if (!capture && ((pad.claims_drag && press_report) || (pad.claims_long_press && long_press))) {
          window.prevent_default();
        }
      });
    }
  }
};

// Rendering copies the pads into a fresh element, so the board can be drawn again with the same
// ones.
struct Board {
  std::vector<Pad> pads;
  Log* log;
  const std::function<void(Window&, App&)>* also_paint;
  Pads render(Window&, Context<Board>&) { return Pads{pads, log, also_paint}; }
};

// A window showing a board of pads, driven through the platform window's input callback.
struct InputFixture {
  testing::TestApp test;
  AnyWindowHandle handle;
  std::shared_ptr<TestWindowState> native;
  Log log;
  std::function<void(Window&, App&)> also_paint;

  explicit InputFixture(std::vector<Pad> pads = {{"pad", pad_box(10, 10, 100, 100)}}) {
    {
      // The inner scope ends this borrow before the native callbacks below, which need the App
      // themselves.
      AppMut app = test.borrow();
      base::Result<AnyWindowHandle> opened = app->open_window<Board>({}, [&](Window&, App& app) {
        return app.new_entity<Board>([&](Context<Board>&) { return Board{std::move(pads), &log, &also_paint}; });
      });
      EXPECT_TRUE(opened);
      handle = *opened;
    }
    // The window just opened is the last in the platform's list.
    native = test.platform->windows().back();
    native->on_hover_status_change.call(true);
    // Hitboxes and listeners exist only once a frame has been painted, so one is drawn before a
    // test sends input.
    in_window([](Window& window, App& app) { window.draw(app).clear(app.element_arena()); });
  }

  // A timer still waiting in the test dispatcher when the App goes would keep its task alive.
  ~InputFixture() { wait(2s); }

  template <class F>
  void in_window(F&& f) {
    // The App stays borrowed while `f` runs, so `f` should call the window directly and not go
    // through input(), which would find the App busy.
    AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) { f(window, app); }));
  }
  // The outer dereference unwraps the callback's own result. What is left is the window's answer,
  // which is nullopt when the window is gone.
  std::optional<DispatchEventResult> input(PlatformInputEvent event) {
    return *native->on_input.call(std::move(event));
  }
  void touch(uint64_t id, GesturePhase phase, float x, float y) {
    input(TouchEvent{id, phase, {Pixels(x), Pixels(y)}});
  }
  // Advancing the clock makes timers due, and running until parked lets their tasks finish, so
  // their effects are in the log on return.
  void wait(Duration span) {
    test.platform->dispatcher()->advance_clock(span);
    test.run_until_parked();
  }
  // One frame: the next-frame callbacks run and the window draws.
  void frame() { native->on_request_frame.call(FrameRequest{}); }
  // Leaves the log empty, so the next check sees just what came after this one.
  Log take_log() { return std::exchange(log, {}); }
};

Point<Pixels> pointer_at(float x, float y) { return {Pixels(x), Pixels(y)}; }

// Odd positions, releases without a press and touches that never began must still get an answer,
// and a listener may hear an event at most once in each phase.
TEST(WindowInputTest, BadInputNeitherCrashesNorReachesAListenerTwice) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<PlatformInputEvent> events;
    Log heard;
  };
  const std::vector<Case> cases = {
      {"a move to NaN hits nothing", {MouseMoveEvent{pointer_at(kNan, 50), std::nullopt, {}}}, {}},
      {"a press at NaN hits nothing",
       {MouseDownEvent{MouseButton::Left, pointer_at(kNan, kNan), {}, 1},
        MouseUpEvent{MouseButton::Left, pointer_at(kNan, kNan), {}, 1}},
       {}},
      {"far away positions hit nothing",
       {MouseMoveEvent{pointer_at(1e30f, 1e30f), std::nullopt, {}},
        MouseDownEvent{MouseButton::Left, pointer_at(-1e30f, 50), {}, 1},
        ScrollWheelEvent{pointer_at(50, -1e30f), ScrollPixels{1e30f, -1e30f}, {}, TouchPhase::Moved}},
       {}},
      {"a release without its press is heard once",
       {MouseUpEvent{MouseButton::Left, pointer_at(50, 50), {}, 1}},
       {"pad up capture", "pad up"}},
      {"a key release without its press", {KeyUpEvent{Keystroke{"a", {}, "a"}}}, {}},
      {"a touch that never began",
       {TouchEvent{7, GesturePhase::Changed, pointer_at(50, 50)},
        TouchEvent{7, GesturePhase::Ended, pointer_at(50, 50)}},
       {}},
      {"a touch at NaN taps nothing",
       {TouchEvent{1, GesturePhase::Began, pointer_at(kNan, kNan)},
        TouchEvent{1, GesturePhase::Ended, pointer_at(kNan, kNan)}},
       {}},
      {"a touch flung to infinity",
       {TouchEvent{1, GesturePhase::Began, pointer_at(50, 50)},
        TouchEvent{1, GesturePhase::Changed, pointer_at(std::numeric_limits<float>::infinity(), 50)},
        TouchEvent{1, GesturePhase::Ended, pointer_at(-std::numeric_limits<float>::infinity(), 50)}},
       {"pad touch-drag capture", "pad touch-drag"}},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case keeps a touch or timer of one case from reaching the next.
    InputFixture f;
    for (const PlatformInputEvent& event : c.events) {
      std::optional<DispatchEventResult> answer = f.input(event);
      EXPECT_TRUE(answer.has_value()) << c.name;
    }
    // The wait and the frame give a pending long press or leftover scrolling the chance to show up
    // before the log is compared.
    f.wait(2s);
    f.frame();
    EXPECT_EQ(f.log, c.heard) << c.name;
  }
}

TEST(WindowInputTest, InputForAClosedWindowIsLoggedAndDispatchedNowhere) {
  // The level is lowered so that the messages checked at the end are not filtered out.
  base::testing::ScopedLogLevel level(base::log::Level::Trace);
  InputFixture f;
  // The native side of a window being destroyed may still report input after the App let the
  // window go: a second platform window's callbacks for the same window stand for it.
  auto closing = std::make_shared<TestWindowState>();
  // This window shares the id of the fixture's window but has callbacks of its own, so they can
  // still be called once the App has let that window go.
  TestPlatformWindow closing_window(closing);
  ReentrantWindow::install(closing_window, AsyncWindowContext(f.handle.id, f.test.borrow()->async_handle()));
  f.in_window([](Window& window, App&) { window.remove(); });
  // Discards what was logged during setup and removal, so that the count below covers the two
  // events alone.
  testing::LogCapture::installed().take();
  // A closed window answers nullopt, unlike a busy App, which answers with a default result.
  EXPECT_EQ(*closing->on_input.call(MouseDownEvent{MouseButton::Left, pointer_at(50, 50), {}, 1}), std::nullopt);
  EXPECT_EQ(*closing->on_input.call(KeyDownEvent{Keystroke{"a", {}, "a"}}), std::nullopt);
  f.test.run_until_parked();
  EXPECT_TRUE(f.log.empty());
  size_t not_found = 0;
  for (const auto& line : testing::LogCapture::installed().take()) {
    if (line.message.find("dispatching input for window") != std::string::npos &&
        line.message.find("window not found") != std::string::npos) {
      ++not_found;
    }
  }
  // One message for the press and one for the key.
  EXPECT_EQ(not_found, 2u);
}

TEST(WindowInputTest, AWindowClosedWhileTheAppIsBusyLeavesOnceItIsFree) {
  InputFixture f;
  {
    // With the App borrowed, the close request cannot be carried out at once. It runs after the
    // scope ends and the queue is worked off.
    AppMut busy = f.test.borrow();
    f.native->on_close.call();
  }
  f.test.run_until_parked();
  AppMut app = f.test.borrow();
  // The update fails because the window has been removed.
  EXPECT_FALSE(app->update_window(f.handle.id, [](AnyView, Window&, App&) {}));
}

// The events build on each other: an expectation that a value is unchanged relies on what an
// earlier event recorded.
TEST(WindowInputTest, TheEntryRecordsThePointerModifiersAndModalityAsEachKindSays) {
  InputFixture f;
  Modifiers shift{.shift = true};
  f.in_window([&](Window& window, App& app) {
    window.dispatch_input(MouseMoveEvent{pointer_at(20, 30), std::nullopt, shift}, app);
    EXPECT_EQ(window.mouse_position(), pointer_at(20, 30));
    EXPECT_EQ(window.modifiers(), shift);
    window.dispatch_input(MousePressureEvent{0.5f, 1, pointer_at(90, 90), {}}, app);
    EXPECT_EQ(window.mouse_position(), pointer_at(20, 30)) << "pressure changes neither the pointer";
    EXPECT_EQ(window.modifiers(), shift) << "nor the modifiers";
    // The exit carries (0, 0) to show that its position is not taken over.
    window.dispatch_input(MouseExitEvent{pointer_at(0, 0), std::nullopt, {}}, app);
    EXPECT_TRUE(window.pointer_left());
    EXPECT_EQ(window.mouse_position(), pointer_at(20, 30)) << "leaving keeps the last position";
    // The start is (35, 35) and the current position (40, 40), so the two phases can be told
    // apart.
    window.dispatch_input(LongPressEvent{pointer_at(40, 40), 0, pointer_at(35, 35)}, app);
    EXPECT_FALSE(window.pointer_left());
    EXPECT_EQ(window.mouse_position(), pointer_at(35, 35)) << "a long press that begins is where it started";
    window.dispatch_input(LongPressEvent{pointer_at(40, 40), 1, pointer_at(35, 35)}, app);
    EXPECT_EQ(window.mouse_position(), pointer_at(40, 40));
    window.dispatch_input(ModifiersChangedEvent{{.control = true}, true}, app);
    EXPECT_TRUE(window.modifiers().control);
    EXPECT_TRUE(window.capslock());
    window.dispatch_input(TouchEvent{1, GesturePhase::Began, pointer_at(50, 50)}, app);
    EXPECT_EQ(window.input_modality(), InputModality::Touch);
  });
}

// A modifier counts as a keystroke when it is released with nothing else in between. A key pressed
// meanwhile, or a second modifier joining, cancels that.
TEST(WindowInputTest, AModifierPressedAndReleasedAloneIsAKeystrokeOfItsOwn) {
  const Modifiers none;
  const Modifiers shift{.shift = true};
  const Modifiers control{.control = true};
  const Modifiers both{.control = true, .shift = true};
  struct Case {
    const char* name;
    std::vector<PlatformInputEvent> events;
    Log observed;
  };
  const std::vector<Case> cases = {
      {"shift alone", {ModifiersChangedEvent{shift}, ModifiersChangedEvent{none}}, {"shift"}},
      {"shift with a key between",
       {ModifiersChangedEvent{shift}, KeyDownEvent{Keystroke{"a", shift, "A"}}, ModifiersChangedEvent{none}},
       {"a"}},
      {"control, then shift too, both released",
       {ModifiersChangedEvent{control}, ModifiersChangedEvent{both}, ModifiersChangedEvent{control},
        ModifiersChangedEvent{none}},
       {}},
      {"a release without a press", {ModifiersChangedEvent{none}}, {}},
  };
  for (const Case& c : cases) {
    InputFixture f;
    Log observed;
    // The subscription is held in a local so that the observer stays registered while the events
    // are sent.
    Subscription subscription = f.test.borrow()->observe_keystrokes(
        [&observed](const KeystrokeEvent& e, Window&, App&) { observed.push_back(e.keystroke.key); });
    for (const PlatformInputEvent& event : c.events) f.input(event);
    EXPECT_EQ(observed, c.observed) << c.name;
  }
}

TEST(WindowInputTest, TheSafeAreaIsWhatNoInsetCovers) {
  // The arguments run clockwise from the top.
  auto px = [](float top, float right, float bottom, float left) {
    return Edges<Pixels>{Pixels(top), Pixels(right), Pixels(bottom), Pixels(left)};
  };
  struct Case {
    const char* name;
    std::pair<Edges<Pixels>, Edges<Pixels>> insets;
    Bounds<Pixels> safe;
  };
  // The second case starts from 800 by 600 and takes 20 off the top, 8 off the right, 30 off the
  // bottom and 5 off the left, which leaves 787 by 550 at (5, 20).
  for (const Case& c : std::vector<Case>{
           {"no insets", {}, pad_box(0, 0, 800, 600)},
           {"the larger of each edge", {px(10, 0, 30, 5), px(20, 8, 0, 0)}, pad_box(5, 20, 787, 550)},
           {"insets beyond the window", {px(700, 900, 0, 1000), {}}, pad_box(800, 600, 0, 0)},
       }) {
    InputFixture f;
    // The insets are read from the platform window at each call, so changing them after the first
    // frame needs no redraw.
    f.native->insets = c.insets;
    f.in_window([&](Window& window, App&) { EXPECT_EQ(window.safe_area_bounds(), c.safe) << c.name; });
  }
}

TEST(WindowInputTest, AfterThePointerLeftNothingIsHitUntilItMoves) {
  InputFixture f;
  f.input(MouseMoveEvent{pointer_at(50, 50), std::nullopt, {}});
  f.input(MouseExitEvent{pointer_at(50, 50), std::nullopt, {}});
  f.in_window([](Window& window, App&) { EXPECT_TRUE(window.mouse_hit_test().ids.empty()); });
  // The exit adds no line: the pointer counts as gone before listeners are called, so the pad's
  // hit test fails even though the exit lies inside its box.
  EXPECT_EQ(f.take_log(), (Log{"pad move capture", "pad move"}));
  f.input(MouseMoveEvent{pointer_at(51, 50), std::nullopt, {}});
  EXPECT_EQ(f.take_log(), (Log{"pad move capture", "pad move"}));
}

TEST(WindowInputTest, CaptureRunsInPaintOrderBubbleInReverseAndACaptureStopEndsBoth) {
  // Both pads cover the same box and a normal hitbox does not hide the one beneath, so the order
  // of the log shows the order of the listeners.
  InputFixture f({{"under", pad_box(0, 0, 100, 100)}, {"over", pad_box(0, 0, 100, 100)}});
  f.input(MouseDownEvent{MouseButton::Left, pointer_at(50, 50), {}, 1});
  EXPECT_EQ(f.take_log(), (Log{"under down capture", "over down capture", "over down", "under down"}));

  // The first pad painted stops the event in capture, so neither the other pad nor the bubble
  // phase hears it.
  InputFixture stopped({{"under", pad_box(0, 0, 100, 100), kHitboxNormal, true}, {"over", pad_box(0, 0, 100, 100)}});
  EXPECT_EQ(stopped.input(MouseDownEvent{MouseButton::Left, pointer_at(50, 50), {}, 1}),
            (DispatchEventResult{.propagate = false}));
  EXPECT_EQ(stopped.take_log(), (Log{"under down capture"}));
}

TEST(WindowInputTest, FileDragsBecomePointerEventsAroundAnExternalPathsDrag) {
  InputFixture f;
  f.input(FileDropEvent{FileDropPhase::Entered, pointer_at(50, 50), {"/tmp/a.png"}});
  EXPECT_EQ(f.take_log(), (Log{"pad move capture", "pad move"}));
  f.in_window([](Window&, App& app) {
    ASSERT_TRUE(app.active_drag());
    EXPECT_EQ(active_drag(app)->view.entity_type().name(), "brix::interactive::ExternalPaths");
  });
  // The submit carries no paths; the drag made on entry already holds them.
  f.input(FileDropEvent{FileDropPhase::Submit, pointer_at(60, 60), {}});
  EXPECT_EQ(f.take_log(), (Log{"pad up capture", "pad up"}));
  f.in_window([](Window& window, App& app) {
    EXPECT_FALSE(app.active_drag()) << "the release ends the drag";
    EXPECT_EQ(window.mouse_position(), pointer_at(60, 60));
  });

  f.input(FileDropEvent{FileDropPhase::Entered, pointer_at(50, 50), {"/tmp/a.png"}});
  f.input(MouseMoveEvent{pointer_at(70, 70), std::nullopt, {}});
  f.take_log();
  // The exit's position is the default, (0, 0). It must not be recorded, and the pad still hears
  // the event because the pointer stays at (70, 70), inside its box.
  f.input(FileDropEvent{FileDropPhase::Exited, {}, {}});
  f.in_window([](Window& window, App& app) {
    EXPECT_FALSE(app.active_drag());
    EXPECT_EQ(window.mouse_position(), pointer_at(70, 70)) << "leaving keeps the pointer where it was";
    EXPECT_TRUE(window.full_redraw());
  });
  EXPECT_EQ(f.take_log(), (Log{"pad drop capture", "pad drop"})) << "listeners still hear the drag leave";
}

TEST(WindowInputTest, ADragsCursorStyleWinsOverTheHoveredElements) {
  InputFixture f;
  f.in_window([](Window&, App& app) {
    // The dragged value plays no part here; the cursor style in the last field is what the check
    // looks for.
    app.active_drag() =
        AnyBox::make<ActiveDrag>(ActiveDrag{AnyView(AnyEntity(app.new_entity<testing::TestView>(
                                                [](Context<testing::TestView>&) { return testing::TestView{}; }))),
                                            AnyBox::make<int>(1),
                                            {},
                                            CursorStyle{5}});
  });
  f.input(MouseMoveEvent{pointer_at(50, 50), MouseButton::Left, {}});
  ASSERT_FALSE(f.test.platform->cursor_styles().empty());
  EXPECT_EQ(f.test.platform->cursor_styles().back(), CursorStyle{5});
}

TEST(WindowInputTest, AQuickTapReportsThePressThenADownAndAnUp) {
  InputFixture f;
  // The touch ends after 100ms, well before a long press at 500ms. The press report comes at once,
  // while the down and up are sent when the touch ends.
  f.touch(1, GesturePhase::Began, 50, 50);
  f.wait(100ms);
  f.touch(1, GesturePhase::Ended, 50, 50);
  EXPECT_EQ(f.take_log(), (Log{"pad touch-drag capture", "pad touch-drag", "pad down capture", "pad down",
                               "pad up capture", "pad up"}));
  f.in_window([](Window& window, App&) { EXPECT_EQ(window.mouse_position(), pointer_at(50, 50)); });
}

TEST(WindowInputTest, ATouchHeldStillLongPressesAndAClaimedOneMovesAsTheLongPress) {
  // The last flag is claims_long_press.
  InputFixture f({{"pad", pad_box(10, 10, 100, 100), kHitboxNormal, false, false, true}});
  f.touch(1, GesturePhase::Began, 50, 50);
  f.take_log();
  // 499ms and then 1ms pin the threshold: nothing at 499, the long press at 500.
  f.wait(499ms);
  EXPECT_TRUE(f.log.empty());
  f.wait(1ms);
  EXPECT_EQ(f.take_log(), (Log{"pad longpress capture", "pad longpress"}));
  f.in_window([](Window& window, App&) {
    EXPECT_EQ(window.gesture_state().mode, GestureMode::LongPressDrag);
    EXPECT_EQ(window.mouse_position(), pointer_at(50, 50));
  });
  // Once claimed, the long press follows the finger, so a move is heard as another long press at
  // the new position and not as a scroll.
  f.touch(1, GesturePhase::Changed, 70, 90);
  EXPECT_EQ(f.take_log(), (Log{"pad longpress capture", "pad longpress"}));
  f.in_window([](Window& window, App&) { EXPECT_EQ(window.mouse_position(), pointer_at(70, 90)); });

  // Without a claim, the end of the touch adds nothing, so the log stops at the press report and
  // the long press.
  InputFixture g;
  g.touch(1, GesturePhase::Began, 50, 50);
  g.wait(500ms);
  g.touch(1, GesturePhase::Ended, 50, 50);
  EXPECT_EQ(g.take_log(), (Log{"pad touch-drag capture", "pad touch-drag", "pad longpress capture", "pad longpress"}))
      << "no tap after a long press";

  InputFixture moved;
  moved.touch(1, GesturePhase::Began, 50, 50);
  // A move of 20 pixels cancels the timer; the following second is twice the time a long press
  // needs.
  moved.touch(1, GesturePhase::Changed, 50, 70);
  moved.take_log();
  moved.wait(1s);
  EXPECT_TRUE(moved.log.empty()) << "a touch that moved too far never long-presses";
}

TEST(WindowInputTest, ASecondTouchCancelsTheFirstTouchsTimer) {
  InputFixture f;
  f.touch(1, GesturePhase::Began, 50, 50);
  f.wait(300ms);
  f.touch(2, GesturePhase::Began, 60, 60);
  f.take_log();
  // 600ms have now passed since the first touch but 300ms since the second, so a timer left over
  // from the first would already have fired. Another 200ms brings the second touch to its own
  // 500ms.
  f.wait(300ms);
  EXPECT_TRUE(f.log.empty()) << "the first touch cannot fire";
  f.wait(200ms);
  EXPECT_EQ(f.take_log(), (Log{"pad longpress capture", "pad longpress"}));
  f.in_window([](Window& window, App&) { EXPECT_EQ(window.mouse_position(), pointer_at(60, 60)); });
}

TEST(WindowInputTest, AClaimedPressTurnsMovesIntoTouchDragsInsteadOfScrolling) {
  for (bool claims : {false, true}) {
    InputFixture f({{"pad", pad_box(0, 0, 200, 200), kHitboxNormal, false, claims}});
    SCOPED_TRACE(claims ? "claimed" : "not claimed");
    f.touch(1, GesturePhase::Began, 50, 50);
    f.wait(10ms);
    // The first move, 30 pixels, takes the touch out of its press. Its events are dropped, and the
    // next move shows how the touch is then reported.
    f.touch(1, GesturePhase::Changed, 50, 80);
    f.take_log();
    f.wait(10ms);
    f.touch(1, GesturePhase::Changed, 50, 90);
    EXPECT_EQ(f.take_log(),
              claims ? (Log{"pad touch-drag capture", "pad touch-drag"}) : (Log{"pad wheel capture", "pad wheel"}));
  }
}

TEST(WindowInputTest, AFlickScrollsOnByDecreasingStepsOneAFrameAndEnds) {
  InputFixture f({{"pad", pad_box(0, 0, 400, 400)}});
  std::vector<std::pair<float, TouchPhase>> steps;
  f.in_window([&](Window& window, App&) {
    // A second listener records the scroll steps, since the pads log names without amounts.
    // Counting the bubble phase alone keeps each step from appearing twice.
    window.on_mouse_event([&](const MouseEvent& event, DispatchPhase phase, ElementWindow&, App&) {
      const auto* wheel = std::get_if<ScrollWheelEvent>(&event);
      if (wheel && phase == DispatchPhase::Bubble)
        steps.emplace_back(std::get<ScrollPixels>(wheel->delta).y, wheel->touch_phase);
    });
  });
  f.touch(1, GesturePhase::Began, 50, 50);
  // Moving 20 pixels every 10ms up to the end leaves enough speed for scrolling to go on after the
  // finger lifts.
  for (int i = 1; i <= 4; ++i) {
    f.wait(10ms);
    f.touch(1, GesturePhase::Changed, 50, 50 + 20.0f * i);
  }
  f.touch(1, GesturePhase::Ended, 50, 130);
  f.in_window([](Window& window, App&) { ASSERT_TRUE(window.gesture_state().momentum); });
  // Drops the steps the finger itself caused, so that those left come from momentum.
  steps.clear();
  // The limit of 1000 frames makes a flick that does not end fail the test instead of hanging it.
  for (int frames = 0; frames < 1000 && (steps.empty() || steps.back().second != TouchPhase::Ended); ++frames) {
    // The clock has to move between frames, because the scroll distance depends on the time
    // passed.
    f.wait(16ms);
    f.in_window([&](Window& window, App&) { EXPECT_TRUE(window.has_next_frame_callbacks()); });
    f.frame();
  }
  ASSERT_GT(steps.size(), 10u);
  EXPECT_EQ(steps.back().second, TouchPhase::Ended);
  // The first step has no predecessor to compare with, and the last one carries Ended, so both are
  // left out of the loop.
  for (size_t i = 1; i + 1 < steps.size(); ++i) {
    EXPECT_EQ(steps[i].second, TouchPhase::Moved);
    EXPECT_GT(steps[i].first, 0) << i;
    EXPECT_LE(steps[i].first, steps[i - 1].first) << "steps shrink: " << i;
  }
  // With momentum over, no further frame is asked for, so an idle window does not keep drawing.
  f.in_window([](Window& window, App&) {
    EXPECT_FALSE(window.gesture_state().momentum);
    EXPECT_FALSE(window.has_next_frame_callbacks());
  });
}

// A field that keeps what is typed into it.
struct TypedField final : InputHandler {
  // Points to the test's own string, which must outlive the field; typed text is appended and the
  // range ignored.
  std::string* text;
  explicit TypedField(std::string* t) : text(t) {}
  std::optional<TextSelection> selected_text_range(bool, Window&, App&) override { return std::nullopt; }
  std::optional<TextRange> marked_text_range(Window&, App&) override { return std::nullopt; }
  void replace_text_in_range(std::optional<TextRange>, std::string_view typed, Window&, App&) override {
    *text += typed;
  }
  void replace_and_mark_text_in_range(std::optional<TextRange>, std::string_view, std::optional<TextRange>, Window&,
                                      App&) override {}
  std::optional<Bounds<Pixels>> bounds_for_range(TextRange, Window&, App&) override { return std::nullopt; }
  bool accepts_text_input(Window&, App&) override { return true; }
};

TEST(WindowInputTest, AKeyTypedWhileTheAppIsBusyKeepsItsText) {
  InputFixture f;
  std::string typed;
  FocusHandle field(f.test.borrow()->focus_handles());
  // The handler is registered during paint, so it goes through also_paint and is handed over anew
  // with each frame painted.
  f.also_paint = [&](Window& window, App& app) {
    window.handle_input(field, std::make_unique<WindowInputHandler>(AsyncWindowContext(window.id(), app.async_handle()),
                                                                    std::make_shared<TypedField>(&typed)));
  };
  // Focus comes before the draw, because the handler painted for the focused field is the one
  // passed to the platform window.
  f.in_window([&](Window& window, App& app) {
    window.focus(field, app);
    window.draw(app).clear(app.element_arena());
  });
  ASSERT_NE(f.native->input_handler, nullptr) << "the focused field's handler reached the platform window";
  {
    // While this borrow is held the keys cannot be dispatched, so they are queued and answered
    // with a default result.
    AppMut busy = f.test.borrow();
    EXPECT_EQ(f.input(KeyDownEvent{Keystroke{"a", {}, "a"}}), DispatchEventResult{})
        << "the platform is told not to type it";
    EXPECT_EQ(f.input(KeyDownEvent{Keystroke{"b", {}, "b"}}), DispatchEventResult{});
  }
  // The queued keys run in the order they came, and their characters reach the field through its
  // input handler, giving "ab" and not "ba".
  f.test.run_until_parked();
  EXPECT_EQ(typed, "ab");
}

}  // namespace
}  // namespace brix

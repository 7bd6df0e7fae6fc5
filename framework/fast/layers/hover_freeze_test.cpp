/*
 * Checks the hover freeze at two levels. Tables of cases first drive `mode_after` and `is_active`
 * directly, with a clock set by hand. The later tests run a real test window, where a scroller's
 * rows append each hover call they hear to a vector. Those tests draw once and rest the pointer on
 * the first row, then scroll, draw if something asked for it and advance the clock, comparing what
 * was heard at each step.
 */
#include "framework/fast/layers/hover_freeze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/fast/hover_reads.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using namespace std::chrono_literals;

// A NaN equals nothing, not even itself. `mode_after` therefore takes it for movement, as `!(x ==
// 0)` holds, and `is_active` takes it for a pointer that moved.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr HoverFreezeMode kTimed = HoverFreezeMode::Timed;
constexpr HoverFreezeMode kStarted = HoverFreezeMode::GestureStarted;
constexpr HoverFreezeMode kUntilMoved = HoverFreezeMode::UntilPointerMoves;

TEST(HoverFreezeTest, TheModeFollowsTheScrollsDeltaAndPhase) {
  struct Case {
    const char* name;
    ScrollDelta delta;
    TouchPhase phase;
    // Matters only for events that neither start nor end a gesture: ScrollPixels{0, -4} in phase
    // Moved gives Timed after Timed, but UntilPointerMoves after GestureStarted.
    HoverFreezeMode previous;
    HoverFreezeMode expected;
  };
  for (const Case& c : std::vector<Case>{
           {"a wheel notch", ScrollLines{0, -3}, TouchPhase::Moved, kTimed, kTimed},
           {"a sideways wheel notch", ScrollLines{2, 0}, TouchPhase::Moved, kTimed, kTimed},
           {"a gesture that starts moving", ScrollPixels{0, -4}, TouchPhase::Started, kTimed, kUntilMoved},
           {"a gesture that starts still", ScrollPixels{0, 0}, TouchPhase::Started, kTimed, kStarted},
           {"its first move", ScrollPixels{0, -4}, TouchPhase::Moved, kStarted, kUntilMoved},
           {"a still move of a gesture", ScrollPixels{0, 0}, TouchPhase::Moved, kUntilMoved, kTimed},
           {"a gesture that ends", ScrollPixels{0, -4}, TouchPhase::Ended, kUntilMoved, kTimed},
           {"a cancelled gesture", ScrollPixels{0, 0}, TouchPhase::Cancelled, kUntilMoved, kTimed},
           {"a sideways start", ScrollPixels{3, 0}, TouchPhase::Started, kTimed, kUntilMoved},
           {"a sideways move after a timed freeze", ScrollPixels{3, 0}, TouchPhase::Moved, kTimed, kTimed},
           {"a sideways move in a gesture", ScrollPixels{3, 0}, TouchPhase::Moved, kUntilMoved, kUntilMoved},
           {"a sideways end", ScrollPixels{3, 0}, TouchPhase::Ended, kUntilMoved, kTimed},
           {"a NaN share moves", ScrollPixels{kNaN, 0}, TouchPhase::Moved, kStarted, kUntilMoved},
       }) {
    // Position and modifiers stay at their defaults, as `mode_after` reads only the delta and the
    // phase.
    EXPECT_EQ(hover_freeze::mode_after(ScrollWheelEvent{{}, c.delta, {}, c.phase}, c.previous), c.expected) << c.name;
  }
}

TEST(HoverFreezeTest, AFreezeHoldsForItsTimeWhileThePointerRests) {
  Instant now{10, 0};
  HoverFreezeState state;
  // The clock reads `now` by reference, so assigning `now` is enough to move time.
  hover_freeze::enable(state, [&] { return now; });
  Point<Pixels> rest{Pixels(10), Pixels(20)};
  // With `started` empty the answer is no, whatever the pointer or the clock says.
  EXPECT_FALSE(hover_freeze::is_active(state, rest)) << "no scroll yet";
  struct Case {
    const char* name;
    HoverFreezeMode mode;
    Instant at;
    Point<Pixels> pointer;
    bool active;
  };
  // Each case's age is its time less 10 s. The hold time itself is already too late: 99'999'999 ns
  // holds, 100'000'000 ns does not. A clock gone back gives a saturated age of zero, so that
  // freeze still holds.
  for (const Case& c : std::vector<Case>{
           {"50 ms after", kTimed, {10, 50'000'000}, rest, true},
           {"just before the end", kTimed, {10, 99'999'999}, rest, true},
           {"100 ms after", kTimed, {10, 100'000'000}, rest, false},
           {"a second after", kTimed, {11, 0}, rest, false},
           {"a clock gone back", kTimed, {9, 0}, rest, true},
           {"a gesture starting times out too", kStarted, {10, 100'000'000}, rest, false},
           {"waiting for the pointer outlasts the time", kUntilMoved, {12, 0}, rest, true},
           {"a pointer moved by a fraction", kTimed, {10, 0}, {Pixels(10.25f), Pixels(20)}, false},
           {"a pointer moved while waiting for it", kUntilMoved, {10, 0}, {Pixels(10), Pixels(21)}, false},
           {"a NaN pointer never rests", kUntilMoved, {10, 0}, {Pixels(kNaN), Pixels(20)}, false},
       }) {
    // Set afresh for each case, so that no case depends on the one before it.
    state.started = Instant{10, 0};
    state.pointer = rest;
    state.mode = c.mode;
    now = c.at;
    EXPECT_EQ(hover_freeze::is_active(state, c.pointer), c.active) << c.name;
  }
}

// Four 50-pixel rows in a 100-pixel scroller, each telling its hover listener's calls.
struct RowsView {
  // One inner list per row, its calls in order; the outer size also sets how many rows there are.
  // The listeners keep this pointer, so it must stay valid for as long as they can be called.
  std::vector<std::vector<bool>>* heard = nullptr;
  // The rows before it are not built.
  size_t first = 0;

  Div render(Window&, Context<RowsView>&) {
    Div rows = div().id("rows");
    rows.style().size = {Length::pixels(100), Length::pixels(100)};
    rows.style().overflow.y = Overflow::Scroll;
    for (size_t i = first; i < heard->size(); ++i) {
      // The id comes from the row's own number, not its place among the built rows, so row 1 keeps
      // its identity when `first` skips row 0. The listener captures the pointer and the number by
      // value because it outlives this call.
      Div row =
          div().id(ElementId::named_integer("row", i)).on_hover([heard = heard, i](bool hovered, ElementWindow&, App&) {
            (*heard)[i].push_back(hovered);
          });
      row.style().size = {Length::pixels(100), Length::pixels(50)};
      rows.children().emplace_back(std::move(row));
    }
    return rows;
  }
};

// Inside the first 50-pixel row. A freeze compares positions exactly, so the scrolls must leave
// the pointer at this very point.
const Point<Pixels> kRest{Pixels(10), Pixels(10)};

struct ScrolledRows {
  testing::TestApp test;
  std::vector<std::vector<bool>> heard = std::vector<std::vector<bool>>(4);
  WindowId id;
  // Filled when the window builds its root view; kept so that a test can change the view later.
  std::optional<Entity<RowsView>> view;

  ScrolledRows() {
    AppMut app = test.borrow();
    base::Result<AnyWindowHandle> opened = app->open_window<RowsView>({}, [&](Window&, App& app) {
      view = app.new_entity<RowsView>([&](Context<RowsView>&) { return RowsView{&heard}; });
      return *view;
    });
    if (!opened) base::fatal(opened.error().to_string());
    id = opened->id;
  }
  // Each step an update of its own, so that the App runs what it deferred when it ends.
  template <class F>
  void in_window(F f) {
    AppMut app = test.borrow();
    if (!app->update_window(id, [&](AnyView, Window& window, App& app) { f(window, app); })) {
      base::fatal("the window is gone");
    }
  }
  void rest_on_the_first_row() {
    in_window([](Window& window, App& app) {
      window.paint_state().viewport_size = {Pixels(200), Pixels(200)};
      // The draw comes before the move: a pointer move is tested against the hitboxes of the
      // rendered frame, and the rows have none until they are drawn.
      window.draw(app).clear(app.element_arena());
      window.dispatch_input(MouseMoveEvent{kRest, std::nullopt, {}}, app);
    });
  }
  void scroll_a_row(TouchPhase phase) {
    in_window([&](Window& window, App& app) {
      // 50 pixels is one row's height, so the next row takes the place under the pointer. The
      // phase picks the freeze: Started waits for the pointer, while Moved after a timed mode
      // stays timed.
      window.dispatch_input(ScrollWheelEvent{kRest, ScrollPixels{0, -50}, {}, phase}, app);
    });
  }
  void draw_if_dirty() {
    in_window([](Window& window, App& app) {
      // Draws only on request, so a missing request for a frame shows up as a failed expectation.
      if (window.invalidator()->is_dirty()) window.draw(app).clear(app.element_arena());
    });
  }
  void advance(Duration by) {
    // The clock moves first, then the timers that came due get to run.
    test.platform->dispatcher()->advance_clock(by);
    test.run_until_parked();
  }
  // What painting would hear of the row under the pointer now, and what an event listener.
  std::pair<bool, bool> row_under_pointer_hovered() {
    std::pair<bool, bool> answers;
    in_window([&](Window& window, App&) {
      const std::vector<Hitbox>& hitboxes = window.rendered_frame().hitboxes;
      // Searched from the back, so that of several hitboxes holding the point the last one
      // recorded is taken.
      auto row = std::find_if(hitboxes.rbegin(), hitboxes.rend(),
                              [&](const Hitbox& hitbox) { return bounds_contain(hitbox.bounds, kRest); });
      if (row == hitboxes.rend()) base::fatal("no row under the pointer");
      // The freeze hides hover from painting only, so the phase is set by hand for the first
      // question. It goes back to None before the second, which is what an event listener would
      // ask, and the window is left outside a draw.
      window.invalidator()->set_draw_phase(DrawPhase::Paint);
      answers.first = hover_answer(window, row->id.value);
      window.invalidator()->set_draw_phase(DrawPhase::None);
      answers.second = hover_answer(window, row->id.value);
    });
    return answers;
  }
  bool frozen() {
    bool active = false;
    in_window([&](Window& window, App&) { active = hover_freeze::is_active(window); });
    return active;
  }
};

TEST(HoverFreezeTest, RowsScrolledUnderARestingPointerHearOfTheirHoverOnlyOnceTheFreezeEnds) {
  ScrolledRows rows;
  rows.rest_on_the_first_row();
  ASSERT_EQ(rows.heard[0], std::vector<bool>{true});
  rows.scroll_a_row(TouchPhase::Moved);
  rows.draw_if_dirty();
  EXPECT_TRUE(rows.frozen());
  EXPECT_EQ(rows.heard[0], std::vector<bool>{true}) << "scrolled away, but frozen";
  EXPECT_TRUE(rows.heard[1].empty()) << "scrolled under the pointer, but frozen";
  EXPECT_EQ(rows.row_under_pointer_hovered(), std::pair(false, true)) << "frozen for painting only";

  rows.advance(50ms);
  rows.draw_if_dirty();
  EXPECT_TRUE(rows.frozen());
  EXPECT_TRUE(rows.heard[1].empty()) << "50 ms later";

  // 100 ms in all: the hold time is over, but the end timer, due at 110 ms, has not run. Hover
  // answers are already live though no frame was drawn.
  rows.advance(50ms);
  EXPECT_FALSE(rows.frozen()) << "100 ms after the scroll";
  EXPECT_EQ(rows.row_under_pointer_hovered(), std::pair(true, true));
  bool redraw = false;
  rows.in_window([&](Window& window, App&) { redraw = window.full_redraw(); });
  EXPECT_FALSE(redraw) << "the end timer has not fired yet";

  rows.advance(10ms);
  rows.in_window([&](Window& window, App&) { redraw = window.full_redraw() && window.invalidator()->is_dirty(); });
  EXPECT_TRUE(redraw) << "the end timer asks for a frame drawn afresh";
  // This draw evaluates hover again, so the row that left and the row that arrived both hear of it
  // now.
  rows.draw_if_dirty();
  EXPECT_EQ(rows.heard[0], (std::vector<bool>{true, false})) << "told once that its hover went";
  EXPECT_EQ(rows.heard[1], std::vector<bool>{true});
  EXPECT_TRUE(rows.heard[2].empty());
  rows.in_window([](Window& window, App&) {
    // Row 0's record went when it heard false, and row 1's was added when it heard true.
    EXPECT_EQ(window.retained().hover_freeze->records.size(), 1u) << "only the hovered row is kept";
  });
}

// Scrolls come at 0, 5, ... 145 ms, and only the first arms a timer. When that fires at 110 ms the
// last scroll is 5 ms old, so instead of refreshing it waits the remaining 105 ms.
TEST(HoverFreezeTest, AWheelTurnedWithoutPauseKeepsOneEndTimerWaiting) {
  ScrolledRows rows;
  rows.rest_on_the_first_row();
  auto full_redraw = [&] {
    bool asked = false;
    rows.in_window([&](Window& window, App&) { asked = window.full_redraw(); });
    return asked;
  };
  // Every message the loop handles per event puts off the frames a little more: a task
  // spawned per event starved them for as long as the wheel turned.
  const size_t wakes_before = rows.test.platform->dispatcher()->posted_wakes();
  for (int i = 0; i < 30; ++i) {
    rows.scroll_a_row(TouchPhase::Moved);
    rows.advance(5ms);
    ASSERT_FALSE(full_redraw()) << "the freeze holds while the wheel turns, " << i;
  }
  // Thirty scrolls share these few wakes, as a scroll that finds a timer waiting leaves it alone.
  EXPECT_LE(rows.test.platform->dispatcher()->posted_wakes() - wakes_before, 3u);
  rows.advance(100ms);
  EXPECT_FALSE(full_redraw()) << "105 ms after the last scroll";
  // The last scroll came at 145 ms, so its end delay is over at 255 ms, which is now.
  rows.advance(5ms);
  EXPECT_TRUE(full_redraw()) << "the end delay after the last scroll, hover is drawn afresh";
}

TEST(HoverFreezeTest, ARowGoneWhileFrozenHearsOnceThatItsHoverWent) {
  ScrolledRows rows;
  rows.rest_on_the_first_row();
  rows.scroll_a_row(TouchPhase::Moved);
  {
    AppMut app = rows.test.borrow();
    app->update_entity(*rows.view, [](RowsView& view, Context<RowsView>& cx) {
      // Row 0 is no longer built, so no later paint can tell its listener anything. Its freeze
      // record still holds the hover state and the listener, and that is how it gets told.
      view.first = 1;
      cx.notify();
    });
  }
  rows.draw_if_dirty();
  EXPECT_EQ(rows.heard[0], std::vector<bool>{true}) << "frozen";
  // The end timer fires and asks for a frame; at the end of that draw the recheck defers the call
  // to row 0's listener.
  rows.advance(110ms);
  rows.draw_if_dirty();
  // A second round, so that a repeated call would show up in the list.
  rows.advance(110ms);
  rows.draw_if_dirty();
  EXPECT_EQ(rows.heard[0], (std::vector<bool>{true, false})) << "told by the freeze, as nothing paints it";
  rows.in_window([](Window& window, App&) {
    for (const HoverFreezeRecord& record : window.retained().hover_freeze->records) {
      EXPECT_TRUE(*record.hover_state->borrow()) << "only hovered rows are kept";
    }
  });
}

TEST(HoverFreezeTest, MovingThePointerEndsAFreezeAtOnce) {
  ScrolledRows rows;
  rows.rest_on_the_first_row();
  // A touchpad gesture that starts moving waits for the pointer, however long it takes.
  rows.scroll_a_row(TouchPhase::Started);
  rows.draw_if_dirty();
  // Ten times the hold time. The end timer has run meanwhile, but found the freeze still active
  // and asked for nothing.
  rows.advance(1s);
  EXPECT_TRUE(rows.frozen());
  EXPECT_TRUE(rows.heard[1].empty());
  rows.in_window([](Window& window, App& app) {
    // One pixel down is still over the same row, so row 1 hears true and row 0 false from the move
    // itself.
    window.dispatch_input(MouseMoveEvent{{Pixels(10), Pixels(11)}, std::nullopt, {}}, app);
  });
  EXPECT_FALSE(rows.frozen());
  EXPECT_EQ(rows.heard[0], (std::vector<bool>{true, false}));
  EXPECT_EQ(rows.heard[1], std::vector<bool>{true});
}

TEST(HoverFreezeTest, AWindowThatGoesWhileItsEndTimerWaitsTakesTheTimerWithIt) {
  // Held by pointer so that the window and its App can be destroyed in mid-test.
  auto rows = std::make_unique<ScrolledRows>();
  rows->rest_on_the_first_row();
  rows->scroll_a_row(TouchPhase::Moved);
  // Taken as a weak reference while the end timer still waits; a strong one would itself keep the
  // dispatcher alive.
  std::weak_ptr<TestDispatcher> dispatcher = rows->test.platform->dispatcher();
  rows.reset();
  EXPECT_TRUE(dispatcher.expired()) << "nothing the timer left queued keeps the dispatcher";
}

}  // namespace
}  // namespace brix

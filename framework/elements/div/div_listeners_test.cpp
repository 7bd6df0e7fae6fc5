/*
 * Draws a box, or one nested in another, sends mouse and key events by hand and checks which
 * listeners and state styles answer. Each test draws before it dispatches, since listeners and
 * hitboxes come from a drawn frame, and a style that follows an event is looked for in the next
 * frame. Elements are rebuilt for that frame, so what must last, such as a press, is tied to the
 * id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/testing/element_test_fixture.h"

namespace brix {
namespace {

// The boxes here are 100 wide and high, or 50 for the nested one, so 10 lies in them all and 150
// in none.
constexpr Point<Pixels> kInside{Pixels(10), Pixels(10)};
constexpr Point<Pixels> kOutside{Pixels(150), Pixels(150)};

Div box(float size) {
  Div d = div();
  d.style().size = {Length::pixels(size), Length::pixels(size)};
  return d;
}

class DivListenersTest : public testing::ElementTestFixture {
 protected:
  void press(Point<Pixels> at, MouseButton button = MouseButton::Left) {
    window.dispatch(MouseDownEvent{button, at, {}, 1}, app);
  }
  void release(Point<Pixels> at, MouseButton button = MouseButton::Left) {
    window.dispatch(MouseUpEvent{button, at, {}, 1}, app);
  }
  void move(Point<Pixels> at) { window.dispatch(MouseMoveEvent{at, std::nullopt, {}}, app); }
};

// A click needs an id to remember the press under, a press that the element records and a release
// over it. A right press is recorded only if an aux listener exists, and then reaches that list
// alone: with both kinds attached, right gives 0 and 1, left gives 1 and 0.
TEST_F(DivListenersTest, ClicksNeedAPressAndAReleaseOverTheElementAndGoByTheButtonPressed) {
  struct Case {
    const char* name;
    bool with_id;
    bool aux_listener;
    MouseButton button;
    Point<Pixels> release_at;
    int clicks;
    int aux_clicks;
  };
  for (const Case& c : std::vector<Case>{
           {"left press and release", true, false, MouseButton::Left, kInside, 1, 0},
           {"right press without aux listeners is not recorded", true, false, MouseButton::Right, kInside, 0, 0},
           {"right press with aux listeners", true, true, MouseButton::Right, kInside, 0, 1},
           {"left press with aux listeners too", true, true, MouseButton::Left, kInside, 1, 0},
           {"released outside", true, false, MouseButton::Left, kOutside, 0, 0},
           {"no id, no clicks", false, false, MouseButton::Left, kInside, 0, 0},
       }) {
    int clicks = 0;
    int aux_clicks = 0;
    Div d = box(100).on_click([&](const ClickEvent& click, ElementWindow&, App&) {
      ++clicks;
      EXPECT_TRUE(std::holds_alternative<MouseClick>(click));
    });
    if (c.with_id) d.interactivity().element_id = ElementId("button");
    if (c.aux_listener) {
      add_click_listener(d.interactivity().aux_click_listeners,
                         [&](const ClickEvent&, ElementWindow&, App&) { ++aux_clicks; });
    }
    draw(AnyElement(std::move(d)));
    press(kInside, c.button);
    release(c.release_at, c.button);
    EXPECT_EQ(clicks, c.clicks) << c.name;
    EXPECT_EQ(aux_clicks, c.aux_clicks) << c.name;
  }
}

// Both boxes can take focus and both lie under the press. The inner one must also keep the outer
// from taking it afterwards, which would make `focus_changes` 2.
TEST_F(DivListenersTest, APressFocusesOnlyTheInnermostFocusableElement) {
  Div inner = box(50).id("inner").focusable();
  Interactivity& inner_it = inner.interactivity();
  Div outer = box(100).id("outer").focusable().child(AnyElement(std::move(inner)));
  draw(AnyElement(std::move(outer)));
  press(kInside);
  ASSERT_TRUE(inner_it.tracked_focus_handle);
  EXPECT_EQ(window.focused, inner_it.tracked_focus_handle->id());
  EXPECT_EQ(window.focus_changes, 1u);
}

// The two keys need not match: enter pressed and space released still clicks once, while
// shift-enter does not click at all.
TEST_F(DivListenersTest, EnterOrSpaceReleasedOnTheFocusedElementClicksItUnlessTheFocusMoved) {
  struct Case {
    const char* name;
    const char* down;
    const char* up;
    bool focus_moves;
    bool focused;
    int clicks;
  };
  for (const Case& c : std::vector<Case>{
           {"enter", "enter", "enter", false, true, 1},
           {"space", "space", "space", false, true, 1},
           {"shift-enter", "shift-enter", "shift-enter", false, true, 0},
           {"another key", "a", "a", false, true, 0},
           {"pressed enter, released space", "enter", "space", false, true, 1},
           {"the focus moved meanwhile", "enter", "enter", true, true, 0},
           {"not focused when painted", "enter", "enter", false, false, 0},
       }) {
    int clicks = 0;
    int aux_clicks = 0;
    Div d = box(100).id("button").focusable().on_click([&](const ClickEvent& click, ElementWindow&, App&) {
      ++clicks;
      EXPECT_TRUE(std::holds_alternative<KeyboardClick>(click));
    });
    add_click_listener(d.interactivity().aux_click_listeners, [&](const ClickEvent&, ElementWindow&, App&) {
      ++aux_clicks;
    });
    Interactivity& it = d.interactivity();
    // The cases share one window, so the focus an earlier case left must go first.
    window.focused = {};
    draw(AnyElement(std::move(d)));
    // The focus handle exists only once the first frame is laid out, so a second frame is needed
    // to paint the box as focused. Both frames' listeners add to `clicks`, so the expected 1 also
    // shows that they do not both answer.
    if (c.focused) window.focused = it.tracked_focus_handle->id();
    Div again = box(100).id("button").focusable().on_click([&](const ClickEvent&, ElementWindow&, App&) { ++clicks; });
    draw(AnyElement(std::move(again)));
    window.dispatch_key(KeyDownEvent{Keystroke::parse(c.down).value()}, app);
    // Stands for a focus change between the two keys: `focused` still names the box, but the count
    // differs from that at key down and the click must be dropped.
    if (c.focus_moves) ++window.focus_changes;
    window.dispatch_key(KeyUpEvent{Keystroke::parse(c.up).value()}, app);
    EXPECT_EQ(clicks, c.clicks) << c.name;
    EXPECT_EQ(aux_clicks, 0) << c.name << ": only click listeners hear keys";
  }
}

TEST_F(DivListenersTest, HoverAndActiveStylesFollowThePointerFromFrameToFrame) {
  // The box has no background of its own, so a quad is painted just when the hover style applies.
  // Emptying the scene makes each count that of one frame.
  auto frame = [&] {
    Background fill;
    fill.solid = Hsla{0, 0, 0, 1};
    StyleRefinement filled;
    filled.background = fill;
    Div d = box(100).id("button").hover(filled);
    draw(AnyElement(std::move(d)));
    size_t quads = window.painted.quads.size();
    window.painted = Scene();
    return quads;
  };
  EXPECT_EQ(frame(), 0u);
  move(kInside);
  EXPECT_EQ(frame(), 1u);
  window.hover_hidden = true;  // an input under which hover never shows
  EXPECT_EQ(frame(), 0u);
  window.hover_hidden = false;
  move(kOutside);
  EXPECT_EQ(frame(), 0u);

  auto pressed_frame = [&] {
    Background fill;
    fill.solid = Hsla{0, 0, 0, 1};
    StyleRefinement filled;
    filled.background = fill;
    // An active style alone gives no hitbox; the click listener does.
    draw(AnyElement(box(100).id("button").active(filled).on_click([](const ClickEvent&, ElementWindow&, App&) {})));
    size_t quads = window.painted.quads.size();
    window.painted = Scene();
    return quads;
  };
  EXPECT_EQ(pressed_frame(), 0u);
  press(kInside);
  EXPECT_GT(window.refreshes, 0);
  EXPECT_EQ(pressed_frame(), 1u);
  // A release ends the active style even outside the box, where it makes no click.
  release(kOutside);
  EXPECT_EQ(pressed_frame(), 0u);
}

// Entering is heard as true, leaving as false, entering during a drag not at all. Once the drag
// ends, a move at the same spot is heard as true, because the silent entry was not recorded, and
// the pointer leaving the window is heard as false.
TEST_F(DivListenersTest, TheHoverListenerHearsEnterAndLeaveButNotDuringADrag) {
  std::vector<bool> heard;
  auto frame = [&] {
    draw(AnyElement(box(100).id("card").on_hover([&](bool hovered, ElementWindow&, App&) {
      heard.push_back(hovered);
    })));
  };
  frame();
  move(kInside);
  move(kInside);  // no change, nothing told
  move(kOutside);
  frame();
  window.dragging = true;
  move(kInside);
  window.dragging = false;
  move(kInside);
  window.dispatch(MouseExitEvent{}, app);
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
}

TEST_F(DivListenersTest, PerKindListenersHearBothPhasesOfTheirKindOnly) {
  std::vector<std::string> heard;
  draw(AnyElement(box(100)
                      .on_mouse<MouseMoveEvent>([&](const MouseMoveEvent&, DispatchPhase phase, const Hitbox& hitbox,
                                                    ElementWindow&, App&) {
                        heard.push_back(phase == DispatchPhase::Capture ? "capture" : "bubble");
                        EXPECT_EQ(hitbox.bounds.size.width.value, 100);
                      })));
  // A press is another kind and adds nothing. The move lies outside the box yet is heard twice, so
  // such a listener must test the hitbox itself if it cares where the pointer is.
  press(kInside);
  move(kOutside);
  EXPECT_EQ(heard, (std::vector<std::string>{"capture", "bubble"}));
}

}  // namespace
}  // namespace brix

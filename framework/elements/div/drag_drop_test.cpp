/*
 * Checks drags from the press that starts one to the drop that ends it, with pointer events sent
 * by hand. The running drag lives in the App as a boxed ActiveDrag that holds the dragged value in
 * a box of its own; the start test makes one through real moves, the others put one there
 * themselves. Drop listeners and drag-over styles are chosen by the type in that inner box, and
 * `can_drop` can refuse it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/testing/element_test_fixture.h"

namespace brix {
namespace {

struct DraggedCard {
  std::string name;
};

Div drag_test_box(float size) {
  Div d = div();
  d.style().size = {Length::pixels(size), Length::pixels(size)};
  return d;
}

Hsla drag_over_red() { return Hsla{0, 1, 0.5f, 1}; }

class DragDropTest : public testing::ElementTestFixture {
 protected:
  void press(Point<Pixels> at) { window.dispatch(MouseDownEvent{MouseButton::Left, at, {}, 1}, app); }
  void release(Point<Pixels> at) { window.dispatch(MouseUpEvent{MouseButton::Left, at, {}, 1}, app); }
  void move(Point<Pixels> at) { window.dispatch(MouseMoveEvent{at, MouseButton::Left, {}}, app); }
  // A draggable card inside a parent that counts the bubble-phase moves it hears.
  void draw_source(int* views_built, int* parent_moves) {
    // The card is the inner element, so in the bubble phase it hears a move before its parent and
    // can stop it there.
    Div source = drag_test_box(50).id("source").on_drag(DraggedCard{"ace"}, [views_built, this](const DraggedCard& card, Point<Pixels>,
                                                                              ElementWindow&, App&) {
      ++*views_built;
      EXPECT_EQ(card.name, "ace");
      return AnyView(AnyEntity(view));
    });
    Div parent = drag_test_box(200).on_mouse<MouseMoveEvent>(
        [parent_moves](const MouseMoveEvent&, DispatchPhase phase, const Hitbox&, ElementWindow&, App&) {
          if (phase == DispatchPhase::Bubble) ++*parent_moves;
        });
    draw(AnyElement(std::move(parent).child(AnyElement(std::move(source)))));
  }
};

// The press at 10, 10 is moved to 12 or 12.01 on x. A distance of exactly 2 is still a press, and
// the parent hears that move; beyond 2 the view is built once and the move ends at the card.
TEST_F(DragDropTest, APressMovedMoreThanTwoPixelsStartsOneDragAndStopsTheMove) {
  struct Case {
    const char* name;
    float distance;
    bool drags;
  };
  for (const Case& c : std::vector<Case>{{"exactly 2 px", 2.0f, false}, {"2.01 px", 2.01f, true}}) {
    app.active_drag().reset();
    int views = 0;
    int parent_moves = 0;
    draw_source(&views, &parent_moves);
    press({Pixels(10), Pixels(10)});
    move({Pixels(10 + c.distance), Pixels(10)});
    ASSERT_EQ(active_drag(app) != nullptr, c.drags) << c.name;
    EXPECT_EQ(views, c.drags ? 1 : 0) << c.name;
    EXPECT_EQ(parent_moves, c.drags ? 0 : 1) << c.name << ": a drag start stops the move";
    if (!c.drags) continue;
    // The offset is taken where the drag began, not where the button went down: 12.01 less the
    // card's origin at 0.
    EXPECT_EQ(active_drag(app)->cursor_offset, (Point<Pixels>{Pixels(12.01f), Pixels(10)}));
    ASSERT_NE(active_drag(app)->value.get<DraggedCard>(), nullptr);
    move({Pixels(30), Pixels(30)});
    EXPECT_EQ(views, 1) << "one drag per press";
  }
}

// A listener that hears the drop uses it up, so the second is silent. A refused drop reaches no
// listener but still ends the drag. A drag whose type no listener has stays in the App.
TEST_F(DragDropTest, ADropGoesToTheFirstListenerOfItsTypeUnlessRefused) {
  struct Case {
    const char* name;
    bool refuse;
    bool other_type;
    std::vector<std::string> heard;
    bool drag_left;
  };
  for (const Case& c : std::vector<Case>{
           {"two listeners of the type", false, false, {"first ace"}, false},
           {"refused", true, false, {}, false},
           {"a drag of another type", false, true, {}, true},
       }) {
    std::vector<std::string> heard;
    app.active_drag() = c.other_type ? AnyBox::make<ActiveDrag>(ActiveDrag{AnyView(AnyEntity(view)), AnyBox::make<int>(7)})
                                     : AnyBox::make<ActiveDrag>(
                                           ActiveDrag{AnyView(AnyEntity(view)), AnyBox::make<DraggedCard>(DraggedCard{"ace"})});
    Div target = drag_test_box(100)
                     .on_drop<DraggedCard>([&](const DraggedCard& card, ElementWindow&, App&) { heard.push_back("first " + card.name); })
                     .on_drop<DraggedCard>([&](const DraggedCard& card, ElementWindow&, App&) { heard.push_back("second " + card.name); });
    // The builder changes `target` in place, so its result can be dropped.
    if (c.refuse) std::move(target).can_drop([](const AnyBox&, ElementWindow&, App&) { return false; });
    draw(AnyElement(std::move(target)));
    release({Pixels(10), Pixels(10)});
    EXPECT_EQ(heard, c.heard) << c.name;
    EXPECT_EQ(app.active_drag().has_value(), c.drag_left) << c.name;
  }
}

TEST_F(DragDropTest, DragOverStylesFollowTheTypeTheHoverAndTheDropPredicate) {
  struct Case {
    const char* name;
    bool card;
    bool over;
    bool refuse;
    bool styled;
  };
  for (const Case& c : std::vector<Case>{
           {"a card over the target", true, true, false, true},
           {"a card beside it", true, false, false, false},
           {"another type", false, true, false, false},
           {"refused", true, true, true, false},
       }) {
    app.active_drag() = AnyBox::make<ActiveDrag>(
        ActiveDrag{AnyView(AnyEntity(view)), c.card ? AnyBox::make<DraggedCard>(DraggedCard{"ace"}) : AnyBox::make<int>(1)});
    // The pointer is set directly instead of by a move: 10 is inside the box of 100, 150 beside
    // it.
    window.pointer = c.over ? Point<Pixels>{Pixels(10), Pixels(10)} : Point<Pixels>{Pixels(150), Pixels(150)};
    bool painted_red = false;
    // The second frame paints with the hover the first one's hit test found.
    for (int frame = 0; frame < 2; ++frame) {
      Div target = drag_test_box(100).drag_over<DraggedCard>([](const DraggedCard&, ElementWindow&, App&) {
        StyleRefinement style;
        Background fill;
        fill.solid = drag_over_red();
        style.background = fill;
        return style;
      });
      if (c.refuse) std::move(target).can_drop([](const AnyBox&, ElementWindow&, App&) { return false; });
      // The scene is emptied so that red from the first frame cannot pass for red in the second;
      // only the last frame's result is compared.
      window.painted.clear();
      draw(AnyElement(std::move(target)));
      painted_red = std::ranges::any_of(window.painted.quads, [](const Quad& q) { return q.background.solid == drag_over_red(); });
    }
    EXPECT_EQ(painted_red, c.styled) << c.name;
    // Drawing only looks at the drag to choose a style. If it were used up here, whatever the
    // outcome, nothing would be left to drop.
    EXPECT_TRUE(app.active_drag().has_value()) << c.name << ": the drag is put back";
  }
}

}  // namespace
}  // namespace brix

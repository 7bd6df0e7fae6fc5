/*
 * Checks how a div turns its settings into style, layout, hitboxes, tab stops and painting. Some
 * tests call one step on a bare Interactivity; others build a tree, lay it out or draw it, and
 * read what the window recorded. A div is moved into the tree first, so tests that look at it
 * later take a reference to its Interactivity beforehand, which needs that object to stay in place
 * when its div moves.
 */
#include "framework/elements/div/div.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/testing/element_test_fixture.h"

namespace brix {
namespace {

using testing::ElementTestWindow;

// Width serves as a marker: each state style sets another width, so the computed width tells which
// style was applied last.
StyleRefinement width(float w) {
  StyleRefinement r;
  r.size.width = Length::pixels(w);
  return r;
}

float width_of(const Style& style) { return style.size.width.value; }

class DivTest : public testing::ElementTestFixture {};

TEST_F(DivTest, StatesRefineTheStyleInTheirOrderOfPrecedence) {
  struct Case {
    const char* name;
    bool hovered;
    bool pressed;
    bool focused;
    bool keyboard;
    bool dragging;
    float expected_width;
  };
  // base 1, focus 2, focus-visible 3, hover 4, active 5
  for (const Case& c : std::vector<Case>{
           {"resting", false, false, false, false, false, 1},
           {"hovered", true, false, false, false, false, 4},
           {"hovered and pressed: active over hover", true, true, false, false, false, 5},
           {"focused", false, false, true, false, false, 2},
           {"focused from the keyboard", false, false, true, true, false, 3},
           {"hover over focus-visible", true, false, true, true, false, 4},
           {"no hover while a drag is active", true, false, false, false, true, 1},
       }) {
    // A window of its own for each case keeps focus and hover from one row out of the next.
    ElementTestWindow w;
    Interactivity it;
    it.base_style = width(1);
    it.focus_style = std::make_unique<StyleRefinement>(width(2));
    it.focus_visible_style = std::make_unique<StyleRefinement>(width(3));
    it.hover_style = std::make_unique<StyleRefinement>(width(4));
    it.active_style = std::make_unique<StyleRefinement>(width(5));
    it.tracked_focus_handle.emplace(w.focus_map_);
    if (c.focused) w.focused = it.tracked_focus_handle->id();
    w.keyboard = c.keyboard;
    w.dragging = c.dragging;
    if (c.hovered) w.hovered_hitboxes = {7};
    InteractiveElementCells state;
    state.clicked_state = std::make_shared<base::BorrowCell<ElementClickedState>>(ElementClickedState{false, c.pressed});
    // The state styles are all present in each case, so one whose state does not hold must be left
    // out. Hovered and focused from the keyboard gives 4, since hover is refined after 2 and 3.
    EXPECT_EQ(width_of(it.compute_style(7, &state, w, app)), c.expected_width) << c.name;
  }
}

TEST_F(DivTest, WithoutStateOrHitboxNoHoverOrActiveStyleApplies) {
  Interactivity it;
  it.hover_style = std::make_unique<StyleRefinement>(width(4));
  it.active_style = std::make_unique<StyleRefinement>(width(5));
  // Hitbox 0 is hovered, but the element has none, so a missing hitbox must not be taken for id 0.
  // The width stays at the default 0.
  window.hovered_hitboxes = {0};
  EXPECT_EQ(width_of(it.compute_style(std::nullopt, nullptr, window, app)), 0);
  // Recorded hover applies without a hitbox, unless the last input hides hover.
  InteractiveElementCells state;
  state.hover_state = std::make_shared<base::BorrowCell<ElementHoverState>>(ElementHoverState{false, true});
  EXPECT_EQ(width_of(it.compute_style(std::nullopt, &state, window, app)), 4);
  window.hover_hidden = true;
  EXPECT_EQ(width_of(it.compute_style(std::nullopt, &state, window, app)), 0);
  EXPECT_TRUE(state.clicked_state);  // made on first use
}

// A focus handle is kept under the element's id, so the unnamed div gets none. The scroll offset
// depends on the base style: overflow set only by a hover style would come and go with the
// pointer, and gives no offset.
TEST_F(DivTest, OnlyAnElementWithAnIdKeepsAFocusHandleAndOnlyABaseScrollKeepsAnOffset) {
  Div named = div().id("named").focusable();
  named.style().overflow.y = Overflow::Scroll;
  StyleRefinement hover_scroll;
  hover_scroll.overflow.y = Overflow::Scroll;
  Div hover_only = div().id("hover-only").hover(hover_scroll);
  Div unnamed = div().focusable();
  Interactivity& named_it = named.interactivity();
  Interactivity& hover_it = hover_only.interactivity();
  Interactivity& unnamed_it = unnamed.interactivity();
  AnyElement root{div().child(AnyElement(std::move(named)))
                      .child(AnyElement(std::move(hover_only)))
                      .child(AnyElement(std::move(unnamed)))};
  root.request_layout(window, app);
  EXPECT_TRUE(named_it.tracked_focus_handle);
  EXPECT_TRUE(named_it.scroll_offset);
  EXPECT_FALSE(hover_it.scroll_offset);
  EXPECT_FALSE(unnamed_it.tracked_focus_handle);
}

// The handle asks for -500. Three items of 60 make 180 in a box of 100, so the furthest scroll is
// 80 and the shared offset is written back as -80. The recorded child bounds and the anchor leave
// the scroll out: the third item is at 2 * 60 = 120, not 40.
TEST_F(DivTest, ScrolledChildrenMoveByTheClampedOffsetAndTheHandleRecordsThem) {
  ScrollHandle handle;
  *handle.state().borrow()->offset->borrow_mut() = {Pixels(0), Pixels(-500)};
  Div list = div().id("list").track_scroll(handle);
  list.style().size = {Length::pixels(100), Length::pixels(100)};
  list.style().overflow = {Overflow::Hidden, Overflow::Scroll};
  auto anchor = std::make_shared<base::BorrowCell<Bounds<Pixels>>>();
  for (int i = 0; i < 3; ++i) {
    Div item = i == 2 ? div().anchor_scroll(anchor) : div();
    item.style().size = {Length::pixels(100), Length::pixels(60)};
    list.children().emplace_back(std::move(item));
  }
  draw(AnyElement(std::move(list)));
  EXPECT_EQ(anchor->borrow()->origin.y.value, 120) << "the anchor lies where it is in the content";
  auto record = handle.state().borrow();
  EXPECT_EQ(record->offset->borrow()->y.value, -80);  // 180 of content in 100
  EXPECT_EQ(record->max_offset, (Size<Pixels>{Pixels(0), Pixels(80)}));
  ASSERT_EQ(record->child_bounds.size(), 3u);
  EXPECT_EQ(record->child_bounds[2].origin.y.value, 120);  // before scrolling
  EXPECT_EQ(window.rendered_hitboxes.size(), 1u);          // the scrolling element's
}

TEST_F(DivTest, ChildrenPrepaintInTheOrderAskedForAndTheirBoundsAreHeardWithoutTheScroll) {
  for (bool hidden : {false, true}) {
    std::vector<float> heard;  // the children's tops
    int calls = 0;
    // The order names children by index. 7 names none of the three and must be skipped without
    // upsetting the rest. The bounds are still told in child order, with the 5 of padding in
    // front: 5, 65, 125.
    Div list = div()
                   .id("list")
                   .prepaint_order([](ElementWindow&, App&) { return std::vector<size_t>{2, 0, 7, 1}; })
                   .on_children_prepainted([&](std::span<const Bounds<Pixels>> bounds, ElementWindow&, App&) {
                     ++calls;
                     for (const Bounds<Pixels>& b : bounds) heard.push_back(b.origin.y.value);
                   });
    list.style().size = {Length::pixels(100), Length::pixels(100)};
    list.style().overflow = {Overflow::Hidden, Overflow::Scroll};
    list.style().padding.top = DefiniteLength::pixels(5);
    if (hidden) list.style().display = Display::None;
    for (int i = 0; i < 3; ++i) {
      Div item = div().hover(width(1));  // a hitbox, inserted as it is prepainted
      item.style().size = {Length::pixels(100), Length::pixels(60)};
      list.children().emplace_back(std::move(item));
    }
    draw(AnyElement(std::move(list)));
    if (hidden) {
      EXPECT_EQ(calls, 0) << "children that are not prepainted are not heard of";
      continue;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(heard, (std::vector<float>{5, 65, 125}));
    // The list's hitbox, then its children's in the order asked for: 2, 0, 1.
    ASSERT_EQ(window.rendered_hitboxes.size(), 4u);
    EXPECT_EQ(window.rendered_hitboxes[1].bounds.origin.y.value, 125);
    EXPECT_EQ(window.rendered_hitboxes[2].bounds.origin.y.value, 5);
    EXPECT_EQ(window.rendered_hitboxes[3].bounds.origin.y.value, 65);
  }
}

TEST_F(DivTest, HiddenElementsPaintNothingAndDisplayNoneSkipsChildren) {
  auto filled = [] {
    Div d = div();
    d.style().size = {Length::pixels(10), Length::pixels(10)};
    Background fill;
    fill.solid = Hsla{0, 0, 0, 1};
    d.style().background = fill;
    return d;
  };
  // The child is visible by its own style, so an empty scene shows that the parent's hidden state
  // covers what is inside it.
  Div hidden = filled();
  hidden.style().visibility = Visibility::Hidden;
  hidden.children().emplace_back(filled());
  draw(AnyElement(std::move(hidden)));
  EXPECT_TRUE(window.painted.quads.empty());

  Div none = div();
  none.style().display = Display::None;
  none.children().emplace_back(filled());
  draw(AnyElement(std::move(none)));
  EXPECT_TRUE(window.painted.quads.empty());
  EXPECT_EQ(window.rendered_dispatch_parents.size(), 1u);  // the child was never prepainted

  // The same div with neither setting paints one quad, so the empty scenes above come from the
  // settings and not from the fill.
  draw(AnyElement(filled()));
  EXPECT_EQ(window.painted.quads.size(), 1u);
}

// Tab indexes compare only within one group. At the root the group has 1 and `a` has 2, so b with
// 5 still comes before a; inside the group c with 0 comes before b.
TEST_F(DivTest, FocusableElementsBecomeTabStopsInsideTheirGroupsAndHiddenOnesDoNot) {
  Div a = div().id("a").focusable().tab_stop(true).tab_index(2);
  Div b = div().id("b").focusable().tab_stop(true).tab_index(5);
  Div c = div().id("c").focusable().tab_stop(true).tab_index(0);
  Div hidden = div().id("hidden").focusable().tab_stop(true);
  hidden.style().visibility = Visibility::Hidden;
  Interactivity& a_it = a.interactivity();
  Interactivity& b_it = b.interactivity();
  Interactivity& c_it = c.interactivity();
  Interactivity& hidden_it = hidden.interactivity();
  Div group = div().tab_group().tab_index(1).child(AnyElement(std::move(b))).child(AnyElement(std::move(c)));
  draw(AnyElement(div()
                      .child(AnyElement(std::move(a)))
                      .child(AnyElement(std::move(group)))
                      .child(AnyElement(std::move(hidden)))));
  FocusId ida = a_it.tracked_focus_handle->id();
  FocusId idb = b_it.tracked_focus_handle->id();
  FocusId idc = c_it.tracked_focus_handle->id();
  // The group's index orders its members before the later index 2; inside it, 0 before 5.
  std::vector<FocusId> order;
  // With no current stop the map gives its first one; feeding each id back walks on, and the
  // fourth step wraps to the first.
  std::optional<FocusId> at;
  for (int i = 0; i < 4; ++i) {
    std::optional<FocusHandle> next = window.tab_stop_map.next(at);
    ASSERT_TRUE(next);
    order.push_back(next->id());
    at = next->id();
  }
  // Three stops and round again: the hidden element registered none.
  EXPECT_EQ(order, (std::vector<FocusId>{idc, idb, ida, idc}));
  EXPECT_TRUE(hidden_it.tracked_focus_handle);
}

TEST_F(DivTest, HitboxesOnlyForWhatCanUseThem) {
  Style style;
  Interactivity plain;
  EXPECT_FALSE(plain.should_insert_hitbox(style));
  plain.active_style = std::make_unique<StyleRefinement>();
  EXPECT_FALSE(plain.should_insert_hitbox(style));
  Interactivity hovered;
  hovered.hover_style = std::make_unique<StyleRefinement>();
  EXPECT_TRUE(hovered.should_insert_hitbox(style));
  // `plain` still has just its active style here. The cursor is what earns it a hitbox, so the
  // answer depends on the style given as well as on the element.
  style.mouse_cursor = CursorStyle{};
  EXPECT_TRUE(plain.should_insert_hitbox(style));
}

TEST(DivArenaTest, ADivBuiltOutsideAFrameLivesOnTheHeapAndOneInsideDiesWithItsArena) {
  Div outside = div();
  // If the div had been placed in the fallback arena, this would end its life and the next access
  // would die as the one below does.
  clear_fallback_element_arena();
  outside.interactivity().focusable = true;  // no arena to outlive

  Arena arena{kElementArenaChunkSize};
  // The death statement runs in a child process, so the arena out here is not cleared. The div is
  // built while the scope names the arena, and clearing that makes the next access abort instead
  // of reading dead memory.
  EXPECT_DEATH(
      {
        ElementArenaScope scope(arena);
        Div inside = div();
        arena.clear();
        inside.interactivity();
      },
      "attempted to dereference an ArenaRef after its Arena was cleared");
}
TEST_F(DivTest, ADivHandedBackToItselfThroughItsBuildersKeepsWhatItHolds) {
  Div d = div();
  // The builder hands back the div it was called on, so this assigns d to itself. A move that
  // dropped the target's contents before taking the source's would lose the children added so far.
  for (int i = 0; i < 3; ++i) d = std::move(d).child(AnyElement(div()));
  d = std::move(d).id("list").hover(width(4));
  EXPECT_EQ(d.children().size(), 3u);
  EXPECT_EQ(d.id(), ElementId("list"));
  ASSERT_TRUE(d.interactivity().hover_style);
  // And a move onto another div still takes everything.
  Div other = div();
  other = std::move(d);
  EXPECT_EQ(other.children().size(), 3u);
  EXPECT_EQ(other.id(), ElementId("list"));
}


// A cursor request pairs a cursor with a hitbox id, where no id means the whole window. A drag
// takes over from the style: its own cursor is asked for everywhere, and if it has none, the div's
// is not asked for either.
TEST_F(DivTest, CursorsAreAskedForOverTheHitboxOrForTheWholeWindowDuringADragAndWindowControlsRegister) {
  struct Case {
    const char* name;
    bool dragging;
    std::optional<CursorStyle> drag_cursor;
    std::vector<std::pair<CursorStyle, std::optional<uint64_t>>> asked;
  };
  const CursorStyle hand{2};
  const CursorStyle grab{5};
  for (const Case& c : std::vector<Case>{
           {"no drag: the style's cursor over the hitbox", false, std::nullopt, {{hand, 0}}},
           {"a drag with a cursor: that one everywhere", true, grab, {{grab, std::nullopt}}},
           {"a drag without one: none", true, std::nullopt, {}},
       }) {
    window.cursor_requests.clear();
    window.window_controls.clear();
    app.active_drag().reset();
    if (c.dragging) {
      app.active_drag() =
          AnyBox::make<ActiveDrag>(ActiveDrag{AnyView(AnyEntity(view)), AnyBox::make<int>(1), {}, c.drag_cursor});
    }
    Div d = div();
    d.style().size = {Length::pixels(10), Length::pixels(10)};
    d.style().mouse_cursor = hand;
    d.interactivity().window_control = static_cast<uint8_t>(WindowControlArea::Close);
    draw(AnyElement(std::move(d)));
    EXPECT_EQ(window.cursor_requests, c.asked) << c.name;
    // The div's hitbox is the only one in the frame, hence id 0, and the control is registered
    // over it whether or not a drag is active.
    EXPECT_EQ(window.window_controls, (std::vector<std::pair<WindowControlArea, uint64_t>>{{WindowControlArea::Close, 0}}))
        << c.name;
  }
  app.active_drag().reset();
}

}  // namespace
}  // namespace brix

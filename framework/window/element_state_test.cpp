#include "framework/window/element_state.h"

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"

namespace brix::elements::div {
struct InteractiveElementState {
  int clicks = 0;
};
}  // namespace brix::elements::div

namespace brix {
namespace {

using elements::div::InteractiveElementState;

struct Frames {
  FrameElementStates rendered, next;
  GlobalIdInterner interner;

  GlobalElementId id(std::initializer_list<const char*> names) {
    ElementIdStack stack;
    for (const char* name : names) stack.push(ElementId(name));
    return interner.intern(stack);
  }
  // One element's use of its state: adds `delta` clicks and answers what it found.
  int use(const GlobalElementId& id, int delta) {
    return with_element_state<InteractiveElementState>(next, rendered, &id, [&](std::optional<InteractiveElementState> state) {
      InteractiveElementState s = state.value_or(InteractiveElementState{});
      int seen = s.clicks;
      s.clicks += delta;
      return std::pair(seen, std::optional(s));
    });
  }
  // The end of a draw.
  void finish() {
    FrameElementStates::carry_over(next, rendered);
    std::swap(rendered, next);
    next.clear();
    interner.rotate();
  }
};

TEST(ElementStateTest, StateMovesThroughThePhasesOfADrawAndIntoTheNextFrame) {
  Frames f;
  GlobalElementId button = f.id({"root", "button"});
  // Request layout, prepaint and paint each see what the phase before returned.
  EXPECT_EQ(f.use(button, 1), 0);
  EXPECT_EQ(f.use(button, 1), 1);
  EXPECT_EQ(f.use(button, 1), 2);
  EXPECT_EQ(f.next.accessed.size(), 3u);
  f.finish();
  EXPECT_EQ(f.use(button, 0), 3);
}

TEST(ElementStateTest, ReusedViewsKeepTheirStatesAndVanishedElementsLoseThem) {
  Frames f;
  GlobalElementId kept = f.id({"cached", "child"});
  GlobalElementId gone = f.id({"removed"});
  f.use(kept, 5);
  f.use(gone, 7);
  f.finish();
  // The cached view's elements do not run; its accessed keys are copied into the next frame.
  f.next.accessed.push_back(ElementStateKey{kept, TypeId::of<InteractiveElementState>()});
  f.finish();
  EXPECT_EQ(f.use(kept, 0), 5);
  EXPECT_EQ(f.use(gone, 0), 0);
}

TEST(ElementStateTest, WithoutAnIdNothingIsKeptOrRecorded) {
  Frames f;
  int calls = with_element_state<InteractiveElementState>(
      f.next, f.rendered, nullptr, [](std::optional<InteractiveElementState> state) {
        return std::pair(state.has_value() ? -1 : 1, std::optional<InteractiveElementState>());
      });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(f.next.states.empty());
  EXPECT_TRUE(f.next.accessed.empty());
}

TEST(ElementStateDeathTest, BrokenContracts) {
  Frames f;
  GlobalElementId id = f.id({"a"});
  EXPECT_DEATH(with_element_state<InteractiveElementState>(
                   f.next, f.rendered, &id,
                   [](std::optional<InteractiveElementState>) { return std::pair(0, std::optional<InteractiveElementState>()); }),
               testing::literally("you must return some state when you pass some element id"));

}

TEST(ElementStateDeathTest, AStateOfAnotherTypeOrOneOutWithItsElementEndsTheProgram) {
  Frames f;
  GlobalElementId id = f.id({"a"});
  f.use(id, 1);
  // A box under the key whose type differs from the one asked for.
  ElementStateEntry own = take_element_state(f.next, f.rendered, id, TypeId::of<InteractiveElementState>());
  put_element_state(f.next, {ElementStateKey{id, TypeId::of<InteractiveElementState>()},
                             AnyBox::make<std::optional<int>>(1)});
  EXPECT_DEATH(f.use(id, 0), testing::literally("invalid element state type for id, requested "
                                                "\"brix::elements::div::InteractiveElementState\""));

  // A box whose state is out with its element (left empty by an element that never put it back).
  put_element_state(f.next, {ElementStateKey{id, TypeId::of<InteractiveElementState>()},
                             AnyBox::make<std::optional<InteractiveElementState>>()});
  EXPECT_DEATH(f.use(id, 0),
               testing::literally("reentrant call to with_element_state for the same state type and element id"));
}

}  // namespace
}  // namespace brix

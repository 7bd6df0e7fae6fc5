#include "framework/elements/anchored/anchored.h"

#include <gtest/gtest.h>

#include "framework/style/style.h"
#include "framework/testing/element_test_window.h"
#include "framework/testing/fixed_leaf.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

using testing::FixedLeaf;

class AnchoredTest : public ::testing::Test {
 protected:
  testing::TestApp test;
  AppMut app_mut = test.borrow();
  App& app = *app_mut;
  testing::ElementTestWindow window;
  Arena arena{kElementArenaChunkSize};
  ElementArenaScope scope{arena};
};

TEST_F(AnchoredTest, APopoverNearTheBottomRightOpensUpwardsAndLeftwardsInsideTheWindow) {
  window.viewport = {Pixels(400), Pixels(300)};
  Bounds<Pixels> popover;
  Anchored anchored;
  anchored.placement = {AnchorRect{{{Pixels(360), Pixels(280)}, {Pixels(30), Pixels(10)}}, AnchorCorner::BottomRight},
                        AnchorCorner::TopRight};
  anchored.children.emplace_back(FixedLeaf{100, 60, [&](const Bounds<Pixels>& at) { popover = at; }});
  AnyElement e{std::move(anchored)};
  e.prepaint_as_root({}, {AvailableSpace::definite(400), AvailableSpace::definite(300)}, window, app);
  e.paint(window, app);
  EXPECT_EQ(popover, (Bounds<Pixels>{{Pixels(290), Pixels(220)}, {Pixels(100), Pixels(60)}}));
  EXPECT_TRUE(window.offsets.empty());
}

TEST_F(AnchoredTest, WithoutChildrenNothingIsPrepainted) {
  AnyElement e{Anchored{}};
  e.prepaint_as_root({}, {AvailableSpace::definite(400), AvailableSpace::definite(300)}, window, app);
  e.paint(window, app);
  EXPECT_EQ(window.dispatch_parents.size(), 1u);  // the anchored element's own node only
}

}  // namespace
}  // namespace brix

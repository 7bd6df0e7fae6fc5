#include "framework/elements/anchored/anchored.h"

#include <gtest/gtest.h>

#include "framework/style/style.h"
#include "framework/testing/element_test_window.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

// A fixed-size leaf that reports the bounds it is prepainted at.
struct Leaf {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  float width = 0;
  float height = 0;
  Bounds<Pixels>* prepainted_at = nullptr;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&) {
    Style style;
    style.size = {Length::pixels(width), Length::pixels(height)};
    return {window.request_layout(style, {}), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&,
                          ElementWindow&, App&) {
    if (prepainted_at) *prepainted_at = bounds;
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, ElementWindow&,
             App&) {}
};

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
  anchored.children.emplace_back(Leaf{100, 60, &popover});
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

#include "framework/elements/deferred.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/testing/element_test_fixture.h"

namespace brix {
namespace {

// Notes its prepaint and paint in the log.
struct Probe {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::vector<std::string>* log;
  std::string name;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&) {
    return {window.request_layout(Style{}, {}), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, ElementWindow&,
                          App&) {
    log->push_back("prepaint " + name);
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, ElementWindow&,
             App&) {
    log->push_back("paint " + name);
  }
};

class DeferredTest : public testing::ElementTestFixture {
 protected:
  std::vector<std::string> log;
  AnyElement probe(std::string name) { return AnyElement(Probe{&log, std::move(name)}); }
  // Deferred elements nested `depth` deep around a probe.
  AnyElement nested(int depth) {
    AnyElement inner = probe("innermost");
    for (int i = 0; i < depth; ++i) inner = AnyElement(deferred(inner));
    return inner;
  }
  void draw_with_deferred(AnyElement root) {
    root.prepaint_as_root({}, {AvailableSpace::definite(200), AvailableSpace::definite(200)}, window, app);
    prepaint_deferred_draws(window.deferred_draws, window, app);
    root.paint(window, app);
    paint_deferred_draws(window.deferred_draws, window, app);
  }
};

TEST_F(DeferredTest, DeferredChildrenDrawAfterTheTreeByAscendingPriorityInRecordingOrder) {
  draw_with_deferred(AnyElement(div()
                                    .child(AnyElement(deferred(probe("first 5"), 5)))
                                    .child(AnyElement(deferred(probe("1"), 1)))
                                    .child(AnyElement(deferred(probe("second 5"), 5)))
                                    .child(probe("tree"))));
  EXPECT_EQ(log, (std::vector<std::string>{"prepaint tree", "prepaint 1", "prepaint first 5", "prepaint second 5",
                                           "paint tree", "paint 1", "paint first 5", "paint second 5"}));
}

TEST_F(DeferredTest, TenLevelsOfDeferringDraw) {
  draw_with_deferred(nested(10));
  EXPECT_EQ(log, (std::vector<std::string>{"prepaint innermost", "paint innermost"}));
}

TEST_F(DeferredTest, AnEleventhLevelStops) {
  EXPECT_DEATH(draw_with_deferred(nested(11)), "Exceeded maximum \\(10\\) deferred depth");
}

TEST_F(DeferredTest, ADeferredChildIsNotClippedByItsAncestors) {
  Div clipping = div();
  clipping.style().size = {Length::pixels(10), Length::pixels(10)};
  clipping.style().overflow = {Overflow::Hidden, Overflow::Hidden};
  SceneBounds seen;
  struct MaskProbe {
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;
    SceneBounds* seen;
    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                       App&) {
      return {window.request_layout(Style{}, {}), {}};
    }
    std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&,
                            ElementWindow& window, App&) {
      *seen = window.quad_paint_context().content_mask;
      return {};
    }
    void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, ElementWindow&,
               App&) {}
  };
  draw_with_deferred(AnyElement(std::move(clipping).child(AnyElement(deferred(AnyElement(MaskProbe{&seen}))))));
  EXPECT_EQ(seen.size.width, 1000);  // the whole test window, not the 10 × 10 clip
}

}  // namespace
}  // namespace brix

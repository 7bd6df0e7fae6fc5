#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

#include "framework/elements/element.h"
#include "framework/layout/layout_engine.h"
#include "framework/testing/element_test_fixture.h"

namespace brix {
namespace {

// A leaf measured like a list's content: its measure answers a captured size. It keys its
// node by the path hash it is laid out under and notes that key.
struct MeasuredLeaf {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;

  std::optional<ElementId> element_id;
  float width = 120;
  float height = 500;
  std::vector<uint64_t>* keys = nullptr;

  std::optional<ElementId> id() const { return element_id; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&) {
    uint64_t key = window.path_hashes().hash_with_id("leaf");
    if (keys) keys->push_back(key);
    LayoutEngine& engine = *window.layout_engine_slot();
    return {engine.request_measured_layout(key, Style{}, window.rem_size().value, window.scale_factor(),
                                           content_size_measure(width, height), true),
            {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, ElementWindow&,
                          App&) {
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, ElementWindow&,
             App&) {}
};

class CallMeasureTest : public testing::ElementTestFixture {
 protected:
  // Measures a fresh item at `index` in one frame and answers the key it was laid out under.
  uint64_t measure_in_frame(std::optional<ElementId> id, uint64_t index) {
    std::vector<uint64_t> keys;
    AnyElement item{MeasuredLeaf{.element_id = std::move(id), .keys = &keys}};
    window.engine->call_measure(window, item, index, kSpace, app);
    window.engine->end_frame();
    arena.clear();
    return keys.at(0);
  }

  static constexpr Size<AvailableSpace> kSpace{AvailableSpace::definite(300), AvailableSpace::min_content()};
};

using CallMeasureDeathTest = CallMeasureTest;

TEST_F(CallMeasureTest, AnItemIsLaidOutAsARootInTheRoomGiven) {
  AnyElement item{MeasuredLeaf{}};
  // The content-size measure takes the definite width and keeps its own height.
  EXPECT_EQ(window.engine->call_measure(window, item, 0, kSpace, app), (Size<Pixels>{Pixels(300), Pixels(500)}));
  EXPECT_TRUE(window.hashes.empty());
  EXPECT_TRUE(window.ids.empty());
}

TEST_F(CallMeasureTest, AnItemWithoutAnIdFollowsItsIndexAndOneWithAnIdKeepsItsOwn) {
  uint64_t unnamed_at_3 = measure_in_frame(std::nullopt, 3);
  EXPECT_EQ(measure_in_frame(std::nullopt, 3), unnamed_at_3);
  EXPECT_NE(measure_in_frame(std::nullopt, 4), unnamed_at_3);
  uint64_t named_at_3 = measure_in_frame(ElementId("row"), 3);
  EXPECT_EQ(measure_in_frame(ElementId("row"), 4), named_at_3);
  EXPECT_NE(named_at_3, unnamed_at_3);
}

TEST_F(CallMeasureTest, KeysClaimedWhileMeasuringSurviveAFrameWithoutThem) {
  uint64_t measured = measure_in_frame(std::nullopt, 0);
  ASSERT_NE(window.engine->claim(measured), nullptr);
  EXPECT_TRUE(window.engine->claim(measured)->claimed_while_measuring);
  // Outside the measure the depth is back to zero: a key claimed now goes with its frame.
  window.engine->request_layout(1, Style{}, 16, 1, {});
  EXPECT_FALSE(window.engine->claim(1)->claimed_while_measuring);
  window.engine->end_frame();
  window.engine->end_frame();
  EXPECT_NE(window.engine->claim(measured), nullptr);
  EXPECT_EQ(window.engine->claim(1), nullptr);
}

TEST_F(CallMeasureDeathTest, AnItemFromAClearedArenaStops) {
  EXPECT_DEATH(
      {
        AnyElement item{MeasuredLeaf{}};
        arena.clear();
        window.engine->call_measure(window, item, 0, kSpace, app);
      },
      "attempted to dereference an ArenaRef after its Arena was cleared");
}

}  // namespace
}  // namespace brix

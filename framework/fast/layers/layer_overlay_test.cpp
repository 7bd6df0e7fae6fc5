/*
 * Runs the overlay split over a table of small operation lists and checks which operations land in
 * the base and which in the overlay. Expectations are written as indices into the input list, so a
 * case states both membership and sequence without repeating the operations.
 */
#include "framework/fast/layers/layer_overlay.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

// Which operations each side of the split holds, by their place in the run.
struct ExpectedOverlaySplit {
  // In ascending order, because the base keeps the sequence of the run.
  std::vector<size_t> base;
  std::vector<size_t> overlay;  // in the order taken
};

struct LayerOverlayCase {
  std::string name;
  std::vector<SceneOp> operations;
  // Empty when the run must be refused and no split returned.
  std::optional<ExpectedOverlaySplit> split;
};

bool same_split_operation(const SceneOp& a, const SceneOp& b) {
  // Equal variant indices are what make the unchecked use of the second operand as a primitive
  // further down valid.
  if (a.index() != b.index()) return false;
  const Primitive* pa = as_primitive(a);
  // Markers and clips are compared by kind alone; their bounds are not looked at.
  if (!pa) return true;
  const Primitive& pb = std::get<Primitive>(b);
  return pa->index() == pb.index() && bounds_of(*pa) == bounds_of(pb) && order_of(*pa) == order_of(pb);
}

std::vector<LayerOverlayCase> layer_overlay_cases() {
  // The grown box spans 9 to 21 on both axes. A quad starting at x 21 therefore shares just an
  // edge and stays, while one at 15 to 25 is taken. The next quad, 22 to 32, misses the path but
  // overlaps that second quad, so it follows into the overlay.
  const SceneBounds path_box = rect(10, 10, 10, 10);  // grown to (9, 9, 12, 12)
  return {
      {"no path: no split", {ordered(quad(rect(0, 0, 50, 50)), 1), ordered(glyph(path_box), 2)}, std::nullopt},
      {"a path and a rounded clip: no split",
       {open_clip(rect(0, 0, 50, 50)), ordered(path(path_box), 1), close_clip()},
       std::nullopt},
      {"a lone path goes over, its layer markers stay",
       {PushLayer{rect(0, 0, 50, 50)}, ordered(path(path_box), 1), PopLayer{}},
       ExpectedOverlaySplit{{0, 2}, {1}}},
      {"a quad touching the grown path at an edge stays",
       {ordered(path(path_box), 1), ordered(quad(rect(21, 10, 5, 5)), 2)},
       ExpectedOverlaySplit{{1}, {0}}},
      {"what overlaps something taken is taken too",
       {ordered(path(path_box), 1), ordered(quad(rect(15, 15, 10, 10)), 2), ordered(quad(rect(22, 22, 10, 10)), 3)},
       ExpectedOverlaySplit{{}, {0, 1, 2}}},
      {"a quad drawn before the path stays",
       {ordered(quad(rect(0, 0, 50, 50)), 1), ordered(path(path_box), 2)},
       ExpectedOverlaySplit{{0}, {1}}},
      {"draw order decides, not the place in the run",
       {ordered(quad(rect(12, 12, 4, 4)), 5), ordered(path(path_box), 1)},
       ExpectedOverlaySplit{{}, {1, 0}}},
      // Equal orders: shadows sort before paths, sprites after them.
      {"ties are broken by kind",
       {ordered(glyph(rect(12, 12, 4, 4)), 1), ordered(shadow(rect(12, 12, 4, 4)), 1), ordered(path(path_box), 1)},
       ExpectedOverlaySplit{{1}, {2, 0}}},
      {"overlapping the union between two paths is not enough",
       {ordered(path(rect(0, 0, 10, 10)), 1), ordered(path(rect(100, 0, 10, 10)), 1),
        ordered(quad(rect(50, 0, 10, 10)), 2)},
       ExpectedOverlaySplit{{2}, {0, 1}}},
      {"what the mask hides overlaps nothing",
       {ordered(path(path_box), 1), ordered(quad(rect(12, 12, 4, 4), rect(40, 40, 5, 5)), 2)},
       ExpectedOverlaySplit{{1}, {0}}},
  };
}

TEST(LayerOverlayTest, TakesPathsAndWhatIsDrawnOverThem) {
  for (const LayerOverlayCase& c : layer_overlay_cases()) {
    std::optional<OverlaySplit> split = LayerOverlay::collect(c.operations);
    // A mismatch ends the whole test here, so the cases after it do not run.
    ASSERT_EQ(split.has_value(), c.split.has_value()) << c.name;
    if (!split) continue;
    // Sizes are asserted before the loop because the expected list is indexed by the actual list's
    // positions.
    ASSERT_EQ(split->base.size(), c.split->base.size()) << c.name;
    for (size_t i = 0; i < split->base.size(); ++i) {
      EXPECT_TRUE(same_split_operation(split->base[i], c.operations[c.split->base[i]])) << c.name << ", base " << i;
    }
    ASSERT_EQ(split->overlay.size(), c.split->overlay.size()) << c.name;
    for (size_t i = 0; i < split->overlay.size(); ++i) {
      EXPECT_TRUE(same_split_operation(split->overlay[i], c.operations[c.split->overlay[i]]))
          << c.name << ", overlay " << i;
    }
  }
}

}  // namespace
}  // namespace brix

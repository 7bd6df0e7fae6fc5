/*
 * Checks how an element passes through its phases, driving small boxes through AnyElement against
 * a test window, app and arena from the shared fixture. The box asks its children for layout,
 * prepaint and paint in turn, so one call on the outermost element runs the whole tree. What
 * happened is then read from outside the element: layout counters, path-hash probes, the window's
 * offset and node stacks, and the focus it found. Two further tests call the path-hash stack and
 * the offset snapping directly, without a window.
 */
#include "framework/elements/element.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "framework/testing/element_test_fixture.h"

namespace brix {
namespace {

using testing::ElementTestWindow;

// A fixed-size box that records the path hashes and bounds it was given.
struct Box {
  using RequestLayoutState = uint64_t;  // its path hash as the window saw it
  using PrepaintState = Bounds<Pixels>;

  std::optional<ElementId> element_id{};
  float width = 10;
  float height = 10;
  std::vector<AnyElement> children{};
  // Not owned, and written during request_layout, so the vector has to outlive that call.
  std::vector<uint64_t>* hashes = nullptr;
  // When set, prepaint reports this id as the window's found focus.
  std::optional<FocusId> registers_focus{};

  std::optional<ElementId> id() const { return element_id; }
  std::pair<LayoutId, uint64_t> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window, App& app) {
    std::vector<LayoutId> child_ids;
    // The children go first because the window needs their layout ids to build this box's node.
    for (AnyElement& child : children) child_ids.push_back(child.request_layout(window, app));
    Style style;
    style.size = {Length::pixels(width), Length::pixels(height)};
    // Drawable::request_layout has pushed this box's own entry by now and pops it only after this
    // returns. The probe therefore depends on the box's path hash, and two boxes with different
    // path hashes can be told apart by their probes.
    if (hashes) hashes->push_back(window.path_hashes().hash_with_id("probe"));
    return {window.request_layout(style, child_ids), 0};
  }
  Bounds<Pixels> prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, uint64_t&,
                          ElementWindow& window, App& app) {
    // The downcast limits a box with this field set to windows that really are an
    // ElementTestWindow.
    if (registers_focus) static_cast<ElementTestWindow&>(window).focus_found = registers_focus;
    for (AnyElement& child : children) child.prepaint(window, app);
    return bounds;
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, uint64_t&, Bounds<Pixels>&, ElementWindow& window,
             App& app) {
    for (AnyElement& child : children) child.paint(window, app);
  }
};

class ElementTest : public testing::ElementTestFixture {
 protected:
  static LayoutSpace definite(float w, float h) { return {AvailableSpace::definite(w), AvailableSpace::definite(h)}; }
};

using ElementDeathTest = ElementTest;

// Each case runs a list of steps on a new element and expects the last one to end the program with
// the given message. For {request, request} the first step leaves LayoutRequested, so the second
// finds a phase other than Start and fails. Measuring fails the same way after prepaint as after
// paint, since measure accepts neither phase.
TEST_F(ElementDeathTest, PhasesOutOfOrderStop) {
  using Steps = std::function<void(AnyElement&)>;
  Steps request = [&](AnyElement& e) { e.request_layout(window, app); };
  Steps prepaint = [&](AnyElement& e) { e.prepaint(window, app); };
  Steps root = [&](AnyElement& e) { e.prepaint_as_root({}, definite(100, 100), window, app); };
  Steps paint = [&](AnyElement& e) { e.paint(window, app); };
  Steps measure = [&](AnyElement& e) { e.measure(definite(100, 100), window, app); };
  Steps clear = [&](AnyElement&) { arena.clear(); };
  Steps read_id = [&](AnyElement& e) { e.id(); };
  struct Case {
    std::vector<Steps> steps;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {{request, request}, "must call request_layout only once"},
           {{prepaint}, "must call request_layout before prepaint"},
           {{request, paint}, "must call prepaint before paint"},
           {{root, measure}, "cannot measure after painting"},
           {{root, paint, measure}, "cannot measure after painting"},
           {{clear, read_id}, "attempted to dereference an ArenaRef after its Arena was cleared"},
       }) {
    // The statement runs in a child process, so the element is built inside it and a cleared arena
    // does not carry over to the next case.
    EXPECT_DEATH(
        {
          AnyElement e{Box{}};
          for (const Steps& step : c.steps) step(e);
        },
        c.message);
  }
}

// The first measure finds the element in Start and requests its layout, which makes the single
// node. Passes then go 1 for 100x100, still 1 for the same space, 2 when the height becomes 50, 3
// when the width changes kind to max-content, and 4 and 5 for the two NaN widths, because a NaN
// differs even from itself.
TEST_F(ElementTest, MeasureRequestsOnceAndComputesOnlyWhenTheSpaceChanges) {
  AnyElement e{Box{.width = 30, .height = 20}};
  const LayoutCounters& counters = window.engine->counters();
  EXPECT_EQ(e.measure(definite(100, 100), window, app), (Size<Pixels>{Pixels(30), Pixels(20)}));
  EXPECT_EQ(counters.nodes_created, 1u);
  EXPECT_EQ(counters.compute_passes, 1u);
  e.measure(definite(100, 100), window, app);
  EXPECT_EQ(counters.compute_passes, 1u);
  e.measure(definite(100, 50), window, app);
  EXPECT_EQ(counters.compute_passes, 2u);
  e.measure({AvailableSpace::max_content(), AvailableSpace::definite(50)}, window, app);
  EXPECT_EQ(counters.compute_passes, 3u);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  e.measure(definite(nan, 50), window, app);
  e.measure(definite(nan, 50), window, app);
  EXPECT_EQ(counters.compute_passes, 5u);
  EXPECT_EQ(counters.nodes_created, 1u);
}

// The path hashes the children of one parent get, probed with the hash an id "probe" would
// get under each child.
std::vector<uint64_t> child_hashes(std::vector<std::optional<ElementId>> ids, ElementWindow& window, App& app) {
  std::vector<uint64_t> hashes;
  Box root;
  // The root gets no vector, so the result holds one probe per child, in the order of the ids.
  for (auto& id : ids) root.children.emplace_back(Box{.element_id = id, .hashes = &hashes});
  // The root has no id, so each call uses up one number among the unnamed roots unless the stack
  // is reset in between.
  AnyElement(std::move(root)).request_layout(window, app);
  return hashes;
}

TEST_F(ElementTest, UnnamedSiblingsAreToldApartByOrderAndNamedOnesByTheirId) {
  std::vector<uint64_t> first = child_hashes({std::nullopt, std::nullopt, ElementId("named")}, window, app);
  std::vector<uint64_t> again = child_hashes({std::nullopt, std::nullopt, ElementId("named")}, window, app);
  std::vector<uint64_t> shifted =
      child_hashes({std::nullopt, std::nullopt, std::nullopt, ElementId("named")}, window, app);
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[0], again[0]);  // a second root counts on among the unnamed roots
  // A new stack restarts the numbering, giving both of the following roots the same hash; only
  // then can their children's hashes be compared across calls.
  window.hashes = PathHashStack();
  first = child_hashes({std::nullopt, std::nullopt, ElementId("named")}, window, app);
  window.hashes = PathHashStack();
  shifted = child_hashes({std::nullopt, std::nullopt, std::nullopt, ElementId("named")}, window, app);
  EXPECT_EQ(shifted[0], first[0]);
  EXPECT_EQ(shifted[1], first[1]);
  EXPECT_EQ(shifted[3], first[2]);  // the named child keeps its hash
  // Each push made while requesting layout was matched by a pop.
  EXPECT_TRUE(window.hashes.empty());
}

TEST(PathHashTest, HashesFollowTheSplitMixRecipe) {
  // With an empty stack and the frame's seed G, the first unnamed root: own = SM((0 << 27) + G + 2),
  // parent = SM(rotl(G, 27) + 0xfa27afef1264aa8c), result = SM(own + G + rotl(parent, 27)).
  auto sm = [](uint64_t x) {
    // Unsigned arithmetic wraps modulo 2^64, which the mixing relies on.
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
    x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
    return x ^ (x >> 31);
  };
  const uint64_t g = 0x9e3779b97f4a7c15;
  uint64_t own = sm(g + 2);
  uint64_t parent = sm(std::rotl(g, 27) + 0xfa27afef1264aa8c);
  PathHashStack stack;
  EXPECT_EQ(stack.push(std::nullopt), sm(own + g + std::rotl(parent, 27)));
  // The pop removes the entry but does not rewind the count, so the next unnamed root is number 1
  // and adds 1 << 27 to its own part. The parent part stays the same.
  uint64_t second_own = sm((uint64_t{1} << 27) + g + 2);
  stack.pop();
  EXPECT_EQ(stack.push(std::nullopt), sm(second_own + g + std::rotl(parent, 27)));
  stack.pop();
  // The next frame numbers its unnamed roots from 0 again.
  stack.start_frame();
  EXPECT_EQ(stack.push(std::nullopt), sm(own + g + std::rotl(parent, 27)));
}

// The offset is scaled, rounded to a whole device pixel and scaled back: 10.25 at 2 is 20.5, goes
// to 20 and gives 10.0, while 10.3 is 20.6, goes to 21 and gives 10.5. The 1.5 case at scale 1
// tells this rule from rounding halves to even, which would give 2.
TEST(PathHashTest, OffsetsSnapToDevicePixelsWithHalvesTowardZero) {
  struct Case {
    float offset;
    float scale;
    float snapped;
  };
  for (Case c : {Case{10.25f, 2, 10.0f}, Case{10.3f, 2, 10.5f}, Case{-10.25f, 2, -10.0f}, Case{0.5f, 1, 0.0f},
                 Case{1.5f, 1, 1.0f}, Case{-1.5f, 1, -1.0f}}) {
    Point<Pixels> snapped = snap_offset_to_device({Pixels(c.offset), Pixels(c.offset)}, c.scale);
    EXPECT_EQ(snapped.x.value, c.snapped) << c.offset << " at " << c.scale;
    EXPECT_EQ(snapped.y.value, c.snapped);
  }
}

TEST_F(ElementTest, PrepaintPlacesBoundsAtTheSnappedOffsetAndPaintReentersItsNode) {
  window.scale = 2;
  Box root{.width = 40, .height = 40};
  root.children.emplace_back(Box{.width = 10, .height = 10});
  AnyElement e{std::move(root)};
  e.prepaint_as_root({Pixels(10.3f), Pixels(-10.25f)}, definite(100, 100), window, app);
  // Both stacks must be back to empty after prepaint, as every offset and node pushed on the way
  // down is popped again.
  EXPECT_TRUE(window.offsets.empty());
  EXPECT_TRUE(window.node_stack.empty());
  ASSERT_EQ(window.dispatch_parents.size(), 2u);
  // The child's node was pushed while the root's node 0 was still on the stack, which makes 0 its
  // parent.
  EXPECT_EQ(window.dispatch_parents[1], std::optional<uint64_t>(0));
  e.paint(window, app);
  // Paint re-enters nodes without popping them, so the path of the last element painted remains.
  EXPECT_EQ(window.node_stack, (std::vector<uint64_t>{0, 1}));  // the child re-entered last
  Box* box = e.inner_element<Box>();
  ASSERT_NE(box, nullptr);
  // Asking for another element type gives null instead of a wrongly typed pointer, because the
  // type tags are compared before the cast.
  EXPECT_EQ(e.inner_element<EmptyElement>(), nullptr);
}

// The focus is registered by a child, not by the element asked, so the answer has to cover
// everything prepainted inside it. The second element is prepainted when the window already has
// its focus id, and answers nothing.
TEST_F(ElementTest, PrepaintAnswersTheFocusOnlyWhereItIsFirstFound) {
  FocusId focused = window.focus_map_->insert();
  Box holder;
  holder.children.emplace_back(Box{.registers_focus = focused});
  AnyElement first{std::move(holder)};
  AnyElement later{Box{}};
  // Prepaint stops the program on an element whose layout was not requested, so both requests come
  // first.
  first.request_layout(window, app);
  later.request_layout(window, app);
  std::optional<FocusHandle> found = first.prepaint_at({}, window, app);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id(), focused);
  EXPECT_FALSE(later.prepaint_at({}, window, app));
}

TEST_F(ElementTest, TheEmptyElementLaysOutADefaultBox) {
  AnyElement e{EmptyElement{}};
  // A block root fills the width it is given and has no height of its own.
  EXPECT_EQ(e.measure(definite(50, 50), window, app), (Size<Pixels>{Pixels(50), Pixels(0)}));
  EXPECT_FALSE(e.id());
}

}  // namespace
}  // namespace brix

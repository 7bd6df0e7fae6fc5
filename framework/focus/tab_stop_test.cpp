/*
 * Checks the visiting order that navigation derives from registered handles. A fixture makes the
 * handles and turns each answer back into its creation position, so expectations read as lists of
 * small numbers. The cases cover sorting by index and group path, wrapping, elements that are not
 * stops, repeated registration and maps without stops.
 */
#include "framework/focus/tab_stop.h"

#include <deque>

#include <gtest/gtest.h>

namespace brix {
namespace {

// Focus handles with tab indices, made in one App's focus map.
struct TabFixture {
  std::shared_ptr<FocusMap> map = std::make_shared<FocusMap>();
  // A deque keeps the references returned by `element` valid while more handles are added at the
  // end.
  std::deque<FocusHandle> handles;

  // A handle with the tab index; `stop` false makes it focusable only.
  const FocusHandle& element(int64_t tab_index, bool stop = true) {
    FocusHandle handle(map);
    handle.set_tab_index(tab_index);
    handle.set_tab_stop(stop);
    handles.push_back(std::move(handle));
    return handles.back();
  }
  size_t position(const std::optional<FocusHandle>& handle) const {
    // No handle and a handle from elsewhere give different values, so a failure shows which of the
    // two happened.
    if (!handle) return SIZE_MAX;
    for (size_t i = 0; i < handles.size(); ++i) {
      if (handles[i].id() == handle->id()) return i;
    }
    return SIZE_MAX - 1;
  }
};

// The order in which `next` visits the stops from no focus: positions in `handles`.
std::vector<size_t> forward(const TabStopMap& map, const TabFixture& f, size_t count) {
  std::vector<size_t> visited;
  std::optional<FocusId> current;
  for (size_t i = 0; i < count; ++i) {
    std::optional<FocusHandle> next = map.next(current);
    visited.push_back(f.position(next));
    // The missing answer is already recorded as SIZE_MAX, so a walk that ends early shows in the
    // result.
    if (!next) break;
    current = next->id();
  }
  return visited;
}

TEST(TabStopMapTest, VisitsByTabIndexThenByRegistration) {
  TabFixture f;
  TabStopMap map;
  for (int64_t index : {2, 0, 1, 0, -1}) map.insert(f.element(index));
  // Position 4 has index -1 and comes first; positions 1 and 3 share index 0 and keep their
  // registration order. The sixth step wraps back to 4.
  EXPECT_EQ(forward(map, f, 6), (std::vector<size_t>{4, 1, 3, 2, 0, 4}));
}

TEST(TabStopMapTest, GroupsSortByTheirPath) {
  TabFixture f;
  TabStopMap map;
  map.insert(f.element(2));  // [2]
  map.begin_group(1);
  map.insert(f.element(5));  // [1, 5]
  map.insert(f.element(0));  // [1, 0]
  map.end_group();
  map.insert(f.element(1));  // [1]
  map.end_group();           // an end without a begin changes nothing
  map.insert(f.element(3));  // [3]
  // The sorted keys are [1], [1, 0], [1, 5], [2], [3]: a prefix comes before the longer keys that
  // extend it, so position 3 precedes the group's elements.
  EXPECT_EQ(forward(map, f, 5), (std::vector<size_t>{3, 2, 1, 0, 4}));
}

TEST(TabStopMapTest, SkipsNonStopsButNavigatesFromThem) {
  TabFixture f;
  TabStopMap map;
  map.insert(f.element(0));
  map.insert(f.element(1, false));
  map.insert(f.element(2));
  // Position 1 lies between the two but is no stop, so it is passed over.
  EXPECT_EQ(f.position(map.next(f.handles[0].id())), 2u);
  EXPECT_EQ(f.position(map.next(f.handles[1].id())), 2u) << "from the focused non-stop's position";
  EXPECT_EQ(f.position(map.prev(f.handles[1].id())), 0u);
  EXPECT_EQ(f.position(map.next(f.handles[2].id())), 0u) << "wraps around";
  EXPECT_EQ(f.position(map.prev(f.handles[0].id())), 2u) << "wraps around";
  EXPECT_EQ(f.position(map.prev(std::nullopt)), 2u);
  EXPECT_EQ(f.position(map.next(FocusId{77, 1})), 0u) << "an unknown focus starts at the first";
}

TEST(TabStopMapTest, TheLastRegistrationOfAHandleWins) {
  TabFixture f;
  TabStopMap map;
  const FocusHandle& twice = f.element(0);
  map.insert(twice);
  map.insert(f.element(1));
  map.insert(twice);
  // Only the later record of the repeated handle survives. Its key [0] still sorts before [1],
  // although it was registered after that element.
  EXPECT_EQ(forward(map, f, 3), (std::vector<size_t>{0, 1, 0}));
  EXPECT_EQ(f.position(map.next(f.handles[1].id())), 0u);
  // Registration after a navigation resets the order.
  map.insert(f.element(-5));
  // The new element is at position 2, and its index -5 puts it first. An order kept from the
  // navigation above would still answer 0.
  EXPECT_EQ(f.position(map.next(std::nullopt)), 2u);
}

TEST(TabStopMapTest, NoStopsMeansNoFocus) {
  TabFixture f;
  TabStopMap map;
  EXPECT_EQ(map.next(std::nullopt), std::nullopt);
  map.insert(f.element(0, false));
  EXPECT_EQ(map.next(std::nullopt), std::nullopt);
  // The map knows this focus, but neither the backward pass nor the wrapped one finds a stop.
  EXPECT_EQ(map.prev(f.handles[0].id()), std::nullopt);
}

TEST(TabStopMapTest, ManyStopsSortTheSameWay) {
  TabFixture f;
  TabStopMap map;
  // 37 and 50 have no common factor, so the indices 0 to 49 each occur once, in scrambled order:
  // 0, 37, 24, 11 and so on.
  for (int64_t i = 0; i < 50; ++i) map.insert(f.element((i * 37) % 50));
  std::vector<size_t> order = forward(map, f, 50);
  // With distinct indices from 0 to 49, the i-th stop visited must have index i.
  for (size_t i = 0; i < 50; ++i) EXPECT_EQ(f.handles[order[i]].tab_index(), static_cast<int64_t>(i));
}

}  // namespace
}  // namespace brix

#include "lib/flexbox/tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace flexbox {
namespace {

const AvailableSize kRoom{AvailableSpace::definite(200), AvailableSpace::definite(100)};

Style sized(float width, float height) {
  Style style;
  style.size = {Dimension::length(width), Dimension::length(height)};
  return style;
}

Style flex_row() {
  Style style;
  style.display = Display::Flex;
  return style;
}

// A leaf whose content is a fixed size; counts how often it is measured and keeps the requests.
struct Fixed : MeasureContext {
  Size<float> content;
  explicit Fixed(Size<float> c) : content(c) {}
};

struct Recorder {
  std::vector<MeasureRequest> requests;
  MeasureFunction function() {
    return [this](const MeasureRequest& request) {
      requests.push_back(request);
      return static_cast<const Fixed&>(request.context).content;
    };
  }
};

Layout layout_of(const Tree& tree, NodeId id) { return *tree.layout(id); }

TEST(FlexboxTreeTest, RemovedIdsAreRejectedAndSlotsComeBackWithNewVersions) {
  Tree tree;
  NodeId a = tree.new_leaf(Style{});
  ASSERT_TRUE(tree.remove(a).ok());
  EXPECT_FALSE(tree.is_live(a));
  NodeId b = tree.new_leaf(Style{});
  EXPECT_EQ(b.index, a.index);
  EXPECT_NE(b.version, a.version);

  auto style = tree.style(a);
  ASSERT_FALSE(style.ok());
  EXPECT_EQ(style.error().to_string(), "invalid LayoutId 0v0");
  std::vector<NodeId> children{a};
  EXPECT_FALSE(tree.set_children(b, children).ok());
  EXPECT_FALSE(tree.layout(a).ok());
  EXPECT_FALSE(tree.mark_dirty(a).ok());
  EXPECT_FALSE(tree.compute_layout(a, kRoom).ok());
  EXPECT_TRUE(tree.children(a).empty());
  EXPECT_FALSE(tree.parent(a).has_value());
}

TEST(FlexboxTreeTest, ChildMovedToAnotherParentKeepsItsNewParent) {
  Tree tree;
  NodeId child = tree.new_leaf(Style{});
  NodeId first = tree.new_leaf(Style{});
  NodeId second = tree.new_leaf(Style{});
  std::vector<NodeId> list{child};
  ASSERT_TRUE(tree.set_children(first, list).ok());
  ASSERT_TRUE(tree.set_children(second, list).ok());
  EXPECT_EQ(tree.parent(child), second);
  // The first parent still lists the child until its own list is set again.
  EXPECT_EQ(tree.children(first).size(), 1u);

  ASSERT_TRUE(tree.set_children(first, {}).ok());
  EXPECT_EQ(tree.parent(child), second);
  ASSERT_TRUE(tree.remove(first).ok());
  EXPECT_EQ(tree.parent(child), second);

  ASSERT_TRUE(tree.remove(second).ok());
  EXPECT_FALSE(tree.parent(child).has_value());
}

TEST(FlexboxTreeTest, RemovingAChildTakesItOutOfItsParentsList) {
  Tree tree;
  NodeId root = tree.new_leaf(flex_row());
  NodeId a = tree.new_leaf(sized(10, 10));
  NodeId b = tree.new_leaf(sized(20, 10));
  std::vector<NodeId> list{a, b};
  ASSERT_TRUE(tree.set_children(root, list).ok());
  ASSERT_TRUE(tree.compute_layout(root, kRoom).ok());
  EXPECT_FALSE(tree.is_dirty(root));
  ASSERT_TRUE(tree.remove(a).ok());
  EXPECT_TRUE(tree.is_dirty(root));
  ASSERT_EQ(tree.children(root).size(), 1u);
  ASSERT_TRUE(tree.compute_layout(root, kRoom).ok());
  EXPECT_EQ(layout_of(tree, b).location.x, 0);
}

TEST(FlexboxTreeTest, UnchangedTreeIsNotLaidOutOrMeasuredAgain) {
  Tree tree;
  Recorder recorder;
  NodeId text = tree.new_leaf_with_context(Style{}, std::make_unique<Fixed>(Size<float>{40, 12}));
  NodeId other = tree.new_leaf(sized(30, 30));
  NodeId row = tree.new_leaf(flex_row());
  std::vector<NodeId> children{text, other};
  ASSERT_TRUE(tree.set_children(row, children).ok());
  NodeId root = tree.new_leaf(Style{});
  std::vector<NodeId> top{row};
  ASSERT_TRUE(tree.set_children(root, top).ok());

  ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());
  EXPECT_FALSE(recorder.requests.empty());
  Layout before = layout_of(tree, text);
  uint64_t row_runs = tree.layout_runs(row);
  uint64_t other_runs = tree.layout_runs(other);

  recorder.requests.clear();
  ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());
  EXPECT_TRUE(recorder.requests.empty());
  EXPECT_EQ(tree.layout_runs(row), row_runs);
  EXPECT_EQ(layout_of(tree, text), before);

  // Dirtying the leaf lays out it and its ancestors again, not its sibling.
  ASSERT_TRUE(tree.mark_dirty(text).ok());
  EXPECT_TRUE(tree.is_dirty(row));
  EXPECT_TRUE(tree.is_dirty(root));
  EXPECT_FALSE(tree.is_dirty(other));
  ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());
  EXPECT_FALSE(recorder.requests.empty());
  EXPECT_GT(tree.layout_runs(row), row_runs);
  EXPECT_EQ(tree.layout_runs(other), other_runs);
  EXPECT_EQ(layout_of(tree, text), before);
}

TEST(FlexboxTreeTest, StyleAndContextChangesWaitForMarkDirtyButChildrenDoNot) {
  Tree tree;
  Recorder recorder;
  NodeId text = tree.new_leaf_with_context(Style{}, std::make_unique<Fixed>(Size<float>{40, 12}));
  NodeId root = tree.new_leaf(flex_row());
  std::vector<NodeId> children{text};
  ASSERT_TRUE(tree.set_children(root, children).ok());
  ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());

  ASSERT_TRUE(tree.set_context(text, std::make_unique<Fixed>(Size<float>{70, 12})).ok());
  ASSERT_TRUE(tree.set_style(text, sized(5, 5)).ok());
  EXPECT_FALSE(tree.is_dirty(text));
  ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());
  EXPECT_EQ(layout_of(tree, text).size.width, 40);

  ASSERT_TRUE(tree.mark_dirty(text).ok());
  ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());
  EXPECT_EQ(layout_of(tree, text).size, (Size<float>{5, 5}));

  NodeId extra = tree.new_leaf(sized(15, 15));
  std::vector<NodeId> two{text, extra};
  ASSERT_TRUE(tree.set_children(root, two).ok());
  EXPECT_TRUE(tree.is_dirty(root));
  ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());
  EXPECT_EQ(layout_of(tree, extra).location.x, 5);
}

// A leaf keeps the padding and border it wrote for a containing block's width while it stays
// clean, and a parent hands its leaves the box it resolved for them: a new style, or a new node
// in a reused slot, must lay out with its own.
TEST(FlexboxTreeTest, NewStyleOrReusedSlotResolvesItsBoxAndLimitsAfresh) {
  auto padded = [](Dimension d) {
    Style style;
    style.padding = {d, d, d, d};
    return style;
  };
  auto bordered = [](float w) {
    Style style;
    style.border = {Dimension::length(w), Dimension::length(w), Dimension::length(w), Dimension::length(w)};
    return style;
  };
  auto at_least = [](Dimension width) {
    Style style;
    style.min_size.width = width;
    return style;
  };
  struct Case {
    const char* name;
    Style before, after;
    float width, padding, border;  // of the 40-wide leaf once `after` applies, in a 200-wide row
  };
  const Case cases[] = {
      {"length padding to another", padded(Dimension::length(4)), padded(Dimension::length(10)), 60, 10, 0},
      {"length padding to a percentage", padded(Dimension::length(4)), padded(Dimension::percent(0.1f)), 80, 20, 0},
      {"percentage padding to a length", padded(Dimension::percent(0.1f)), padded(Dimension::length(4)), 48, 4, 0},
      {"border to a wider one", bordered(2), bordered(6), 52, 0, 6},
      {"minimum width to a smaller one", at_least(Dimension::length(100)), at_least(Dimension::length(50)), 50, 0, 0},
      {"percentage minimum to a length", at_least(Dimension::percent(0.5f)), at_least(Dimension::length(60)), 60, 0, 0},
      {"length minimum to a percentage", at_least(Dimension::length(60)), at_least(Dimension::percent(0.5f)), 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool reuse_slot : {false, true}) {
      SCOPED_TRACE(reuse_slot ? "new node in the old one's slot" : "style replaced");
      Tree tree;
      Recorder recorder;
      NodeId leaf = tree.new_leaf_with_context(c.before, std::make_unique<Fixed>(Size<float>{40, 12}));
      NodeId root = tree.new_leaf(flex_row());
      std::vector<NodeId> children{leaf};
      ASSERT_TRUE(tree.set_children(root, children).ok());
      ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());
      if (reuse_slot) {
        ASSERT_TRUE(tree.remove(leaf).ok());
        NodeId fresh = tree.new_leaf_with_context(c.after, std::make_unique<Fixed>(Size<float>{40, 12}));
        ASSERT_EQ(fresh.index, leaf.index);
        leaf = fresh;
        children = {leaf};
        ASSERT_TRUE(tree.set_children(root, children).ok());
      } else {
        ASSERT_TRUE(tree.set_style(leaf, c.after).ok());
        ASSERT_TRUE(tree.mark_dirty(leaf).ok());
      }
      ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());
      Layout result = layout_of(tree, leaf);
      EXPECT_EQ(result.size.width, c.width);
      EXPECT_EQ(result.padding.left, c.padding);
      EXPECT_EQ(result.border.left, c.border);
    }
  }
}

TEST(FlexboxTreeTest, MeasureSeesTheContentBoxAndReturnsIt) {
  Tree tree;
  Recorder recorder;
  Style style;
  style.padding = {Dimension::length(1), Dimension::length(2), Dimension::length(3), Dimension::length(4)};
  style.border = {Dimension::length(1), Dimension::length(1), Dimension::length(1), Dimension::length(1)};
  NodeId text = tree.new_leaf_with_context(style, std::make_unique<Fixed>(Size<float>{40, 12}));
  NodeId root = tree.new_leaf(Style{});
  std::vector<NodeId> children{text};
  ASSERT_TRUE(tree.set_children(root, children).ok());
  ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());

  // A block child is as wide as its container; its height comes from the content at the
  // content-box width.
  ASSERT_FALSE(recorder.requests.empty());
  const MeasureRequest& last = recorder.requests.back();
  ASSERT_TRUE(last.known.width.has_value());
  EXPECT_EQ(*last.known.width, 200 - 6 - 2);
  EXPECT_EQ(last.node, text);
  Layout layout = layout_of(tree, text);
  EXPECT_EQ(layout.size, (Size<float>{200, 12 + 4 + 2}));
  EXPECT_EQ(layout.padding, (Edges<float>{1, 2, 3, 4}));
  EXPECT_EQ(layout.border, (Edges<float>{1, 1, 1, 1}));
}

TEST(FlexboxTreeTest, RootSizesToItsContentUnderContentConstraints) {
  Tree tree;
  Recorder recorder;
  NodeId a = tree.new_leaf_with_context(Style{}, std::make_unique<Fixed>(Size<float>{40, 12}));
  NodeId b = tree.new_leaf(sized(25, 5));
  NodeId root = tree.new_leaf(flex_row());
  std::vector<NodeId> children{a, b};
  ASSERT_TRUE(tree.set_children(root, children).ok());
  ASSERT_TRUE(tree.compute_layout(root, {AvailableSpace::max_content(), AvailableSpace::max_content()},
                                  recorder.function())
                  .ok());
  EXPECT_EQ(layout_of(tree, root).size, (Size<float>{65, 12}));
}

TEST(FlexboxTreeTest, HiddenSubtreeIsZeroedAndNotMeasured) {
  Tree tree;
  Recorder recorder;
  NodeId text = tree.new_leaf_with_context(Style{}, std::make_unique<Fixed>(Size<float>{40, 12}));
  Style hidden;
  hidden.display = Display::None;
  hidden.size = {Dimension::length(50), Dimension::length(50)};
  NodeId box = tree.new_leaf(hidden);
  std::vector<NodeId> inner{text};
  ASSERT_TRUE(tree.set_children(box, inner).ok());
  NodeId root = tree.new_leaf(flex_row());
  std::vector<NodeId> children{box};
  ASSERT_TRUE(tree.set_children(root, children).ok());
  ASSERT_TRUE(tree.compute_layout(root, kRoom, recorder.function()).ok());
  EXPECT_TRUE(recorder.requests.empty());
  EXPECT_EQ(layout_of(tree, box), Layout{});
  EXPECT_EQ(layout_of(tree, text), Layout{});
}

TEST(FlexboxTreeTest, LayingOutAnInnerNodeLeavesItsAncestorsAlone) {
  Tree tree;
  NodeId leaf = tree.new_leaf(Style{});
  Style column;
  column.display = Display::Flex;
  column.flex_direction = FlexDirection::Column;
  column.padding = {Dimension::length(5), Dimension::length(5), Dimension::length(5), Dimension::length(5)};
  NodeId inner = tree.new_leaf(column);
  std::vector<NodeId> inner_children{leaf};
  ASSERT_TRUE(tree.set_children(inner, inner_children).ok());
  NodeId root = tree.new_leaf(flex_row());
  std::vector<NodeId> children{inner};
  ASSERT_TRUE(tree.set_children(root, children).ok());
  ASSERT_TRUE(tree.compute_layout(root, kRoom).ok());
  Layout root_before = layout_of(tree, root);
  Layout inner_before = layout_of(tree, inner);

  // Pinning the inner node to its own border box and laying it out again from there keeps
  // that box (border-box sizing) and places its children inside it.
  Style pinned = column;
  Size<Dimension> box{Dimension::length(inner_before.size.width), Dimension::length(inner_before.size.height)};
  pinned.size = pinned.min_size = pinned.max_size = box;
  ASSERT_TRUE(tree.set_style(inner, pinned).ok());
  ASSERT_TRUE(tree.mark_dirty(inner).ok());
  ASSERT_TRUE(tree.compute_layout(inner, {AvailableSpace::definite(500), AvailableSpace::definite(500)}).ok());
  EXPECT_EQ(layout_of(tree, inner).size, inner_before.size);
  EXPECT_EQ(layout_of(tree, root), root_before);
  EXPECT_EQ(layout_of(tree, leaf).location, (Point<float>{5, 5}));
}

TEST(FlexboxTreeTest, EachContentWidthIsMeasuredOnlyWhenAskedFor) {
  // An item with a zero flex basis needs only its min-content width (its automatic minimum):
  // its text is never measured at max-content width.
  Tree tree;
  Recorder recorder;
  Style item;
  item.flex_basis = Dimension::length(0);
  item.flex_grow = 1;
  NodeId text = tree.new_leaf_with_context(item, std::make_unique<Fixed>(Size<float>{40, 12}));
  NodeId row = tree.new_leaf(flex_row());
  std::vector<NodeId> children{text};
  ASSERT_TRUE(tree.set_children(row, children).ok());
  ASSERT_TRUE(tree.compute_layout(row, kRoom, recorder.function()).ok());
  int min_content = 0;
  for (const MeasureRequest& r : recorder.requests) {
    EXPECT_NE(r.available.width.kind, AvailableSpace::Kind::MaxContent);
    if (r.available.width.kind == AvailableSpace::Kind::MinContent) ++min_content;
  }
  EXPECT_EQ(min_content, 1);
}

TEST(FlexboxTreeTest, ColumnItemAtItsContentHeightIsLaidOutOnce) {
  Style column = flex_row();
  column.flex_direction = FlexDirection::Column;
  Tree tree;
  NodeId row = tree.new_leaf(flex_row());
  NodeId cell = tree.new_leaf(sized(30, 20));
  std::vector<NodeId> cells{cell};
  ASSERT_TRUE(tree.set_children(row, cells).ok());
  NodeId root = tree.new_leaf(column);
  std::vector<NodeId> rows{row};
  ASSERT_TRUE(tree.set_children(root, rows).ok());
  ASSERT_TRUE(tree.compute_layout(root, {AvailableSpace::definite(200), AvailableSpace::max_content()}).ok());
  EXPECT_EQ(tree.layout_runs(row), 1u);
  EXPECT_EQ(layout_of(tree, row).size, (Size<float>{200, 20}));
  EXPECT_EQ(layout_of(tree, cell).size, (Size<float>{30, 20}));
}

TEST(FlexboxTreeTest, MeasuredBaselineAlignsText) {
  // Two text leaves with different line heights and paddings line up their first lines.
  struct Text : MeasureContext {
    float line;
    explicit Text(float l) : line(l) {}
  };
  MeasureFunction measure = [](const MeasureRequest& r) {
    float line = static_cast<const Text&>(r.context).line;
    return Measurement{{30, r.known.height.value_or(line * 2)}, line};
  };
  Tree tree;
  Style padded;
  padded.padding.top = Dimension::length(6);
  NodeId small = tree.new_leaf_with_context(Style{}, std::make_unique<Text>(10));
  NodeId large = tree.new_leaf_with_context(padded, std::make_unique<Text>(20));
  Style row = flex_row();
  row.align_items = AlignItems::Baseline;
  NodeId root = tree.new_leaf(row);
  std::vector<NodeId> children{small, large};
  ASSERT_TRUE(tree.set_children(root, children).ok());
  ASSERT_TRUE(tree.compute_layout(root, kRoom, measure).ok());
  EXPECT_EQ(layout_of(tree, large).location.y, 0);
  EXPECT_EQ(layout_of(tree, small).location.y, 16);  // 6 + 20 - 10
}

TEST(FlexboxTreeTest, LayoutAndContextReadWithoutACopy) {
  Tree tree;
  NodeId first = tree.new_leaf(sized(10, 10));
  ASSERT_TRUE(tree.compute_layout(first, kRoom).ok());
  const Layout* layout = tree.layout_ref(first);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->size, (Size<float>{10, 10}));
  ASSERT_TRUE(tree.remove(first).ok());
  EXPECT_EQ(tree.layout_ref(first), nullptr);
  const Tree& view = tree;
  EXPECT_EQ(view.context(first), nullptr);
}

TEST(FlexboxTreeTest, NodeNeverLaidOutHasAnEmptyLayout) {
  Tree tree;
  NodeId node = tree.new_leaf(sized(10, 10));
  EXPECT_EQ(layout_of(tree, node), Layout{});
  EXPECT_TRUE(tree.is_dirty(node));
}

}  // namespace
}  // namespace flexbox

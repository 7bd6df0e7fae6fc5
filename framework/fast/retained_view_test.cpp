#include "framework/fast/retained_view.h"

#include <gtest/gtest.h>

#include <optional>

#include "framework/testing/retained_page_window.h"

namespace brix {
namespace {

using PageWindow = testing::RetainedPageWindow;

constexpr uint64_t kViews = 1 + 3 + 3 * 4;

TEST(RetainedViewTest, AViewWhoseReadsDidNotChangeIsReplayedInsteadOfRendered) {
  PageWindow page(true);  // which drew its first frame as it opened
  RetainedDrawCounts idle = page.draw();
  EXPECT_EQ(idle.views_rendered, 0u) << "nothing changed: the page is replayed whole";
  EXPECT_EQ(idle.nodes_replayed, 1u);

  // One row changes: the row, its section and the page render; every other section is
  // replayed, also after an idle frame copied them along with the page.
  for (int row : {1, 2}) {
    testing::change_row(*page.app, page.models.rows[0][row], [](testing::RowModel& m) { m.color.h = 0.1f; });
    RetainedDrawCounts changed = page.draw();
    EXPECT_EQ(changed.views_rendered, 3u) << "row " << row;
    EXPECT_EQ(changed.nodes_replayed, 2u + 3u) << "the two other sections and the section's other rows";
  }
}

TEST(RetainedViewTest, WithRetentionOffEveryViewRendersEveryFrame) {
  PageWindow page(false);
  for (int frame = 0; frame < 3; ++frame) {
    RetainedDrawCounts counts = page.draw();
    EXPECT_EQ(counts.views_rendered, kViews);
    EXPECT_EQ(counts.nodes_replayed, 0u);
  }
  page.with_window([](Window& window, App&) { EXPECT_EQ(window.rendered_frame().retained_tree.size(), 0u); });
}

TEST(RetainedViewTest, AHoverAnswerThatFlipsRebuildsTheViewsThatAskedIt) {
  PageWindow page(true);
  page.draw();
  page.draw();
  // Onto the second section's first swatch.
  std::optional<Point<Pixels>> swatch;
  page.with_window([&](Window& window, App&) {
    const RetainedTree& tree = window.rendered_frame().retained_tree;
    EXPECT_EQ(tree.size(), kViews);
    for (const Hitbox& hitbox : window.rendered_frame().hitboxes) {
      if (!swatch && hitbox.bounds.origin.y.value > 60) swatch = hitbox.bounds.origin;
    }
  });
  ASSERT_TRUE(swatch);
  page.with_window([&](Window& window, App& app) {
    window.dispatch_input(MouseMoveEvent{{swatch->x + Pixels(1), swatch->y + Pixels(1)}, std::nullopt, {}}, app);
  });
  RetainedDrawCounts hovered = page.draw();
  // The swatch's hover listener told its row, which renders; its section and the page
  // splice the row's new output in.
  EXPECT_EQ(hovered.views_rendered, 1u) << "the hovered row";
  EXPECT_EQ(hovered.nodes_spliced, 2u) << "its section and the page";
}

TEST(RetainedViewTest, ANodeCopiedFromAReplayedFrameIsLiveAndPaintedWhereItNowLies) {
  PageWindow page(true);
  page.draw();
  page.draw();
  page.with_window([](Window& window, App&) {
    const RetainedTree& tree = window.rendered_frame().retained_tree;
    ASSERT_EQ(tree.size(), kViews);
    for (size_t i = 0; i < tree.size(); ++i) {
      EXPECT_EQ(tree.node(i).paint_state, NodePaintState::Replayed) << i;
      EXPECT_LE(tree.node(i).paint.end.scene_ops, window.rendered_frame().scene.ops.size()) << i;
    }
    EXPECT_EQ(tree.node(0).subtree_size, kViews - 1);
  });
}

TEST(RetainedViewTest, AViewLaidOutAsABoxRendersAtPrepaintAndOnlyWhenItChanged) {
  for (bool retention : {true, false}) {
    // A box's node serves whatever the switch says.
    PageWindow page(retention, testing::Boxes::SectionsAndRows);
    RetainedDrawCounts idle = page.draw();
    EXPECT_EQ(idle.views_rendered, retention ? 0u : 1u) << "the page alone renders while retention is off";
    EXPECT_EQ(idle.nodes_replayed, retention ? 1u : 3u) << "the page, else its three sections";

    testing::change_row_view(*page.app, page.models.views[2][3], [](testing::RowView& row) { row.cells = 2; });
    RetainedDrawCounts changed = page.draw();
    // The row renders inside its section's kept node; the page splices it in too, or renders
    // while retention is off, and then replays the two other sections.
    EXPECT_EQ(changed.views_rendered, retention ? 1u : 2u);
    EXPECT_EQ(changed.nodes_spliced, retention ? 2u : 1u);
    EXPECT_EQ(changed.nodes_replayed, retention ? 0u : 2u);
  }
}

TEST(RetainedViewTest, ABoxWhoseChangedDescendantIsNoBoxRendersAroundIt) {
  PageWindow page(true, testing::Boxes::Sections);
  page.draw();
  testing::change_row_view(*page.app, page.models.views[1][0], [](testing::RowView& row) { row.label = "Changed"; });
  RetainedDrawCounts changed = page.draw();
  // The row could only be built again at request_layout, which its section's box skipped.
  EXPECT_EQ(changed.views_rendered, 2u) << "the section, in its box, and the row";
  EXPECT_EQ(changed.nodes_spliced, 1u) << "the page";
  EXPECT_EQ(changed.nodes_replayed, 3u) << "the section's other rows";
  EXPECT_EQ(page.draw().nodes_replayed, 1u) << "then the page whole again";
}

TEST(RetainedViewDeathTest, ABoxWithoutAGlobalIdIsLaidOutAndStopsTheProgramAtItsPrepaint) {
  PageWindow page(true, testing::Boxes::SectionsAndRows);
  page.with_window([&](Window& window, App& app) {
    AnyView section = window.rendered_frame().retained_tree.node(1).snapshot->view;
    ASSERT_TRUE(section.cached_style());
    EXPECT_DEATH(
        {
          ViewLayoutState layout = retained_view::request_layout(section, std::nullopt, window, app).second;
          window.push_dispatch_node();  // the node its element's wrapper opens
          retained_view::prepaint(section, std::nullopt, {}, layout, window, app);
        },
        "a view always has an id");
  });
}

}  // namespace
}  // namespace brix

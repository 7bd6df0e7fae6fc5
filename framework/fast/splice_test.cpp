/*
 * Drives whole draws of a small test page and checks how many views rendered, how many nodes were
 * spliced and how many were replayed, then inspects the retained tree the draw left. Other tests
 * call single steps directly on the window between draws: the stash, entering and leaving a
 * recorded context, the copy of one prepaint gap, and the functions that filter layout keys. Those
 * steps work on the window's own stacks and next frame, so such tests put back or clear what they
 * changed. The death tests pin the checks that stop the program when a contract is broken.
 */
#include "framework/fast/splice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/fast/descendant_context.h"
#include "framework/fast/element_stash.h"
#include "framework/testing/retained_page_window.h"

namespace brix::splice {
namespace {

using testing::RowView;

// A page with view retention on whose row views can change themselves.
struct SplicedPage : testing::RetainedPageWindow {
  SplicedPage() : RetainedPageWindow(true) {}
  // The change goes through change_row_view, so the next draw learns which row changed; writing
  // the label straight into the view would leave nothing for it to pick up.
  void relabel(size_t section, size_t row, const char* label) {
    testing::change_row_view(*app, models.views[section][row], [&](RowView& view) { view.label = label; });
  }
};

// One page, three sections and four rows in each, 16 in all. The tree stores a parent before its
// descendants, so section s is node 1 + 5 * s and its row r is the node 1 + r after that: node 3
// is row 1 of section 0.
constexpr size_t kViews = 1 + 3 + 3 * 4;

// The changed row is node 1 + 5 + 1 + 2 = 9. Its ancestors are nodes 0 and 6, which gives the two
// splices.
TEST(SpliceTest, AChangedViewDeepInTheTreeRendersAloneAndItsAncestorsKeepTheirNodes) {
  SplicedPage page;
  page.draw();
  page.relabel(1, 2, "Changed");
  RetainedDrawCounts changed = page.draw();
  EXPECT_EQ(changed.views_rendered, 1u);
  EXPECT_EQ(changed.nodes_spliced, 2u) << "the page and the row's section";
  EXPECT_EQ(changed.nodes_replayed, 0u) << "the other sections and rows are copied with the spliced nodes";
  page.with_window([](Window& window, App&) {
    const RetainedTree& tree = window.rendered_frame().retained_tree;
    ASSERT_EQ(tree.size(), kViews);
    // A node's subtree size leaves the node itself out, so the root counts 15. The splice sets it
    // from the growth of the next tree, and a descendant copied twice or missed would show here.
    EXPECT_EQ(tree.node(0).subtree_size, kViews - 1);
    for (size_t i = 0; i < tree.size(); ++i) {
      EXPECT_TRUE(is_live(tree.node(i).paint_state)) << i;
      // Copied nodes are inserted again, so the lookup by id must lead to the new position.
      EXPECT_EQ(tree.index_of(tree.node(i).id).index, i);
      // Recorded ranges are shifted to where the copies landed in this frame. An end beyond the
      // frame's own output means a range still carries positions of an older frame.
      EXPECT_LE(tree.node(i).prepaint.end.dispatch_nodes, window.rendered_frame().dispatch_tree.size()) << i;
      EXPECT_LE(tree.node(i).paint.end.scene_ops, window.rendered_frame().scene.ops.size()) << i;
    }
  });
  // The spliced nodes serve the next frames whole, and splice again.
  RetainedDrawCounts idle = page.draw();
  EXPECT_EQ(idle.views_rendered, 0u);
  // Replaying the page's node brings its whole subtree along, so the 15 nodes below it are not
  // counted.
  EXPECT_EQ(idle.nodes_replayed, 1u);
  page.relabel(0, 3, "Again");
  RetainedDrawCounts again = page.draw();
  EXPECT_EQ(again.views_rendered, 1u);
  EXPECT_EQ(again.nodes_spliced, 2u);
}

TEST(SpliceTest, ANotifiedViewRendersAndOnlyTheViewsAboveItSplice) {
  SplicedPage page;
  page.draw();
  // A section and two of its rows: the section renders (a notified view never splices) and
  // takes care of its rows itself; the page splices the section in.
  page.relabel(2, 0, "Row");
  // Both rows lie inside the section notified below, so the page must hand over the section alone
  // and not also the rows as entries of its own.
  page.relabel(2, 1, "Row");
  std::optional<EntityId> section;
  page.with_window([&](Window& window, App&) {
    // Index 11: the page is node 0, and each of the two sections before this one takes 1 + 4
    // nodes. No draw has run since the rows changed, so this is still the tree of the first draw.
    const RetainedNode& node = window.rendered_frame().retained_tree.node(1 + 2 * (1 + 4));  // the third section
    section = std::get<element_id::View>(node.id.path->back().value()).entity;
  });
  ASSERT_TRUE(section);
  page.app->notify(*section);
  RetainedDrawCounts counts = page.draw();
  EXPECT_EQ(counts.views_rendered, 1u + 2u) << "the section and its two notified rows";
  EXPECT_EQ(counts.nodes_spliced, 1u) << "the page";
  EXPECT_EQ(counts.nodes_replayed, 2u) << "the section's other rows";
}

TEST(SpliceTest, TheDescendantsOfAGivenUpSpliceAreTakenFromTheStashNotRenderedAgain) {
  SplicedPage page;
  page.draw();
  // A taller row moves the rows after it: the splices are given up after layout, and the
  // row's element, built by the page's splice, is taken by the renders that follow.
  testing::change_row_view(*page.app, page.models.views[0][1], [](RowView& view) { view.tall = true; });
  RetainedDrawCounts counts = page.draw();
  // The counter goes up in the prepaint of a splice, so one given up after layout leaves it at
  // zero.
  EXPECT_EQ(counts.nodes_spliced, 0u);
  // The row; the page and its section; the two rows that moved; the other two sections
  // and their eight rows, which moved too.
  EXPECT_EQ(counts.views_rendered, 1u + 2u + 2u + 2u * 5u);
  // The sum is 15 of the 16 views: just the row above the taller one keeps its place. Rendering
  // the changed row a second time, instead of taking its stashed element, would make it 16.
  page.with_window([](Window& window, App&) { EXPECT_TRUE(window.retained().stash.empty()); });
  EXPECT_EQ(page.draw().views_rendered, 0u);
}

TEST(SpliceTest, AnElementStashedTwiceUnderOneIdIsTakenOnceTheLaterOne) {
  SplicedPage page;
  page.draw();
  page.with_window([&](Window& window, App& app) {
    const RetainedNode& node = window.rendered_frame().retained_tree.node(1);
    // The root id marks which stashing an element came from. The ids are made up and must not
    // reach a real layout, so the element taken is compared and dropped.
    auto stash = [&](uint32_t root) {
      std::vector<SpliceEntry> entries;
      entries.push_back(SpliceEntry{.view = node.snapshot->view,
                                    .layout = view_layout::Taken{},
                                    .layout_keys = {},
                                    .state_keys = {},
                                    .id = node.id,
                                    .reads = DependencySet::empty(),
                                    .node = 1,
                                    .root = LayoutId{root, 1},
                                    .element_hash = 0,
                                    .change = LayoutChange::Unchanged,
                                    .kind = SpliceEntryKind::Rerendered,
                                    .saved_bounds = {},
                                    .dispatch_node = 0,
                                    .prepainted = std::nullopt});
      insert_stashed(window, entries);
    };
    stash(7);
    stash(9);
    auto taken = take_stashed(window, node.id, app);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->second, (LayoutId{9, 1}));
    // Taking drops the earlier element with root 7 too; otherwise it would come out here.
    EXPECT_FALSE(take_stashed(window, node.id, app)) << "a stashed element serves once";
    // Left in the stash on purpose, so that the draw below has something to discard.
    stash(11);
  });
  page.draw();
  page.with_window([](Window& window, App&) { EXPECT_TRUE(window.retained().stash.empty()) << "gone with the build"; });
}

TEST(SpliceTest, LeavingADescendantsContextPutsEveryStackBack) {
  SplicedPage page;
  page.draw();
  page.with_window([](Window& window, App&) {
    const RetainedNode& row = window.rendered_frame().retained_tree.node(3);
    // The values pushed here make the stacks differ from their resting state, so a context that
    // reset them instead of restoring them would be noticed.
    window.element_id_stack().push(ElementId("outer"));
    window.paint_state().element_offset_stack.push_back({Pixels(3), Pixels(4)});
    window.paint_state().rem_size_stack.push_back(Pixels(20));
    window.push_content_mask({{Pixels(1), Pixels(1)}, {Pixels(50), Pixels(50)}});
    window.paint_state().element_opacity = 0.5f;
    std::vector<ElementId> ids = window.element_id_stack().ids();
    // A copy, not a reference: the state it is compared with changes in between.
    WindowPaintState before = window.paint_state();

    DescendantContext saved = enter_descendant_context(window, row.id, *row.snapshot, *row.context);
    // The stack ends at the parent's path, one short of the row's id. The caller pushes the last
    // id itself, as the splice's prepaint and paint do.
    EXPECT_EQ(window.element_id_stack().ids().size(), row.id.size() - 1);
    EXPECT_EQ(window.paint_state().element_opacity, row.context->opacity);
    EXPECT_EQ(window.paint_state().rem_size().value, row.snapshot->base_size);
    leave_descendant_context(window, std::move(saved));

    EXPECT_EQ(window.element_id_stack().ids(), ids);
    EXPECT_EQ(window.paint_state().content_mask_stack, before.content_mask_stack);
    EXPECT_EQ(window.paint_state().element_offset_stack.size(), before.element_offset_stack.size());
    EXPECT_EQ(window.paint_state().rem_size_stack.size(), before.rem_size_stack.size());
    EXPECT_EQ(window.paint_state().element_opacity, 0.5f);
    // Undone by hand, since the window lives on after this block.
    window.element_id_stack().pop();
    window.paint_state().element_offset_stack.pop_back();
    window.paint_state().rem_size_stack.pop_back();
    window.pop_content_mask();
    window.paint_state().element_opacity = 1;
  });
}

// A descendant recorded on a surface of its own: while painting, its stretch of the scene is
// marked as that surface's and what follows as the surface painted before; otherwise the
// surface is the current one until it leaves.
TEST(SpliceTest, ADescendantsSurfaceIsEnteredAsAScenesRangeWhilePainting) {
  SplicedPage page;
  page.with_window([](Window& window, App&) {
    const RetainedNode& row = window.rendered_frame().retained_tree.node(3);
    // Changing a copy keeps the surface out of the record that the rendered tree holds.
    ViewContextRecord context = *row.context;
    const CompositionSurfaceId base{0, 1};
    context.surface = CompositionSurfaceId{4, 1};
    std::vector<SurfaceRangeStart>& ranges = window.next_frame().surface_starts;
    ranges = {{base, 0}};

    DescendantContext prepainting = enter_descendant_context(window, row.id, *row.snapshot, context);
    EXPECT_EQ(window.next_frame().current_surface, context.surface);
    leave_descendant_context(window, std::move(prepainting));
    // Outside painting, the surface is a plain current value, and no range start is added for it.
    EXPECT_EQ(window.next_frame().current_surface, std::nullopt);
    EXPECT_EQ(ranges.size(), 1u);

    window.invalidator()->set_draw_phase(DrawPhase::Paint);
    DescendantContext painting = enter_descendant_context(window, row.id, *row.snapshot, context);
    EXPECT_EQ(window.next_frame().current_surface, std::nullopt);
    leave_descendant_context(window, std::move(painting));
    window.invalidator()->set_draw_phase(DrawPhase::None);
    // Nothing is painted between entering and leaving, so all three starts lie at scene position
    // 0. The last one hands the scene back to the base surface.
    EXPECT_EQ(ranges, (std::vector<SurfaceRangeStart>{{base, 0}, {*context.surface, 0}, {base, 0}}));
    ranges.clear();
  });
}

TEST(SpliceLayoutIdsTest, KeepsTheKeysNoRebuiltDescendantNamesWhetherItsKeysLieInRunsOrNot) {
  struct Case {
    const char* name;
    std::vector<uint64_t> old;
    std::vector<std::vector<uint64_t>> removed;
    std::vector<uint64_t> kept;
  };
  // The cases cover both ways through the function. In the one with a repeated key, {3, 2} is a
  // run at the third and fourth place of {1, 2, 3, 2, 4}; cutting out just that run would leave 1,
  // 2, 4, but the earlier 2 is named as well and must go, which leaves 1, 4.
  const std::vector<Case> cases{
      {"nothing removed", {1, 2, 3}, {{}}, {1, 2, 3}},
      {"one run", {1, 2, 3, 4, 5}, {{2, 3}}, {1, 4, 5}},
      {"two runs in order", {1, 2, 3, 4, 5, 6}, {{2}, {4, 5}}, {1, 3, 6}},
      {"runs covering all", {1, 2, 3}, {{1, 2}, {3}}, {}},
      {"not contiguous", {1, 2, 3, 4, 5}, {{2, 4}}, {1, 3, 5}},
      {"out of order", {1, 2, 3, 4, 5}, {{4}, {2}}, {1, 3, 5}},
      {"a kept key named by another run", {1, 2, 3, 2, 4}, {{3, 2}}, {1, 4}},
      {"a key missing from old", {1, 2, 3}, {{9}}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<std::span<const uint64_t>> removed(c.removed.begin(), c.removed.end());
    EXPECT_EQ(splice_layout_ids(c.old, removed), c.kept) << c.name;
  }
}

TEST(SpliceLayoutIdsTest, AnUnchangedRecordIsKeptAndAChangedOneCopied) {
  auto old = std::make_shared<const NodeLayoutRecord>(NodeLayoutRecord{nullptr, 5, {1, 2}, {}, LayoutId{3, 1}, 16});
  // Compares the pointers: equal lists must give back the same shared record, not an equal copy.
  EXPECT_EQ(updated_layout_record({1, 2}, {}, old), old);
  std::shared_ptr<const NodeLayoutRecord> changed = updated_layout_record({1, 4}, {}, old);
  EXPECT_NE(changed, old);
  EXPECT_EQ(changed->layout_keys, (std::vector<uint64_t>{1, 4}));
  EXPECT_EQ(changed->root, old->root);
  EXPECT_EQ(changed->parent_hash, old->parent_hash);
}

// A page whose first row shows a badge drawn after the tree, and the gap of the last frame's
// prepaint output that holds the badge's record (and, with `with_parent`, its parent dispatch
// node).
struct BadgedPage : SplicedPage {
  BadgedPage() {
    testing::change_row_view(*app, models.views[0][0], [](RowView& view) { view.badge = true; });
    draw();
  }
  // Covers the first deferred draw and, in dispatch nodes, either [parent, parent + 1) or the
  // empty range [parent, parent). Positions not set here stay equal at both ends, so nothing else
  // is copied.
  static PrepaintRange badge_gap(const Window& window, bool with_parent) {
    PrepaintRange gap;
    gap.end.deferred_draws = 1;
    uint64_t parent = window.rendered_frame().deferred_draws.at(0).dispatch_node;
    gap.start.dispatch_nodes = parent;
    gap.end.dispatch_nodes = with_parent ? parent + 1 : parent;
    return gap;
  }
  static void copy_gap(Window& window, const PrepaintRange& gap) {
    fast_dispatch::SpliceRecord splice;
    std::vector<fast_dispatch::CopiedDispatchRange> copies;
    // The predicate leaves out no element-state key, as there are no rebuilt descendants here.
    window.reuse_prepaint_gap(gap, splice, copies, [](const ElementStateKey&) { return false; });
  }
};

TEST(SpliceTest, AGapCopiesTheDeferredDrawsItHoldsUnderTheCopiesOfTheirParents) {
  BadgedPage page;
  page.with_window([](Window& window, App&) {
    const std::vector<DeferredDraw>& rendered = window.rendered_frame().deferred_draws;
    ASSERT_EQ(rendered.size(), 1u);
    EXPECT_FALSE(rendered[0].element) << "a drawn frame keeps the record, not the element";
    EXPECT_FALSE(rendered[0].open_nodes.empty()) << "deferred inside the row's node";
    BadgedPage::copy_gap(window, BadgedPage::badge_gap(window, true));
    const std::vector<DeferredDraw>& copied = window.next_frame().deferred_draws;
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_FALSE(copied[0].element);
    EXPECT_TRUE(copied[0].open_nodes.empty());
    // The index is mapped through the copied dispatch range: the parent, wherever it lay in the
    // last frame, is the single node copied into an empty tree, so it becomes 0.
    EXPECT_EQ(copied[0].dispatch_node, 0u) << "the parent's copy is the next frame's first node";
    EXPECT_EQ(copied[0].paint_range.end, rendered[0].paint_range.end);
    // Without this the copies would still lie in the next frame when it is built.
    window.next_frame().clear();
  });
}

using SpliceDeathTest = ::testing::Test;

TEST(SpliceDeathTest, ACopiedDeferredDrawWhoseParentWasNotCopiedStopsTheProgram) {
  BadgedPage page;
  page.with_window([](Window& window, App&) {
    // The statement runs in a child process, so the half-made copy never reaches this window and
    // needs no clearing.
    EXPECT_DEATH(BadgedPage::copy_gap(window, BadgedPage::badge_gap(window, false)),
                 "a copied deferred draw hangs off a copied node");
  });
}

TEST(SpliceDeathTest, ARebuiltDescendantWithoutAnIdStopsTheProgram) {
  EXPECT_DEATH(last_element_id(GlobalElementId{}), "a view has an id");
}

TEST(SpliceDeathTest, AViewWithoutAGlobalIdStopsTheProgramWhileRetaining) {
  SplicedPage page;
  page.with_window([&](Window& window, App& app) {
    AnyView row = window.rendered_frame().retained_tree.node(3).snapshot->view;
    EXPECT_DEATH(retained_view::request_layout(row, std::nullopt, window, app), "a view always has an id");
    // Prepaint swaps the layout state for this value when it uses it up, so passing it in stands
    // for a second prepaint of the same element.
    ViewLayoutState taken = view_layout::Taken{};
    GlobalElementId id = window.rendered_frame().retained_tree.node(3).id;
    EXPECT_DEATH(
        {
          window.push_dispatch_node();  // the node its element's wrapper opens
          retained_view::prepaint(row, id, {}, taken, window, app);
        },
        "internal error: entered unreachable code: a view is prepainted once");
  });
}

}  // namespace
}  // namespace brix::splice

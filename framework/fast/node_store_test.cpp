/*
 * Checks the retained tree's index, the comparison of text styles, and the log of pointer reads
 * that decides whether recorded output still stands. The tree and style tests work on plain
 * values. The hover tests open a window through the test app, record a read, then change the
 * pointer, the modifiers or the hit test and ask whether the record still holds.
 */
#include "framework/fast/node_store.h"

#include <gtest/gtest.h>

#include "framework/fast/hover_reads.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

using testing::TestApp;

// The hash is the caller's choice, so two different paths can be made to collide. Each call
// allocates its own path, so equality cannot rest on a shared pointer.
GlobalElementId id_of(std::vector<ElementId> path, uint64_t hash) {
  return {std::make_shared<const std::vector<ElementId>>(std::move(path)), hash};
}

TEST(RetainedTreeTest, AnIdInsertedTwiceInOneFrameLeavesNeitherNodeLive) {
  RetainedTree tree;
  GlobalElementId id = id_of({ElementId("a")}, 7);
  RetainedNode first;
  first.id = id;
  first.paint_state = NodePaintState::Painted;
  EXPECT_EQ(tree.insert(first), 0u);
  EXPECT_TRUE(tree.index_of(id).live);
  // The copy is marked painted too, so both nodes would count as live if the tree did not handle
  // the repeated id.
  RetainedNode second = first;
  EXPECT_EQ(tree.insert(second), 1u);
  RetainedTree::Lookup found = tree.index_of(id);
  EXPECT_TRUE(found.mapped);
  EXPECT_EQ(found.index, 0u) << "the map keeps naming the first";
  EXPECT_FALSE(found.live);
  EXPECT_FALSE(tree.index_of(id_of({ElementId("b")}, 7)).mapped) << "same hash, another path";
  EXPECT_TRUE(tree.index_of(id_of({ElementId("a")}, 7)).mapped) << "an equal path in another allocation";
}

TEST(RetainedTreeTest, TextStylesCompareColoursByTheirBits) {
  TextStyle a = TextStyle::default_style();
  TextStyle b = a;
  EXPECT_TRUE(text_style_equal(a, b));
  // As floats 0 and -0 compare equal; just the sign bit tells them apart.
  b.color.l = -0.0f;
  a.color.l = 0.0f;
  EXPECT_FALSE(text_style_equal(a, b)) << "0 and -0 differ";
  // Each case starts again from a copy of a, so that a single field differs.
  b = a;
  b.font_size = AbsoluteLength::pixels(13);
  EXPECT_FALSE(text_style_equal(a, b));
  b = a;
  b.underline = UnderlineStyle{Pixels(1), std::nullopt, true};
  EXPECT_FALSE(text_style_equal(a, b));
}

TEST(HoverReadsTest, ThePointersKeysAreLoggedWhileTrackingAndStampedWhenTheyChange) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    // Each scope surrounds one read, so each set holds exactly one key and can be checked by
    // itself.
    ReadPositions scope = dependency_scope::open(app);
    (void)window.mouse_position();
    DependencySet pointer = dependency_scope::close(app, scope).first;
    scope = dependency_scope::open(app);
    (void)window.modifiers();
    DependencySet keys = dependency_scope::close(app, scope).first;
    EXPECT_EQ(*pointer.globals, std::vector<TypeId>{pointer_position_key()});
    EXPECT_EQ(*keys.globals, std::vector<TypeId>{pointer_buttons_key()});
    (void)window.mouse_position();
    EXPECT_TRUE(app.global_reads().borrow()->empty()) << "nothing is logged outside a scope";

    window.dispatch_input(MouseMoveEvent{{Pixels(3), Pixels(4)}, std::nullopt, {}}, app);
    EXPECT_TRUE(globals_or_versions_changed(app, pointer)) << "a move stamps the position";
    EXPECT_FALSE(globals_or_versions_changed(app, keys));
    Modifiers shift;
    shift.shift = true;
    // The position repeats the last event's, so the modifier is the sole change.
    window.dispatch_input(MouseMoveEvent{{Pixels(3), Pixels(4)}, std::nullopt, shift}, app);
    EXPECT_TRUE(globals_or_versions_changed(app, keys)) << "a modifier stamps only the buttons";
  }));
}

TEST(HoverReadsTest, HoverAnswersAreRecordedOnlyWhileRetainedOutputIsBuilt) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
    HitTest hit;
    hit.ids.push_back(HitboxId{5});
    hit.hover_count = 1;
    window.set_hit_test(hit);
    RetainedWindowState& retained = window.retained();
    EXPECT_TRUE(window.is_hitbox_hovered(5));
    EXPECT_TRUE(retained.pending_hover_reads.empty());
    // An open node id is what turns recording on: the same question asked above left no entry.
    retained.open_node_ids.push_back(id_of({ElementId("view")}, 1));
    EXPECT_FALSE(window.is_hitbox_hovered(6));
    EXPECT_TRUE(window.is_hitbox_hovered(5));
    EXPECT_EQ(retained.pending_hover_reads, (std::vector<HoverRead>{{6, false}, {5, true}}));
    EXPECT_TRUE(hover_reads_unchanged(window, retained.pending_hover_reads));
    // With nothing hit, {6, false} still holds but {5, true} does not, and one changed answer is
    // enough.
    window.set_hit_test(HitTest{});
    EXPECT_FALSE(hover_reads_unchanged(window, retained.pending_hover_reads)) << "the pointer left hitbox 5";
    window.capture_pointer(5);
    EXPECT_TRUE(hover_reads_unchanged(window, retained.pending_hover_reads)) << "a captured hitbox is hovered";
    // The node id was opened by hand, so it and its reads are taken away before the update ends.
    retained.open_node_ids.clear();
    retained.pending_hover_reads.clear();
  }));
}

}  // namespace
}  // namespace brix

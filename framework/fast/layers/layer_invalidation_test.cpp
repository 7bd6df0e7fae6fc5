/*
 * Tests the change checks against a hand-built window state with one view and one scroller inside
 * it. Each test changes the CheckFixture's fields directly, as painting or a state change would,
 * and then asks a check through a new cx(). The untouched fixture is set up to count as clean, so
 * a failing check points to the change the test made. The watched counts and the change queue are
 * reached through current() and not held by the fixture, so they are not reset with it.
 */
#include "framework/fast/layers/layer_invalidation.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/app/watched_entities.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

using testing::TestApp;

// Goes through an ElementIdStack so that the hash is computed from the path, letting ids built
// separately from equal paths find each other in the sets and maps.
GlobalElementId path_id(std::vector<ElementId> path) {
  ElementIdStack stack;
  for (const ElementId& id : path) stack.push(id);
  return GlobalElementId{std::make_shared<const std::vector<ElementId>>(stack.ids()), stack.top_hash()};
}

struct Note {};

// A window's retained state around a scrolling element inside one view, without a window.
struct CheckFixture {
  // The order of these fields matters: the app is borrowed from the test app, the view is created
  // through the app, and the ids below are built from the view.
  TestApp test;
  AppMut app = test.borrow();
  Entity<Note> view_entity = app->new_entity<Note>([](Context<Note>&) { return Note{}; });
  EntityId view = view_entity.entity_id();
  GlobalElementId view_id = path_id({ElementId::view(view)});
  // The path extends the view's, which puts the element below the view's node for the prefix
  // checks.
  GlobalElementId element = path_id({ElementId::view(view), "scroller"});
  LayerInvalidationState state;
  LayerMap layers;
  LayerIdCounter ids;
  // Makes the view the innermost enclosing one. It has to be the same id as the node's in the
  // tree, or view_state would not find the node and would answer Stale.
  std::vector<GlobalElementId> open_node_ids{view_id};
  RetainedTree rendered_tree;
  EntityIdSet dirty_views;
  EntityIdSet splice_views;
  EntityIdMap<std::pair<uint64_t, uint64_t>> rendered_views;
  std::vector<EntityId> view_stack{view};
  // Reports hover reads as unchanged, so they never decide a result in these tests.
  std::function<bool(std::span<const HoverRead>)> hover_check = [](std::span<const HoverRead>) { return true; };

  // Gives the tree the one node view_state looks up. Its reads are empty and it has no render
  // reads, so nothing in it can look changed.
  CheckFixture() {
    RetainedNode node;
    node.id = view_id;
    node.own_reads = DependencySet::empty();
    node.subtree_reads = DependencySet::empty();
    rendered_tree.insert(std::move(node));
  }

  // Call it again after each change to the fixture: the spans in a context keep the size they had
  // when it was made, so an older one would miss a cleared or grown vector.
  LayerCheckContext cx() {
    return LayerCheckContext{*app,        state,        layers,         open_node_ids, rendered_tree,
                             dirty_views, splice_views, rendered_views, view_stack,    hover_check};
  }
};

// A bump before the entity is watched is lost, which is why the count is 0 right after acquire,
// and then 2 after two bumps.
TEST(WatchedEntitiesTest, CountsNotificationsOnlyWhileWatched) {
  WatchedEntities& watched = WatchedEntities::current();
  EntityId id{11, 1};
  watched.release(id);
  EXPECT_FALSE(watched.watched(id)) << "releasing an entity not watched changes nothing";
  watched.bump(id);
  watched.acquire(id);
  EXPECT_EQ(watched.notify_count(id), 0u);
  watched.bump(id);
  watched.bump(id);
  EXPECT_EQ(watched.notify_count(id), 2u);
  watched.release(id);
  EXPECT_FALSE(watched.watched(id));
  watched.acquire(id);
  EXPECT_EQ(watched.notify_count(id), 0u) << "watching again starts again";
  watched.release(id);
}

TEST(WatchedEntitiesTest, TheAppCountsNotificationsOfWatchedEntities) {
  CheckFixture f;
  WatchedEntities::current().acquire(f.view);
  f.app->notify(f.view);
  EXPECT_EQ(WatchedEntities::current().notify_count(f.view), 1u);
  WatchedEntities::current().release(f.view);
}

// The second note has its own id as source and no cell, while the change names a cell and no
// owner, so neither way of matching applies to it.
TEST(LayerInvalidationTest, QueuedStateChangesInvalidateTheElementsThatNotedTheState) {
  CheckFixture f;
  VersionCellRef cell = make_version_cell();
  f.state.note_element_paint(f.element, ElementNote{f.view, cell->id, cell, cell->version, 0});
  GlobalElementId other = path_id({"other"});
  f.state.note_element_paint(other, ElementNote{f.view, other, nullptr, 0, 0});
  ++cell->version;
  StateChangeQueue::current().push(StateChange{std::nullopt, cell->id});
  f.state.begin_frame();
  EXPECT_TRUE(f.state.invalidated.contains(f.element));
  EXPECT_FALSE(f.state.invalidated.contains(other));
  ASSERT_NE(f.state.self_notifies.find(f.view), nullptr);
  EXPECT_EQ(*f.state.self_notifies.find(f.view), 1u);
  EXPECT_TRUE(f.state.has_pending_change(StateChange{std::nullopt, cell->id}));
  // Nothing but end_frame clears the counts, so a second begin_frame would show 2 here if it saw
  // the change again.
  f.state.begin_frame();
  EXPECT_EQ(*f.state.self_notifies.find(f.view), 1u) << "the queue was drained";
}

TEST(LayerInvalidationTest, AnElementIsInvalidatedByTheSetOrByItsStateMoving) {
  CheckFixture f;
  VersionCellRef cell = make_version_cell();
  EXPECT_FALSE(layer_invalidation::is_element_invalidated(f.cx(), f.element));
  f.state.note_element_paint(f.element, ElementNote{f.view, cell->id, cell, cell->version, 0});
  EXPECT_FALSE(layer_invalidation::is_element_invalidated(f.cx(), f.element));
  // The note's source is the cell's id, not an element id, so having a cell is not enough.
  EXPECT_FALSE(layer_invalidation::note_has_owner_and_cell(f.cx(), f.element));
  // The version moves without a queued change, so only the comparison with the note can find it.
  ++cell->version;
  EXPECT_TRUE(layer_invalidation::is_element_invalidated(f.cx(), f.element));
  GlobalElementId other = path_id({"other"});
  // This element has no note yet, so the set alone must be enough.
  f.state.invalidated.insert(other);
  EXPECT_TRUE(layer_invalidation::is_element_invalidated(f.cx(), other));
  f.state.note_element_paint(other, ElementNote{f.view, other, cell, 0, 0});
  EXPECT_TRUE(layer_invalidation::note_has_owner_and_cell(f.cx(), other));
}

// The list case works because the layer's last part is dropped: a/list/item lies below a/list,
// though not below a/list/fast-list.
TEST(LayerInvalidationTest, DescendantsInvalidateTheirLayer) {
  struct Case {
    const char* name;
    std::vector<ElementId> layer;
    std::vector<ElementId> invalidated;
    bool expected;
  };
  const Case cases[] = {
      {"a child", {"a", "scroll"}, {"a", "scroll", "row"}, true},
      {"the layer itself", {"a", "scroll"}, {"a", "scroll"}, false},
      {"a sibling", {"a", "scroll"}, {"a", "other", "row"}, false},
      {"the parent", {"a", "scroll"}, {"a"}, false},
      {"a list's child of its parent", {"a", "list", "fast-list"}, {"a", "list", "item"}, true},
      {"an empty path holds everything", {}, {"a"}, true},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps one case's invalidated element from reaching the next.
    CheckFixture f;
    f.state.invalidated.insert(path_id(c.invalidated));
    EXPECT_EQ(layer_invalidation::descendant_invalidated(f.cx(), path_id(c.layer)), c.expected) << c.name;
  }
  // A note inside whose state moved.
  CheckFixture f;
  // Here the invalidated set stays empty, so the answer can only come from the walk over the
  // notes.
  VersionCellRef cell = make_version_cell();
  GlobalElementId inner = path_id({"a", "scroll", "inner"});
  f.state.note_element_paint(inner, ElementNote{f.view, cell->id, cell, cell->version, 0});
  EXPECT_FALSE(layer_invalidation::descendant_invalidated(f.cx(), path_id({"a", "scroll"})));
  ++cell->version;
  EXPECT_TRUE(layer_invalidation::descendant_invalidated(f.cx(), path_id({"a", "scroll"})));
}

// The first and last cases have the same path, which lies above the element. Only the layer stored
// in the request tells them apart.
TEST(LayerInvalidationTest, AnimationRequestsInsideAndOutsideALayer) {
  struct Case {
    const char* name;
    std::vector<ElementId> path;
    bool made_in_the_layer;
    bool inside;
    bool outside;
  };
  // The case paths are built from this fixture's view, so the test counts on each later fixture
  // giving its view the same id.
  CheckFixture probe;
  const ElementId view = ElementId::view(probe.view);
  const Case cases[] = {
      {"made while painting the layer", {view}, true, true, false},
      {"made inside the layer", {view, "scroller", "spinner"}, false, true, false},
      {"made by the view outside the layer", {view, "header"}, false, false, true},
      {"made by the view above the layer", {view}, false, false, true},
  };
  for (const Case& c : cases) {
    CheckFixture f;
    // The hash can stay 0 because the inside and outside checks compare paths and layers only.
    AnimationRequest request{f.view, std::make_shared<const std::vector<ElementId>>(c.path), 0, std::nullopt};
    if (c.made_in_the_layer) request.layer = f.element;
    f.state.note_animation_request(request);
    EXPECT_EQ(layer_invalidation::animation_inside(f.cx(), f.element), c.inside) << c.name;
    EXPECT_EQ(layer_invalidation::animation_outside(f.cx(), f.element), c.outside) << c.name;
  }
}

// The two requests have separate path vectors with equal contents, so merging them shows that
// paths are compared by element and not just by pointer.
TEST(LayerInvalidationTest, AnimationRequestsLiveTwoFrames) {
  CheckFixture f;
  f.state.note_animation_request(AnimationRequest{
      f.view, std::make_shared<const std::vector<ElementId>>(*f.element.path), f.element.hash, std::nullopt});
  f.state.note_animation_request(AnimationRequest{
      f.view, std::make_shared<const std::vector<ElementId>>(*f.element.path), f.element.hash, std::nullopt});
  EXPECT_EQ(f.state.animation_requests.size(), 1u) << "equal requests are one";
  // Moves the request to the previous frame's list, where it is still seen; the next end_frame
  // drops it.
  f.state.end_frame(10, f.layers);
  EXPECT_TRUE(layer_invalidation::animation_inside(f.cx(), f.element)) << "seen in the next frame";
  f.state.end_frame(11, f.layers);
  EXPECT_FALSE(layer_invalidation::animation_inside(f.cx(), f.element));
}

// Both notes are from frame 5, so 5 + 120 = 125 is the first frame at which they may go. Frame 124
// tests the last frame before that.
TEST(LayerInvalidationTest, NotesOutlive120FramesOnlyWithALayer) {
  CheckFixture f;
  GlobalElementId layered = path_id({"layered"});
  GlobalElementId plain = path_id({"plain"});
  f.state.note_element_paint(layered, ElementNote{f.view, layered, nullptr, 0, 5});
  f.state.note_element_paint(plain, ElementNote{f.view, plain, nullptr, 0, 5});
  f.layers.ensure(layered, f.ids, 5);
  f.state.end_frame(124, f.layers);
  EXPECT_NE(f.state.note(plain), nullptr);
  f.state.end_frame(125, f.layers);
  EXPECT_EQ(f.state.note(plain), nullptr);
  EXPECT_NE(f.state.note(layered), nullptr);
}

// Needs only a state and a cell, so there is no fixture. The fourth case shows that a matching
// part is accepted before versions are compared.
TEST(LayerInvalidationTest, ACellReadChanges) {
  VersionCellRef cell = make_version_cell();
  struct Case {
    const char* name;
    uint8_t read_kind;
    std::optional<uint8_t> frame_kind;
    bool moved;
    bool pending;
    bool changed;
  };
  const Case cases[] = {
      {"unchanged", 255, std::nullopt, false, false, false},
      {"the cell moved", 255, std::nullopt, true, false, true},
      {"a change is pending", 255, std::nullopt, false, true, true},
      {"read the same way this frame, though it moved", 1, 1, true, false, false},
      {"read another way this frame", 1, 0, false, false, true},
      {"a part read of a cell no part is known of", 1, std::nullopt, true, false, true},
  };
  for (const Case& c : cases) {
    LayerInvalidationState state;
    CellRead read{cell, cell->version, c.read_kind};
    if (c.frame_kind) state.cell_kinds[cell->id] = *c.frame_kind;
    // Moves the read's version instead of the cell's, which is enough because the check only asks
    // whether they differ.
    if (c.moved) read.version = cell->version + 1;
    if (c.pending) state.add_pending_change(StateChange{std::nullopt, cell->id});
    EXPECT_EQ(cell_changed(state, read), c.changed) << c.name;
  }
}

// With no open node there is nothing to judge the recording against, so even an empty one is
// refused.
TEST(LayerInvalidationTest, WithoutAnEnclosingViewARecordingIsStale) {
  CheckFixture f;
  f.open_node_ids.clear();
  RecordedLayerPaint recording;
  EXPECT_EQ(layer_invalidation::view_state(f.cx(), f.element, std::nullopt), LayerViewState::Stale);
  EXPECT_FALSE(layer_invalidation::content_valid(f.cx(), f.element, recording));
}

// After the first notification 1 came since the layer's watched count and 1 was self-caused, so
// the view is clean. After the second it is 2 against 1, so one is left over and the view counts
// as changed.
TEST(LayerInvalidationTest, ANotificationTheFrameworkCausedDoesNotChangeTheView) {
  CheckFixture f;
  RetainedLayer& layer = f.layers.ensure(f.element, f.ids, 0);
  WatchedEntities::current().acquire(f.view);
  layer.policy.watched_view = f.view;
  layer.policy.watched_count = WatchedEntities::current().notify_count(f.view);
  RecordedLayerPaint recording;
  EXPECT_TRUE(layer_invalidation::content_valid(f.cx(), f.element, recording));

  // A list scroll notifies the view and counts as the framework's own.
  f.app->notify(f.view);
  // Adds by hand what invalidate_noted_elements would have counted.
  ++f.state.self_notifies[f.view];
  EXPECT_EQ(layer_invalidation::view_state(f.cx(), f.element, std::nullopt), LayerViewState::Clean);
  EXPECT_TRUE(layer_invalidation::content_valid(f.cx(), f.element, recording));

  f.app->notify(f.view);
  EXPECT_EQ(layer_invalidation::view_state(f.cx(), f.element, std::nullopt), LayerViewState::ViewChanged);
  EXPECT_FALSE(layer_invalidation::content_valid(f.cx(), f.element, recording));
  EXPECT_TRUE(layer_invalidation::only_view_changed(f.cx(), f.element, recording));
  EXPECT_TRUE(layer_invalidation::has_pending_changes(f.cx(), f.element));
  f.layers.clear();
}

// The inner view is not in the retained tree, so view_state stays clean and the recording's list
// of views alone decides.
TEST(LayerInvalidationTest, ADirtyViewInsideTheRecordingMustBeOneTheLayerTracks) {
  CheckFixture f;
  EntityId inner{90, 1};
  RecordedLayerPaint recording;
  recording.view_ids = std::make_shared<const std::vector<EntityId>>(std::vector<EntityId>{inner});
  EXPECT_TRUE(layer_invalidation::content_valid(f.cx(), f.element, recording));
  f.splice_views.insert(inner);
  EXPECT_FALSE(layer_invalidation::content_valid(f.cx(), f.element, recording));
  RetainedLayer& layer = f.layers.ensure(f.element, f.ids, 0);
  // The item's key is of no importance, as layer_tracks_view looks only at the views of each item.
  layer.items[3].views = recording.view_ids;
  EXPECT_TRUE(layer_invalidation::layer_tracks_view(f.cx(), f.element, inner));
  EXPECT_TRUE(layer_invalidation::content_valid(f.cx(), f.element, recording));
}

}  // namespace
}  // namespace brix

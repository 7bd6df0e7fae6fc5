/*
 * Runs the layer policy frame by frame without a window. `ScriptedChecks` supplies the
 * invalidation answers, and `PolicyFixture` holds the layers, the frame settings and one scrolling
 * element. A typical frame calls `decide`, puts a recording in place with `record_at` where a real
 * repaint would have made one, and calls `end_frame` to advance the clock. Where a test needs long
 * holds or rare states, it writes the policy fields or `layers.frame` directly, which also skips
 * the eviction that `end_frame` would do.
 */
#include "framework/fast/layers/layer_policy.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "framework/app/watched_entities.h"
#include "framework/text_system/text_style.h"

namespace brix {
namespace {

// Ids made here share the "root" step but differ in the last one, so neither of two differently
// named elements lies inside the other.
GlobalElementId policy_id(const char* name) {
  ElementIdStack stack;
  stack.push(ElementId("root"));
  stack.push(ElementId(name));
  return GlobalElementId{std::make_shared<const std::vector<ElementId>>(stack.ids()), stack.top_hash()};
}

Bounds<Pixels> px_bounds(float x, float y, float w, float h) {
  return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}};
}

// The invalidation answers, set by each test.
struct ScriptedChecks final : LayerChecks {
  // By default nothing changed and a recording stays valid, so a test sets only the answers it is
  // about.
  bool invalidated = false;
  bool owner_and_cell = false;
  bool pending = false;
  bool inside = false;
  bool outside = false;
  bool valid = true;
  bool view_only = false;
  bool element_invalidated() override { return invalidated; }
  bool note_has_owner_and_cell() override { return owner_and_cell; }
  bool has_pending_changes() override { return pending; }
  bool animation_inside() override { return inside; }
  bool animation_outside() override { return outside; }
  bool content_valid(const RecordedLayerPaint&) override { return valid; }
  bool only_view_changed(const RecordedLayerPaint&) override { return view_only; }
};

// A scroll container 800 by 600 at the origin whose content is 800 by 2400.
struct PolicyFixture {
  WindowLayers layers;
  LayerPolicyFrame frame;
  ScriptedChecks checks;
  GlobalElementId element = policy_id("scroller");
  LayerSnapshot snapshot;

  PolicyFixture() {
    frame.viewport_size = {Pixels(800), Pixels(600)};
    snapshot.bounds = px_bounds(0, 0, 800, 600);
    snapshot.content_size = {800, 2400};
    snapshot.content_mask = ContentMask{SceneBounds{{0, 0}, {800, 600}}};
  }

  // Leaves the horizontal offset at 0, so only vertical scrolling can move or promote the element.
  LayerDecision decide(float offset_y) {
    return layer_policy::decide(layers, frame, checks, element, snapshot, {0.0f, offset_y});
  }
  // The draw's end, with the window as it was.
  void end_frame() { layer_policy::end_frame(layers, frame.viewport_size, frame.scale_factor); }
  // Null until an invalidated `decide` has made the entry; `record_at` dereferences it and so
  // needs that call first.
  RetainedLayer* layer() { return layers.map.get(element); }
  // What a repaint at the offset leaves: the visible area and a recorded region 1.5 times
  // as tall around it.
  void record_at(float offset_y) {
    RecordedLayerPaint recording;
    recording.viewport_bounds = px_bounds(0, 0, 800, 600);
    // Reaches 300 past the visible 0..600 at both ends, giving -300..900 at the offset it was
    // recorded for.
    recording.content_bounds = px_bounds(0, -300, 800, 1200);
    // The policy shifts the region by the new offset minus this one, so a decision at the same
    // offset finds it unmoved.
    recording.extra_offset = {Pixels(0), Pixels(offset_y)};
    layer()->recorded_paint = std::move(recording);
  }
};

TEST(LayerPolicyTest, AnElementNeverInvalidatedNeverGetsALayer) {
  PolicyFixture f;
  for (int frame = 0; frame < 10; ++frame) {
    EXPECT_EQ(f.decide(0), LayerDecision::PaintDirect);
    f.end_frame();
  }
  // `decide` returned before making an entry, so there is not even an empty layer to evict.
  EXPECT_TRUE(f.layers.map.empty());
}

TEST(LayerPolicyTest, TwoScrolledFramesInARowMakeALayerThatIsReusedWhileNothingChanges) {
  PolicyFixture f;
  f.checks.invalidated = true;
  // Frame 0 has no earlier offset, which counts as a change, and no earlier invalidation, so the
  // run starts at 1.
  EXPECT_EQ(f.decide(-10), LayerDecision::PaintDirect) << "one scrolled frame";
  ASSERT_NE(f.layer(), nullptr);
  EXPECT_EQ(f.layer()->policy.consecutive, 1);
  f.end_frame();
  // The offset moved and frame 0 was invalidated, so the count reaches 2 and the element is
  // promoted.
  EXPECT_EQ(f.decide(-20), LayerDecision::Repaint);
  f.record_at(-20);
  f.end_frame();
  f.checks.invalidated = false;
  // The snapshot saved by the repaint still matches and the offset is the recorded one, so the
  // recording covers the view.
  EXPECT_EQ(f.decide(-20), LayerDecision::Reuse);
  EXPECT_EQ(f.layer()->policy.last_used_frame, 2u);
}

TEST(LayerPolicyTest, AScrollOfAFullHeightStartsTheCountAgain) {
  PolicyFixture f;
  f.checks.invalidated = true;
  // The step from 0 to -600 equals the height of 600 and counts as a jump. It sets the count to 0
  // instead of 2, which delays promotion until the fourth frame.
  const float offsets[] = {0, -600, -610, -620};
  const LayerDecision expected[] = {LayerDecision::PaintDirect, LayerDecision::PaintDirect, LayerDecision::PaintDirect,
                                    LayerDecision::Repaint};
  const uint8_t counts[] = {1, 0, 1, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.decide(offsets[i]), expected[i]) << "frame " << i;
    EXPECT_EQ(f.layer()->policy.consecutive, counts[i]) << "frame " << i;
    f.end_frame();
  }
}

// The cases lie on both sides of the limit of 64 tiles: 56 fits and 81 does not. The last one
// would need only 3 x 3, but the oversized mark rejects it before any tiles are counted.
TEST(LayerPolicyTest, TheTileBudget) {
  struct Case {
    float width, height, scale;
    bool oversized;
    bool fits;
  };
  const Case cases[] = {
      {800, 600, 1, false, true},     // 3 x 3
      {4096, 4096, 1, false, false},  // 9 x 9
      {3584, 3072, 1, false, true},   // 8 x 7 = 56
      {2048, 2048, 2, false, false},  // 9 x 9 at scale 2
      {0, -5, 1, false, true},        // nothing to see: 1 x 1
      {800, 600, 1, true, false},
  };
  for (const Case& c : cases) {
    RecordedLayerPaint recording;
    recording.viewport_bounds = px_bounds(0, 0, c.width, c.height);
    recording.oversized = c.oversized;
    EXPECT_EQ(layer_policy::fits_tiles(recording, c.scale), c.fits) << c.width << "x" << c.height << "@" << c.scale;
  }
}

TEST(LayerPolicyTest, TheRecordingCoversTheVisibleAreaAndAQuarterAround) {
  RecordedLayerPaint recording;
  recording.viewport_bounds = px_bounds(0, 0, 800, 600);
  recording.content_bounds = px_bounds(0, -300, 800, 1200);  // recorded at offset 0
  struct Case {
    float offset_y;
    bool covers;
  };
  // The needed area is the visible area grown by 150 above and below, cut to the content.
  const Case cases[] = {{0, true}, {-150, true}, {-151, false}, {150, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(layer_policy::covers(recording, px_bounds(0, 0, 800, 600), {800, 2400}, {0, c.offset_y}), c.covers)
        << c.offset_y;
  }
  // Nothing of the content is near the visible area: nothing to cover.
  EXPECT_TRUE(layer_policy::covers(recording, px_bounds(0, 0, 800, 600), {800, 100}, {0, -5000}));
}

TEST(LayerPolicyTest, ARecordingThatNoLongerCoversIsPaintedAgain) {
  PolicyFixture f;
  f.checks.invalidated = true;
  f.decide(0);
  f.end_frame();
  f.decide(-1);
  f.record_at(-1);
  f.end_frame();
  f.checks.invalidated = false;
  for (int frame = 0; frame < 10; ++frame) {
    // The recording made at -1 now spans -699..501: still partly in view, so it is not dropped,
    // but short of the needed 750. It is never renewed here, so each round gives the same answer.
    EXPECT_EQ(f.decide(-400), LayerDecision::Repaint);
    f.end_frame();
  }
  EXPECT_EQ(f.layer()->policy.repaint_bits, 0u) << "repaints for coverage do not count towards busy";
}

TEST(LayerPolicyTest, EightRepaintsWithin16FramesMakeALayerBusy) {
  for (bool list : {false, true}) {
    PolicyFixture f;
    f.checks.invalidated = true;
    f.decide(0);
    f.end_frame();
    f.decide(-1);
    // Set once the entry exists, because the mark is part of the layer's own state.
    f.layer()->policy.is_list_layer = list;
    f.end_frame();
    // Invalid content makes each round a counted repaint. The bits move up by one per frame, so
    // round n has n bits set, and the eighth, or for a list the fourteenth, turns busy.
    f.checks.valid = false;
    int busy_at = 0;
    for (int frame = 1; frame <= 20 && busy_at == 0; ++frame) {
      // `decide` never stores a recording itself, and without one the policy would look at
      // promotion instead of counting a repaint.
      f.record_at(-1);
      if (f.decide(-1) == LayerDecision::PaintDirect) busy_at = frame;
      f.end_frame();
    }
    EXPECT_EQ(busy_at, list ? 14 : 8) << (list ? "list layer" : "scroll layer");
    EXPECT_EQ(f.layers.layer_resets, 1u);
    EXPECT_FALSE(f.layer()->recorded_paint);
    EXPECT_EQ(f.layer()->policy.reset_length, 60u);
  }
}

TEST(LayerPolicyTest, BusyResetsHoldLongerEachTimeUntilTheLayerRestsLongEnough) {
  PolicyFixture f;
  f.checks.invalidated = true;
  f.decide(0);
  const uint64_t holds[] = {60, 120, 240, 480, 960, 1920, 1920};
  for (uint64_t hold : holds) {
    RetainedLayer& layer = *f.layer();
    f.record_at(0);
    // Keeps the level from falling back: the last round comes 1920 frames after the one before,
    // which is past the idle limit of 1919.
    layer.policy.last_active_frame = f.layers.frame;
    // The rounds lie at least 60 frames apart, so the repaint bits never add up; these two marks
    // are what makes the cost history report busy.
    layer.policy.work_history.previous_expensive = f.layers.frame;
    layer.policy.work_history.expensive_frame = f.layers.frame;
    uint64_t at = f.layers.frame;
    EXPECT_EQ(f.decide(0), LayerDecision::PaintDirect);
    EXPECT_EQ(layer.policy.reset_length, hold);
    EXPECT_EQ(layer.policy.reset_until, at + hold);
    // Lands exactly on the frame where the hold is over, since a hold covers only the frames
    // before its end.
    f.layers.frame = at + hold;
  }
  // Past 1919 frames without activity the hold starts again at 60.
  RetainedLayer& layer = *f.layer();
  // Nothing marks the layer active this time, so the level drops to 0 before the new hold is
  // computed.
  f.layers.frame += 1920;
  f.record_at(0);
  layer.policy.work_history.previous_expensive = f.layers.frame;
  layer.policy.work_history.expensive_frame = f.layers.frame;
  EXPECT_EQ(f.decide(0), LayerDecision::PaintDirect);
  EXPECT_EQ(layer.policy.reset_length, 60u);
}

TEST(LayerPolicyTest, ChangesDuringAResetHoldKeepItGoing) {
  PolicyFixture f;
  f.checks.invalidated = true;
  f.decide(0);
  RetainedLayer& layer = *f.layer();
  layer.policy.reset_until = 10;
  f.layers.frame = 5;
  f.checks.pending = true;
  EXPECT_EQ(f.decide(0), LayerDecision::PaintDirect);
  // The larger of 5 + 60 = 65 and the old end of 10.
  EXPECT_EQ(layer.policy.reset_until, 65u);
  EXPECT_EQ(layer.policy.last_reset_frame, 5u);
  f.checks.pending = false;
  // The last held frame: 64 is still below 65, and with no pending changes the end stays where it
  // is.
  f.layers.frame = 64;
  EXPECT_EQ(f.decide(0), LayerDecision::PaintDirect);
  EXPECT_EQ(layer.policy.reset_until, 65u);
  f.layers.frame = 65;
  f.decide(0);
  EXPECT_FALSE(layer.policy.reset_until) << "the hold is over";
}

TEST(LayerPolicyTest, UnreplayableContentIsDroppedAndBacksOffLongerEachTime) {
  PolicyFixture f;
  f.checks.invalidated = true;
  f.decide(0);
  RetainedLayer& layer = *f.layer();
  // Stays the same through the loop, because a focus change would reset the level and every
  // back-off would be 8.
  f.frame.focused = FocusId{3, 1};
  const uint64_t backoffs[] = {8, 16, 32, 64, 128, 256, 256};
  for (uint64_t backoff : backoffs) {
    f.record_at(0);
    layer.recorded_paint->paint_positions.end.input_handlers = 1;  // the paint took keyboard input
    uint64_t at = f.layers.frame;
    EXPECT_EQ(f.decide(0), LayerDecision::PaintDirect);
    EXPECT_FALSE(layer.recorded_paint);
    EXPECT_EQ(layer.policy.hold_until, at + backoff);
    EXPECT_EQ(layer.policy.recorded_focus, (FocusId{3, 1}));
    f.layers.frame = at + backoff;
  }
  // While backing off the element is not promoted, until the focus moves.
  uint64_t at = f.layers.frame;
  // With a run of five up to the previous frame, the count is more than enough, so only the
  // back-off can prevent promotion.
  layer.policy.hold_until = at + 100;
  layer.policy.consecutive = 5;
  layer.policy.last_invalidated = at - 1;
  EXPECT_EQ(f.decide(-1), LayerDecision::PaintDirect);
  f.layers.frame = at + 1;
  f.frame.focused = FocusId{4, 1};
  // The focus differs from the recorded one, which ends the back-off about 99 frames early and
  // clears its level.
  EXPECT_EQ(f.decide(-2), LayerDecision::Repaint);
  EXPECT_EQ(layer.policy.backoff_level, 0);
  EXPECT_FALSE(layer.policy.hold_until);
}

TEST(LayerPolicyTest, AnimationOutsideOrScrollingOutOfViewDropsTheRecording) {
  for (bool animation : {true, false}) {
    PolicyFixture f;
    f.checks.invalidated = true;
    f.decide(0);
    f.record_at(0);
    f.checks.outside = animation;
    // At -2000 the recorded region spans -2300..-1100 and misses the visible 0..600 altogether.
    float offset = animation ? 0 : -2000;
    EXPECT_EQ(f.decide(offset), LayerDecision::PaintDirect);
    EXPECT_FALSE(f.layer()->recorded_paint);
    EXPECT_FALSE(f.layer()->policy.hold_until) << "no back-off";
  }
}

TEST(LayerPolicyTest, ANotifiedViewIsReusedOnlyWhereTheListSaysSo) {
  PolicyFixture f;
  f.checks.invalidated = true;
  f.decide(0);
  f.record_at(0);
  // Frame 0 painted directly and saved no snapshot; without one the policy would repaint whatever
  // the checks answered.
  f.layer()->policy.snapshot = f.snapshot;
  f.checks.invalidated = false;
  f.checks.valid = false;
  f.checks.view_only = true;
  EXPECT_EQ(f.decide(0), LayerDecision::Repaint);
  f.record_at(0);
  // The same answers as before now lead to a replay, so the flag alone makes the difference.
  f.layer()->policy.list_flag_2 = true;
  EXPECT_EQ(f.decide(0), LayerDecision::Reuse);
  EXPECT_TRUE(f.layer()->policy.reused_despite_notify);
  // The block outweighs the flag, and the mark left by the replay is cleared again.
  f.layer()->policy.view_reuse_blocked = true;
  EXPECT_EQ(f.decide(0), LayerDecision::Repaint);
  EXPECT_FALSE(f.layer()->policy.reused_despite_notify);
}

TEST(LayerPolicyTest, NothingIsDecidedWhileLayersAreNotAllowed) {
  PolicyFixture f;
  f.checks.invalidated = true;
  f.frame.layers_allowed = false;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.decide(float(-i)), LayerDecision::PaintDirect);
  // The refusal comes before the lookup, so even invalidated frames leave no entry that could
  // count towards promotion.
  EXPECT_TRUE(f.layers.map.empty());
}

TEST(LayerPolicyTest, AnotherViewportOrScaleDropsEveryLayer) {
  struct Case {
    Size<Pixels> viewport;
    float scale;
    bool kept;
  };
  const Case cases[] = {{{Pixels(800), Pixels(600)}, 1, true},
                        {{Pixels(801), Pixels(600)}, 1, false},
                        {{Pixels(800), Pixels(600)}, 2, false}};
  for (const Case& c : cases) {
    PolicyFixture f;
    f.checks.invalidated = true;
    f.decide(0);
    // Only the size and scale handed over here differ from those in `decide`. The layer is far too
    // young for eviction at frame 0, so an empty map can only come from the viewport check.
    layer_policy::end_frame(f.layers, c.viewport, c.scale);
    EXPECT_EQ(f.layers.map.empty(), !c.kept) << c.viewport.width.value << "@" << c.scale;
  }
}

TEST(LayerPolicyTest, ALayerUnusedFor120FramesIsEvictedOnceItsHoldsAreOver) {
  struct Case {
    const char* name;
    uint8_t backoff_level;
    std::optional<uint64_t> hold_until;
    std::optional<uint64_t> reset_until;
    uint64_t kept_through;  // the last frame at whose end it is still there
  };
  // The latest deadline decides, each with 120 frames added: last use at 100 gives 220, a back-off
  // until 150 gives 270 and a reset hold until 200 gives 320. The layer is still there one frame
  // earlier.
  const Case cases[] = {
      {"no holds", 0, std::nullopt, std::nullopt, 219},
      {"a back-off that ended long ago", 2, 50, std::nullopt, 219},
      {"a back-off ending later", 2, 150, std::nullopt, 269},
      {"a reset hold ending later", 0, std::nullopt, 200, 319},
  };
  for (const Case& c : cases) {
    PolicyFixture f;
    f.checks.invalidated = true;
    f.decide(0);
    RetainedLayer& layer = *f.layer();
    layer.policy.last_used_frame = 100;
    layer.policy.last_decision_frame = 100;
    layer.policy.backoff_level = c.backoff_level;
    layer.policy.hold_until = c.hold_until;
    layer.policy.reset_until = c.reset_until;
    f.layers.frame = c.kept_through;
    f.end_frame();
    EXPECT_NE(f.layer(), nullptr) << c.name;
    // The first call advanced the clock by one, so this one runs in the first frame that allows
    // eviction.
    f.end_frame();
    EXPECT_EQ(f.layer(), nullptr) << c.name;
  }
}

TEST(LayerPolicyTest, ALayerTouchedWhileRecordedIsNotReplayedUntilARepaintWithoutTouches) {
  PolicyFixture f;
  f.checks.invalidated = true;
  f.decide(0);
  f.end_frame();
  f.checks.valid = false;
  f.decide(-1);
  f.record_at(-1);
  ASSERT_EQ(f.layer()->policy.decision, LayerDecision::Repaint);
  // Names the layer's own element, which counts as a touch within it.
  f.layers.invalidation.touched.push_back(policy_id("scroller"));
  f.end_frame();
  EXPECT_TRUE(f.layer()->policy.replay_blocked);
  // The block drops the recording before its validity or snapshot matters.
  EXPECT_EQ(f.decide(-1), LayerDecision::PaintDirect) << "blocked content is dropped";
  EXPECT_FALSE(f.layer()->recorded_paint);
  f.end_frame();

  // A repaint with nothing touched inside clears the block.
  f.layer()->policy.hold_until.reset();
  f.record_at(0);
  // Sets up a blocked layer that was repainted in this very frame, the case in which `end_frame`
  // replaces the block instead of adding to it.
  f.layer()->policy.replay_blocked = true;
  f.layer()->policy.decision = LayerDecision::Repaint;
  f.layer()->policy.last_decision_frame = f.layers.frame;
  f.layers.invalidation.touched.push_back(policy_id("elsewhere"));
  f.end_frame();
  EXPECT_FALSE(f.layer()->policy.replay_blocked);
}

TEST(LayerPolicyTest, ExpensiveRepaintsAreNotedForTheFrameThatRepainted) {
  PolicyFixture f;
  f.checks.invalidated = true;
  f.decide(0);
  f.end_frame();
  ASSERT_EQ(f.decide(-1), LayerDecision::Repaint);
  // This was a first recording, which leaves the layer's last active frame at 0 while the clock
  // stands at 1.
  EXPECT_FALSE(note_layer_work(f.layers, f.element, 9).this_frame) << "the layer was not active in this frame";
  RetainedLayer& layer = *f.layer();
  layer.policy.last_active_frame = f.layers.frame;
  ExpensiveRepaint noted = note_layer_work(f.layers, f.element, 9);
  EXPECT_TRUE(noted.this_frame);
  // Only one expensive frame has been noted so far, so there is no earlier one to report.
  EXPECT_FALSE(noted.previous_set);
  // An element without a layer gets the default answer, and no entry is made for it.
  EXPECT_FALSE(note_layer_work(f.layers, policy_id("unknown"), 9).this_frame);
}

TEST(LayerPolicyTest, SnapshotsCompareWhatThePaintDependedOn) {
  LayerSnapshot base;
  base.text_style = std::make_shared<const TextStyle>();
  base.bounds = px_bounds(0, 0, 800, 600);
  struct Case {
    const char* name;
    void (*change)(LayerSnapshot&);
    bool equal;
  };
  const Case cases[] = {
      {"an equal text style of its own", [](LayerSnapshot& s) { s.text_style = std::make_shared<const TextStyle>(); },
       true},
      {"no surface and the empty surface", [](LayerSnapshot& s) { s.surface = CompositionSurfaceId{}; }, true},
      {"another surface",
       [](LayerSnapshot& s) {
         s.surface = CompositionSurfaceId{1, 1};
       },
       false},
      {"moved bounds", [](LayerSnapshot& s) { s.bounds.origin.x = Pixels(1); }, false},
      {"another content size", [](LayerSnapshot& s) { s.content_size.height = 1; }, false},
      {"a NaN opacity", [](LayerSnapshot& s) { s.opacity = std::numeric_limits<float>::quiet_NaN(); }, false},
      {"another rem size", [](LayerSnapshot& s) { s.rem_size = Pixels(20); }, false},
      {"another scale", [](LayerSnapshot& s) { s.scale_factor = 2; }, false},
  };
  // Each case changes one field of a fresh copy, so a wrong result points to that field alone.
  for (const Case& c : cases) {
    LayerSnapshot changed = base;
    c.change(changed);
    EXPECT_EQ(snapshots_equal(base, changed), c.equal) << c.name;
  }
}

TEST(LayerPolicyTest, ALayerWatchesTheViewAroundIt) {
  PolicyFixture f;
  WatchedEntities& watched = WatchedEntities::current();
  const EntityId first{0, 1};  // slot 0 names an entity too
  const EntityId second{5, 1};
  f.checks.invalidated = true;
  f.frame.enclosing_view = first;
  f.decide(0);
  EXPECT_TRUE(watched.watched(first));
  watched.bump(first);
  // All decisions here fall in frame 0; the watch and its count are brought up to date on each of
  // them.
  f.decide(-1);
  EXPECT_EQ(f.layer()->policy.watched_count, 1u);
  f.frame.enclosing_view = second;
  f.decide(-2);
  EXPECT_FALSE(watched.watched(first));
  EXPECT_TRUE(watched.watched(second));
  // The count belongs to the new view, so the notification of the first one no longer shows.
  EXPECT_EQ(f.layer()->policy.watched_count, 0u);
  f.layers.map.clear();
  // Removing a layer must give up its watch, or the view would stay watched with no layer left to
  // release it.
  EXPECT_FALSE(watched.watched(second));
}

}  // namespace
}  // namespace brix

/*
 * Drives LayoutEngine through short sequences of frames and checks node identity, dirtiness,
 * counters and final boxes. A case requests nodes under integer keys, children before the parent
 * that takes their ids, then runs compute_layout on a root and closes the frame with end_frame.
 * Requesting the same key in a later frame reclaims its node, so many cases repeat a request and
 * look at what stayed clean. The measure helpers act as leaf content and log through a shared
 * pointer, which keeps the log readable after the engine has taken the function. The closing cases
 * exercise MeasureCache and content_size_measure without an engine.
 */
#include "framework/layout/layout_engine.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "framework/layout/node_style.h"

namespace brix {
namespace {

constexpr Size<AvailableSpace> kMaxContent{AvailableSpace::max_content(), AvailableSpace::max_content()};

Size<AvailableSpace> definite(float width, float height) {
  return {AvailableSpace::definite(width), AvailableSpace::definite(height)};
}

Style sized(float width, float height) {
  Style style;
  style.size = {Length::pixels(width), Length::pixels(height)};
  return style;
}

Style flex_row() {
  Style style;
  style.display = Display::Flex;
  return style;
}

// Text-like: 10 wide at its narrowest, `width` on one line, `height` tall; notes its calls.
struct WrappingMeasure {
  float width;
  float height;
  // Shared rather than copied: the function made by fn() captures this pointer, so calls made
  // through any copy of it show up in the struct the test still holds.
  std::shared_ptr<std::vector<MeasureInput>> calls = std::make_shared<std::vector<MeasureInput>>();

  MeasureFn fn() const {
    return [width = width, height = height, calls = calls](const MeasureInput& input) {
      calls->push_back(input);
      // The order of these checks matters. A known width is already decided and is echoed back
      // even if the text is wider; only without one does the available room count.
      if (input.known.width) return Size<float>{*input.known.width, height};
      if (input.available.width.kind == AvailableSpace::Kind::MinContent) return Size<float>{10, height};
      // With a width of 100 and room for 40 this answers 40. The height stays the same, so
      // narrowing the text does not make it taller.
      if (input.available.width.is_definite()) return Size<float>{std::min(width, input.available.width.value), height};
      return Size<float>{width, height};
    };
  }
};

// A measure function that answers a fixed size and counts its calls.
struct FixedMeasure {
  float width;
  float height;
  std::shared_ptr<std::vector<MeasureInput>> calls = std::make_shared<std::vector<MeasureInput>>();

  MeasureFn fn() const {
    return [width = width, height = height, calls = calls](const MeasureInput& input) {
      // The input is logged but has no influence on the answer: even a known width is ignored,
      // which suits tests that care about the raw measured size.
      calls->push_back(input);
      return Size<float>{width, height};
    };
  }
};

TEST(LayoutEngineTest, AKeyAskedTwiceInOneFrameGivesASecondUnkeyedNode) {
  LayoutEngine engine;
  // After the key and the style come the rem size, the scale factor and the ids of the children.
  LayoutId first = engine.request_layout(7, Style{}, 16, 1, {});
  LayoutId second = engine.request_layout(7, Style{}, 16, 1, {});
  EXPECT_NE(first, second);
  EXPECT_EQ(engine.unkeyed_count(), 1u);
  engine.end_frame();
  // Without a key no later frame could reclaim the second node, so it goes at the end of this one.
  // Key 7 still leads to the first node, and the next frame gets that one back.
  EXPECT_FALSE(engine.tree().is_live(second));
  EXPECT_EQ(engine.claim(7)->node, first);
  EXPECT_EQ(engine.request_layout(7, Style{}, 16, 1, {}), first);
}

TEST(LayoutEngineTest, AReclaimedNodeChangesOnlyWhenItsConvertedStyleDoes) {
  LayoutEngine engine;
  Style style = sized(10.2f, 5);
  LayoutId node = engine.request_layout(1, style, 16, 1, {});
  engine.compute_layout(node, kMaxContent, 1);
  engine.end_frame();

  // The same style, rem size and scale factor come back, so the node is checked once but its style
  // is not set, and the layout from the previous frame stays valid.
  EXPECT_EQ(engine.request_layout(1, style, 16, 1, {}), node);
  EXPECT_EQ(engine.counters().style_checks, 1u);
  EXPECT_EQ(engine.counters().style_sets, 0u);
  EXPECT_FALSE(engine.tree().is_dirty(node));
  engine.end_frame();

  // 10.4 px rounds to the same 10 device pixels: a new fingerprint, but nothing to set.
  Style same_pixels = sized(10.4f, 5);
  same_pixels.background = Background{};
  engine.request_layout(1, same_pixels, 16, 1, {});
  EXPECT_EQ(engine.claim(1)->style_fingerprint, style_fingerprint(same_pixels, 16, 1));
  EXPECT_EQ(engine.counters().style_sets, 0u);
  EXPECT_FALSE(engine.tree().is_dirty(node));
  engine.end_frame();

  // A new scale factor converts again, and the box is now 21 device pixels wide.
  engine.request_layout(1, same_pixels, 16, 2, {});
  EXPECT_EQ(engine.counters().style_sets, 1u);
  EXPECT_TRUE(engine.tree().is_dirty(node));
  // The first call closes the frame that requested key 1, so the node is kept; the second closes a
  // frame that requested nothing.
  engine.end_frame();
  engine.end_frame();
  EXPECT_FALSE(engine.tree().is_live(node));  // a frame without its key removes it
  EXPECT_EQ(engine.claim(1), nullptr);
}

TEST(LayoutEngineTest, EachNodeGetsItsOwnStyleAmongNeighboursOfOtherStyles) {
  // Fresh nodes and reclaimed ones, one after another, each of a style that differs from the
  // one before or equals it, or that differs only in the rem size or scale factor.
  struct Request {
    Style style;
    float rem_size;
    float scale_factor;
  };
  Style rems;
  // Two rems are 32 px at a rem size of 16 but 20 px at 10, so the same style must convert
  // differently when only the rem size changes.
  rems.size.width = Length::rems(2);
  const std::vector<Request> requests = {
      {sized(10, 5), 16, 1}, {sized(10, 5), 16, 1}, {sized(20, 5), 16, 1}, {sized(10, 5), 16, 1},
      {sized(10, 5), 16, 2}, {rems, 16, 1},         {rems, 10, 1},         {rems, 10, 1},
  };
  LayoutEngine engine;
  for (int frame = 0; frame < 2; ++frame) {
    // The second frame reclaims every key with the style of the request after it.
    for (size_t i = 0; i < requests.size(); ++i) {
      // Frame 0 gives key i request i. Frame 1 shifts by one and wraps, so key 0 gets request 1
      // and key 7 gets request 0; some keys change style and others get an equal one.
      const Request& request = requests[(i + static_cast<size_t>(frame)) % requests.size()];
      LayoutId node = engine.request_layout(i, request.style, request.rem_size, request.scale_factor, {});
      EXPECT_EQ(**engine.tree().style(node), request.style.to_node_style(request.rem_size, request.scale_factor))
          << "frame " << frame << ", request " << i;
    }
    engine.end_frame();
  }
}

TEST(LayoutEngineTest, AChildTakenByAnotherParentMarksTheOldParent) {
  LayoutEngine engine;
  LayoutId child = engine.request_layout(1, Style{}, 16, 1, {});
  // The vector of ids makes the child part of this parent, which records the link that the next
  // frame breaks.
  LayoutId old_parent = engine.request_layout(2, Style{}, 16, 1, std::vector{child});
  engine.end_frame();
  // The child is reclaimed under its own key first and then handed to key 3, while key 2 has not
  // been asked for yet in this frame. That leaves the old parent with a child list that no longer
  // holds.
  engine.request_layout(1, Style{}, 16, 1, {});
  LayoutId new_parent = engine.request_layout(3, Style{}, 16, 1, std::vector{child});
  EXPECT_TRUE(engine.lost_child(old_parent));
  EXPECT_EQ(engine.tree().parent(child), new_parent);
  // Requesting the old parent again gives it a fresh child list, here an empty one, so the mark is
  // cleared.
  engine.request_layout(2, Style{}, 16, 1, {});
  EXPECT_FALSE(engine.lost_child(old_parent));
}

TEST(LayoutEngineTest, BoundsSnapBothEdgesWithHalvesTowardZero) {
  LayoutEngine engine;
  Style child_style;
  child_style.margin.left = Length::fraction(0.25f);  // 100.5 device pixels of 402
  child_style.size.width = Length::pixels(50.5f);     // 101 device pixels: the far edge is 201.5
  child_style.size.height = Length::pixels(10);
  LayoutId child = engine.request_layout(1, child_style, 16, 2, {});
  LayoutId root = engine.request_layout(2, sized(201, 100), 16, 2, std::vector{child});
  engine.compute_layout(root, kMaxContent, 2);
  // The edges are rounded, not the width: 100.5 goes to 100 and 201.5 to 201, so the width is 101
  // device pixels. Divided by the scale of 2 this gives an origin of 50 and a width of 50.5.
  Bounds<Pixels> bounds = engine.layout_bounds(child, 2);
  EXPECT_EQ(bounds.origin.x, Pixels(50));
  EXPECT_EQ(bounds.size.width, Pixels(50.5f));
}

TEST(LayoutEngineTest, MeasuredSizesRoundUpToDevicePixelsAndNeverBelowZero) {
  LayoutEngine engine;
  // At scale 1.5 the width of 10.2 becomes 15.3 device pixels and the height of -4 becomes -6,
  // which is clamped to zero.
  FixedMeasure wide{10.2f, -4};
  LayoutId leaf = engine.request_measured_layout(1, Style{}, 16, 1.5f, wide.fn(), false);
  LayoutId root = engine.request_layout(2, flex_row(), 16, 1.5f, std::vector{leaf});
  engine.compute_layout(root, kMaxContent, 1.5f);
  flexbox::Layout layout = *engine.tree().layout(leaf);
  EXPECT_EQ(layout.size.width, 16);  // 15.3 rounded up
  EXPECT_EQ(layout.size.height, 0);
  EXPECT_GT(engine.counters().measure_calls, 0u);
}

TEST(LayoutEngineTest, ALeafLaidOutNarrowerThanMeasuredIsLastMeasuredAtItsFinalWidth) {
  LayoutEngine engine;
  WrappingMeasure text{100, 20};
  LayoutId leaf = engine.request_measured_layout(1, Style{}, 16, 1, text.fn(), false);
  Style row = flex_row();
  // The row is narrower than the 100 wide text, so the leaf has to shrink to 40 and its
  // max-content size cannot be the final one.
  row.size.width = Length::pixels(40);
  LayoutId root = engine.request_layout(2, row, 16, 1, std::vector{leaf});
  engine.compute_layout(root, kMaxContent, 1);
  ASSERT_FALSE(text.calls->empty());
  // The last measurement was at the width the leaf finally got.
  EXPECT_EQ(text.calls->back().known.width, 40);
  EXPECT_EQ(engine.tree().layout(leaf)->size.width, 40);
}

TEST(LayoutEngineTest, CarriedMeasurementsKeepALeafCleanOnlyWhileTheyStillHold) {
  LayoutEngine engine;
  FixedMeasure content{30, 12};
  // Builds one frame's tree: the leaf under key 1 inside the row under key 2. The last argument of
  // request_measured_layout, `carry`, says whether earlier measurements may be kept until they are
  // verified.
  auto frame = [&](FixedMeasure measure, bool carry) {
    LayoutId leaf = engine.request_measured_layout(1, Style{}, 16, 1, measure.fn(), carry);
    LayoutId root = engine.request_layout(2, flex_row(), 16, 1, std::vector{leaf});
    return std::pair{leaf, root};
  };
  auto [leaf, root] = frame(content, true);
  engine.compute_layout(root, kMaxContent, 1);
  engine.end_frame();

  // A new function arrives, but the leaf stays clean because its cached measurements are carried.
  // compute_layout then asks the new function the old questions, and equal answers let the old
  // layout stand.
  frame(content, true);
  EXPECT_FALSE(engine.tree().is_dirty(leaf));
  engine.compute_layout(root, kMaxContent, 1);
  EXPECT_EQ(engine.counters().measured_reused_by_remeasure, 1u);
  EXPECT_FALSE(engine.tree().is_dirty(root));
  engine.end_frame();

  frame(FixedMeasure{31, 12}, true);
  // The new width of 31 goes unnoticed until compute_layout verifies the carried measurements.
  // There the mismatch with 30 costs exactly one mutation and the leaf is laid out again.
  EXPECT_FALSE(engine.tree().is_dirty(leaf));
  uint64_t mutations = engine.counters().mutation_count;
  engine.compute_layout(root, kMaxContent, 1);
  EXPECT_EQ(engine.counters().mutation_count, mutations + 1);
  EXPECT_EQ(engine.tree().layout(leaf)->size.width, 31);
  engine.end_frame();

  frame(FixedMeasure{31, 12}, true);
  engine.end_frame();  // never verified: dirty at the end of the frame
  EXPECT_TRUE(engine.tree().is_dirty(leaf));

  // Without carrying there is nothing to verify later, so the leaf is dirty as soon as it is
  // requested.
  frame(FixedMeasure{31, 12}, false);
  EXPECT_TRUE(engine.tree().is_dirty(leaf));

  // The key becomes a plain box: its measure function and cache go.
  engine.end_frame();
  // Laying out here cleans the leaf first, so that the dirtiness checked at the end can only come
  // from its change to a plain box.
  engine.compute_layout(root, kMaxContent, 1);
  EXPECT_EQ(engine.request_layout(1, Style{}, 16, 1, {}), leaf);
  EXPECT_FALSE(engine.claim(1)->measured);
  EXPECT_FALSE(engine.claim(1)->measure_cache);
  EXPECT_TRUE(engine.tree().is_dirty(leaf));
}

// A text-like measure that keeps every answer it gives: `narrowest` wide at min-content,
// `one_line` at most otherwise, 20 tall, but `tall_height` at the known width `tall_at`.
struct AnsweringMeasure {
  float narrowest;
  float one_line;
  // With the defaults, a known width of 0 matches `tall_at` but still answers 20, so the special
  // case has no effect unless `tall_height` is given too.
  float tall_at = 0;
  float tall_height = 20;
  std::shared_ptr<std::vector<MeasureEntry>> answers = std::make_shared<std::vector<MeasureEntry>>();

  MeasureFn fn() const {
    // Copies the whole struct, so the function outlives it, while the copied pointer still leads
    // to the same list of answers.
    return [*this](const MeasureInput& input) {
      Size<float> size{one_line, 20};
      if (input.known.width) {
        size = {*input.known.width, *input.known.width == tall_at ? tall_height : 20};
      } else if (input.available.width.kind == AvailableSpace::Kind::MinContent) {
        size.width = narrowest;
      } else if (input.available.width.is_definite()) {
        size.width = std::min(one_line, input.available.width.value);
      }
      answers->push_back({input.known, input.available, size.width, size.height});
      return size;
    };
  }
};

TEST(LayoutEngineTest, ACarriedCacheEndsAsIfEveryMeasurementWereRecorded) {
  LayoutEngine engine;
  // Lives across all cases, like the engine's own cache, and records each answer in call order.
  // The engine must end with the same keys, order and sizes, even where it kept a carried layout.
  MeasureCache expected;
  struct Case {
    const char* what;
    float row_width;
    AnsweringMeasure measure;
  };
  // Measurements at widths the row no longer has stay in the cache, in the order they were
  // last recorded.
  for (const Case& c :
       {Case{"first layout", 40, {10, 100}}, Case{"a wider row", 50, {10, 100}}, Case{"a narrower row", 45, {10, 100}},
        Case{"every answer agrees", 45, {10, 100}}, Case{"the answer at a known width differs", 50, {10, 100, 50, 30}},
        Case{"the min-content answer differs", 50, {12, 100, 50, 30}},
        Case{"the max-content answer differs", 40, {12, 120, 50, 30}}}) {
    SCOPED_TRACE(c.what);
    Style row = flex_row();
    row.size.width = Length::pixels(c.row_width);
    LayoutId leaf = engine.request_measured_layout(1, Style{}, 16, 1, c.measure.fn(), true);
    LayoutId root = engine.request_layout(2, row, 16, 1, std::vector{leaf});
    engine.compute_layout(root, kMaxContent, 1);
    engine.end_frame();
    for (const MeasureEntry& answer : *c.measure.answers) expected.record(answer);

    std::vector<MeasureEntry> kept = engine.claim(1)->measure_cache->entries();
    std::vector<MeasureEntry> wanted = expected.entries();
    // With fewer than two entries the comparison of order below would prove nothing.
    ASSERT_GT(wanted.size(), 1u);
    ASSERT_EQ(kept.size(), wanted.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_TRUE(kept[i].same_key(wanted[i])) << i;
      EXPECT_EQ(kept[i].width, wanted[i].width) << i;
      EXPECT_EQ(kept[i].height, wanted[i].height) << i;
    }
  }
}

TEST(LayoutEngineTest, AMeasurementUnderANaNRoomIsRecordedAgainWhenVerified) {
  LayoutEngine engine;
  MeasureCache expected;
  size_t first_count = 0;
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    AnsweringMeasure measure{10, 100};
    LayoutId leaf = engine.request_measured_layout(1, Style{}, 16, 1, measure.fn(), true);
    // NaN is not equal to itself, so a definite width of NaN gives a key that same_key cannot
    // match, not even against the entry it came from.
    engine.compute_layout(leaf, {AvailableSpace::definite(std::nanf("")), AvailableSpace::max_content()}, 1);
    engine.end_frame();
    for (const MeasureEntry& answer : *measure.answers) expected.record(answer);
    size_t count = engine.claim(1)->measure_cache->entries().size();
    EXPECT_EQ(count, expected.entries().size());
    // The size after one frame is the baseline. Each later verification adds entries instead of
    // moving old ones, so the cache must have grown by the end.
    if (frame == 0) first_count = count;
  }
  EXPECT_GT(expected.entries().size(), first_count);  // a key that never equals itself is added anew
}

TEST(LayoutEngineTest, ASecondPassFromARootPlacesItsSubtreeAgain) {
  LayoutEngine engine;
  Style centered = flex_row();
  centered.justify_content = AlignContent::Center;
  LayoutId child = engine.request_layout(1, sized(10, 10), 16, 1, {});
  LayoutId root = engine.request_layout(2, centered, 16, 1, std::vector{child});
  // Pinning gives the automatic root a definite size, and so free space to center in: (100 - 10) /
  // 2 = 45. After the second pin it is (200 - 10) / 2 = 95.
  engine.pin_root_size(root, 100, 50, 1);
  engine.compute_layout(root, kMaxContent, 1);
  EXPECT_EQ(engine.layout_bounds(child, 1).origin.x, Pixels(45));
  engine.pin_root_size(root, 200, 50, 1);
  engine.compute_layout(root, kMaxContent, 1);
  EXPECT_EQ(engine.layout_bounds(child, 1).origin.x, Pixels(95));
}

TEST(LayoutEngineTest, PinningARootFixesOnlyItsAutomaticSides) {
  LayoutEngine engine;
  Style fixed_width;
  fixed_width.size.width = Length::pixels(300);
  LayoutId root = engine.request_layout(1, fixed_width, 16, 1, {});
  // The style already sets the width to 300, so the 800 is ignored. The height is automatic and
  // takes 600.5, which snaps to 600 because halves go toward zero.
  engine.pin_root_size(root, 800, 600.5f, 1);
  engine.compute_layout(root, kMaxContent, 1);
  EXPECT_EQ(engine.layout_bounds(root, 1).size, (Size<Pixels>{Pixels(300), Pixels(600)}));
  uint64_t sets = engine.counters().style_sets;
  // Pinning to the same size again must not set a style, or the root would be dirty in every
  // frame.
  engine.pin_root_size(root, 800, 600.5f, 1);
  EXPECT_EQ(engine.counters().style_sets, sets);
  EXPECT_FALSE(engine.tree().is_dirty(root));
  // The element's own style is compared with the unpinned style: unchanged, nothing is set.
  engine.end_frame();
  engine.request_layout(1, fixed_width, 16, 1, {});
  EXPECT_EQ(engine.counters().style_sets, sets);
}

TEST(LayoutEngineTest, RelayoutInPlaceKeepsTheBoxAndPlacesItsInsideAgain) {
  LayoutEngine engine;
  Style column = flex_row();
  column.flex_direction = FlexDirection::Column;
  column.padding.top = DefiniteLength::pixels(3);
  LayoutId inner = engine.request_layout(1, sized(20, 10), 16, 1, {});
  LayoutId box = engine.request_layout(2, column, 16, 1, std::vector{inner});
  Style root_style = flex_row();
  root_style.padding.left = DefiniteLength::pixels(7);
  LayoutId root = engine.request_layout(3, root_style, 16, 1, std::vector{box});
  engine.pin_root_size(root, 100, 100, 1);
  engine.compute_layout(root, kMaxContent, 1);
  Bounds<Pixels> before = engine.layout_bounds(box, 1);
  // The 7 comes from the root's left padding and the 3 from the box's top padding, so the origin
  // is absolute, not relative to the box.
  EXPECT_EQ(engine.layout_bounds(inner, 1).origin, (Point<Pixels>{Pixels(7), Pixels(3)}));

  // The box is laid out on its own, without its parent, yet it must keep the position and size the
  // root gave it. The child must again come out offset by both paddings.
  engine.relayout_in_place(box, kMaxContent, 1);
  EXPECT_EQ(engine.layout_bounds(box, 1), before);
  EXPECT_EQ(engine.layout_bounds(inner, 1).origin, (Point<Pixels>{Pixels(7), Pixels(3)}));
  EXPECT_EQ(engine.layout_bounds(inner, 1).size, (Size<Pixels>{Pixels(20), Pixels(10)}));
}

TEST(LayoutEngineTest, NodesBuiltWhileMeasuringSurviveYoungestFirst) {
  struct Case {
    uint64_t older;
    uint64_t younger;
    bool older_survive;
    bool younger_survive;
  };
  // 5000 nodes from one frame are kept, but a second 5000 push the older ones out, and 9000 built
  // in one frame do not survive even on their own.
  for (const Case& c : {Case{5000, 5000, false, true}, Case{0, 9000, false, false}}) {
    LayoutEngine engine;
    uint64_t key = 0;
    auto build = [&](uint64_t count) {
      // Nodes requested inside this callback may outlive frames that do not ask for them, unlike
      // ordinary nodes, which go after one such frame.
      engine.while_measuring([&] {
        for (uint64_t i = 0; i < count; ++i) engine.request_layout(++key, Style{}, 16, 1, {});
      });
      engine.end_frame();
    };
    build(c.older);
    build(c.younger);
    engine.end_frame();
    if (c.older > 0) {
      // Key 1 belongs to the older build and the last key to the younger, so one key stands for
      // each group. The older check is skipped when that build is empty.
      EXPECT_EQ(engine.claim(1) != nullptr, c.older_survive);
    }
    EXPECT_EQ(engine.claim(key) != nullptr, c.younger_survive);
  }
  // Nothing lives to the age of 240 frames: the frame that built it, then 239 without it.
  LayoutEngine engine;
  engine.while_measuring([&] { engine.request_layout(1, Style{}, 16, 1, {}); });
  for (int i = 0; i < 240; ++i) engine.end_frame();
  // claim only looks the node up. If it renewed the node's age, the next end_frame would not
  // remove it.
  EXPECT_NE(engine.claim(1), nullptr);
  engine.end_frame();
  EXPECT_EQ(engine.claim(1), nullptr);
}

TEST(LayoutEngineTest, RecordingCollectsTheKeysClaimedSinceAMark) {
  LayoutEngine engine;
  size_t outer = engine.begin_recording();
  engine.request_layout(1, Style{}, 16, 1, {});
  // Marks nest: both read the same list of keys, and a later mark simply starts further along. The
  // outer one therefore still sees key 2.
  size_t inner = engine.begin_recording();
  engine.request_layout(2, Style{}, 16, 1, {});
  EXPECT_EQ(engine.nodes_since(inner), (std::vector<uint64_t>{2}));
  EXPECT_EQ(engine.nodes_since(outer), (std::vector<uint64_t>{1, 2}));
  // Two keys have been recorded, so mark 5 lies past the end and aborts. The check runs in a child
  // process and leaves this one alone.
  EXPECT_DEATH(engine.nodes_since(5), "recording mark 5");
}

TEST(LayoutEngineTest, ARecordedSubtreeIsClaimedWholeOrNotAtAll) {
  LayoutEngine engine;
  size_t first = engine.begin_recording();
  LayoutId leaf = engine.request_layout(1, Style{}, 16, 1, {});
  LayoutId box = engine.request_layout(2, Style{}, 16, 1, std::vector{leaf});
  std::vector<uint64_t> keys = engine.nodes_since(first);
  ASSERT_EQ(keys, (std::vector<uint64_t>{1, 2}));
  engine.end_frame();

  uint64_t claimed = engine.counters().keys_claimed;
  // Claims both keys without requesting their nodes again, which stands in for rebuilding the
  // subtree and keeps it alive through the next end_frame.
  EXPECT_TRUE(engine.nodes_present(keys));
  EXPECT_EQ(engine.counters().keys_claimed, claimed + 2);
  engine.end_frame();
  EXPECT_TRUE(engine.tree().is_live(leaf));  // claimed, so kept
  EXPECT_EQ(engine.claim(2)->node, box);

  // A refused list claims none of its keys: each can still be claimed afterwards.
  EXPECT_FALSE(engine.nodes_present(std::vector<uint64_t>{1, 2, 99}));  // 99 has no node
  EXPECT_TRUE(engine.nodes_present(std::vector<uint64_t>{1, 2}));
  engine.end_frame();
  engine.request_layout(1, Style{}, 16, 1, {});
  // Key 2 alone would be accepted, as the next line shows. Listing it first checks that it is not
  // left claimed when key 1 is refused after it.
  EXPECT_FALSE(engine.nodes_present(std::vector<uint64_t>{2, 1}));  // 1 was claimed in this frame
  EXPECT_TRUE(engine.nodes_present(std::vector<uint64_t>{2}));
  engine.end_frame();
  EXPECT_TRUE(engine.nodes_present({}));

  // A build that takes the subtree over records its keys, once each; a refusal records none.
  size_t mark = engine.begin_recording();
  EXPECT_FALSE(engine.nodes_present(std::vector<uint64_t>{1, 99}));
  uint64_t before = engine.counters().keys_claimed;
  // A key repeated within one list is not a second claim: it counts once and is recorded once.
  EXPECT_TRUE(engine.nodes_present(std::vector<uint64_t>{1, 2, 1}));
  EXPECT_EQ(engine.counters().keys_claimed, before + 2);
  EXPECT_EQ(engine.nodes_since(mark), (std::vector<uint64_t>{1, 2}));
  engine.end_frame();

  // A box whose child went to another parent is built again, not reused.
  engine.request_layout(1, Style{}, 16, 1, {});
  // Key 2 still has a node and is unclaimed, but its only child now hangs under key 3. Accepting
  // the list would reuse a box without its content.
  engine.request_layout(3, Style{}, 16, 1, std::vector{leaf});
  EXPECT_FALSE(engine.nodes_present(std::vector<uint64_t>{2}));
}

// What a frame of retained views does when one leaf's text changes: the view holding it asks
// for its nodes again, every other view's keys are claimed whole, and only the changed leaf's
// ancestors are laid out again, to the same boxes a layout from nothing gives.
TEST(LayoutEngineTest, ReclaimedSubtreesKeepTheirLayoutWhileOneLeafChanges) {
  Style column = flex_row();
  column.flex_direction = FlexDirection::Column;
  struct Frame {
    LayoutId root;
    std::vector<LayoutId> leaves, boxes;
  };
  auto build = [&](LayoutEngine& engine, float changed_width, std::vector<std::vector<uint64_t>>* recorded) {
    Frame frame;
    // Keys run in build order: leaves 1 to 3 and box 4, leaves 5 to 7 and box 8, leaves 9 to 11
    // and box 12, then the root as 13. The hand-written keys further down rely on this.
    uint64_t key = 1;
    for (int b = 0; b < 3; ++b) {
      size_t mark = engine.begin_recording();
      std::vector<LayoutId> leaves;
      for (int l = 0; l < 3; ++l) {
        // The leaves of a box are 30, 31 and 32 wide, except the first one of the middle box. At
        // 20 it does not decide its box's width; at 50 it does.
        float width = b == 1 && l == 0 ? changed_width : 30.0f + static_cast<float>(l);
        leaves.push_back(engine.request_measured_layout(key++, Style{}, 16, 1, WrappingMeasure{width, 12}.fn(), true));
      }
      frame.boxes.push_back(engine.request_layout(key++, column, 16, 1, leaves));
      frame.leaves.insert(frame.leaves.end(), leaves.begin(), leaves.end());
      std::vector<uint64_t> keys = engine.nodes_since(mark);
      if (recorded) recorded->push_back(keys);
    }
    frame.root = engine.request_layout(key, flex_row(), 16, 1, frame.boxes);
    return frame;
  };
  LayoutEngine engine;
  std::vector<std::vector<uint64_t>> recorded;
  Frame first = build(engine, 20, &recorded);
  engine.compute_layout(first.root, definite(300, 100), 1);
  engine.end_frame();

  // The second box's view renders again with its first leaf's text grown to 50 wide.
  for (size_t b : {0u, 2u}) EXPECT_TRUE(engine.nodes_present(recorded[b]));
  std::vector<LayoutId> leaves;
  for (int l = 0; l < 3; ++l) {
    float width = l == 0 ? 50.0f : 30.0f + static_cast<float>(l);
    MeasureFn text = WrappingMeasure{width, 12}.fn();
    leaves.push_back(engine.request_measured_layout(uint64_t(5 + l), Style{}, 16, 1, std::move(text), true));
  }
  EXPECT_EQ(engine.request_layout(8, column, 16, 1, leaves), first.boxes[1]);
  // The root is claimed by key, not requested, so it keeps its list of children. That works
  // because all three boxes kept their nodes.
  EXPECT_TRUE(engine.nodes_present(std::vector<uint64_t>{13}));
  // The second box grows to its wider leaf, and so do its other leaves; the other boxes only
  // move, which their cached layouts survive.
  std::vector<LayoutId> nodes = first.leaves;
  nodes.insert(nodes.end(), first.boxes.begin(), first.boxes.end());
  std::vector<uint64_t> runs;
  // Counted just before the second layout, so that a higher number afterwards means the node was
  // laid out again.
  for (LayoutId node : nodes) runs.push_back(engine.tree().layout_runs(node));
  engine.compute_layout(first.root, definite(300, 100), 1);
  for (size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    // Indices 0 to 8 are the leaves, three per box, and 9 to 11 the boxes. This picks leaves 3 to
    // 5 and box 10, the middle one.
    bool in_changed_box = i < 9 ? i / 3 == 1 : i == 10;
    EXPECT_EQ(engine.tree().layout_runs(nodes[i]) > runs[i], in_changed_box);
  }
  engine.end_frame();
  EXPECT_EQ(engine.claim(1)->node, first.leaves[0]);

  LayoutEngine scratch;
  Frame fresh = build(scratch, 50, nullptr);
  scratch.compute_layout(fresh.root, definite(300, 100), 1);
  for (size_t i = 0; i < first.leaves.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(engine.layout_bounds(first.leaves[i], 1), scratch.layout_bounds(fresh.leaves[i], 1));
  }
  // Guards the comparison after it: two boxes of zero width would be equal without showing
  // anything.
  EXPECT_NE(scratch.layout_bounds(fresh.boxes[1], 1).size.width, Pixels(0));
  EXPECT_EQ(engine.layout_bounds(first.boxes[1], 1), scratch.layout_bounds(fresh.boxes[1], 1));
}

TEST(MeasureCacheTest, GivesUpAtTheSeventeenthKeyAndMovesRepeatsToTheEnd) {
  MeasureCache cache;
  auto at = [](float width) {
    return MeasureEntry{{}, {AvailableSpace::definite(width), AvailableSpace::max_content()}, width, 1};
  };
  // Fills the cache with 16 different keys, 0 to 15. Recording 3 again moves that entry to the end
  // without growing the list, while 99 is one key too many.
  for (int i = 0; i < 16; ++i) cache.record(at(static_cast<float>(i)));
  cache.record(at(3));
  EXPECT_EQ(cache.entries().size(), 16u);
  EXPECT_EQ(cache.entries().back().width, 3);
  cache.record(at(99));
  EXPECT_TRUE(cache.gave_up());
  EXPECT_FALSE(cache.holds_measurements());
  // After giving up, even a key that was held before is not stored.
  cache.record(at(1));
  EXPECT_TRUE(cache.entries().empty());
}

TEST(MeasureCacheTest, ContentSizeMeasureTakesTheRoomItIsGiven) {
  MeasureFn list = content_size_measure(120, 500);
  // The width grows from 120 to fill the 300 on offer, while the height of 500 is cut to the 200
  // available.
  EXPECT_EQ(list(MeasureInput{{}, definite(300, 200)}), (Size<float>{300, 200}));
  EXPECT_EQ(list(MeasureInput{{}, kMaxContent}), (Size<float>{120, 500}));
  // The known width of 80 beats the available 300. The known height of 10 is not consulted, and
  // room for 900 does not stretch the content beyond 500.
  EXPECT_EQ(list(MeasureInput{{80.f, 10.f}, definite(300, 900)}), (Size<float>{80, 500}));
}

}  // namespace
}  // namespace brix

#include "framework/scene/scene_replay.h"

#include <gtest/gtest.h>

#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

std::string replay_error(Scene& target, size_t start, size_t end, const Scene& source) {
  base::Result<void> result = replay_scene_range(target, start, end, source);
  return result ? "" : result.error().to_string();
}

TEST(ReplaySceneRangeTest, RangeAndBalanceErrors) {
  Scene source;
  source.push_layer(rect(0, 0, 50, 50));
  source.insert_primitive(quad(rect(0, 0, 10, 10)));
  source.pop_layer();
  source.pop_layer();  // closes nothing: recorded all the same

  Scene target;
  EXPECT_EQ(replay_error(target, 2, 1, source), "scene replay range starts after its end");
  EXPECT_EQ(replay_error(target, 5, 5, source), "scene replay range starts past the scene");
  EXPECT_EQ(replay_error(target, 0, 5, source), "scene replay range ends past the scene");
  EXPECT_EQ(replay_error(target, 4, 4, source), "source scene closes a layer that is not open");
  EXPECT_TRUE(target.ops.empty());
  EXPECT_EQ(replay_error(target, 1, 4, source), "scene replay range closes a layer that is not open");

  Scene clips;
  clips.push_rounded_clip(open_clip(rect(0, 0, 5, 5)));
  clips.push_rounded_clip(close_clip());
  clips.ops.emplace_back(close_clip());  // a broken source
  Scene untouched;
  EXPECT_EQ(replay_error(untouched, 3, 3, clips), "source scene closes a rounded clip that is not open");
  EXPECT_TRUE(untouched.ops.empty());
}

TEST(ReplaySceneRangeTest, ReopensWhatIsOpenAtTheStartAndClosesWhatIsLeft) {
  Scene source;
  source.push_layer(rect(0, 0, 50, 50));
  source.push_rounded_clip(open_clip(rect(0, 0, 40, 40)));
  source.insert_primitive(quad(rect(0, 0, 10, 10)));
  source.push_rounded_clip(close_clip());
  source.pop_layer();

  // start = end: only the open layer and clip, reopened and closed again.
  Scene empty;
  ASSERT_TRUE(replay_scene_range(empty, 2, 2, source));
  ASSERT_EQ(empty.ops.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<PushLayer>(empty.ops[0]));
  EXPECT_TRUE(std::holds_alternative<RoundedClipOp>(empty.ops[1]));
  EXPECT_TRUE(std::holds_alternative<PopLayer>(empty.ops[2]));
  EXPECT_EQ(std::get<RoundedClipOp>(empty.ops[3]).action, RoundedClipAction::Close);

  // A range that closes the layer opened before it.
  Scene target;
  ASSERT_TRUE(replay_scene_range(target, 2, 5, source));
  EXPECT_TRUE(target.open_rounded_clips.empty());
  EXPECT_TRUE(target.layer_stack.empty());
  // The quad came back inside the reopened clip: finished, it is that clip's content.
  RoundedClipScene::build(target);
  EXPECT_TRUE(target.quads.empty());
  ASSERT_EQ(target.layer_tiles.size(), 1u);
  EXPECT_EQ(target.layer_tiles[0].paint_states->at(0).state->scene->quads.size(), 1u);
}

TEST(ReuseRangeTest, PutsTheRangeBackUnchanged) {
  Scene source;
  source.insert_primitive(quad(rect(0, 0, 100, 100)));
  source.push_layer(rect(0, 0, 100, 100));
  source.insert_primitive(quad(rect(10, 10, 10, 10)));
  source.insert_primitive(quad(rect(0, 0, 0, 10)));
  source.insert_primitive(shadow(rect(50, 50, 10, 10)));
  source.pop_layer();
  source.insert_primitive(underline(rect(0, 200, 10, 2)));

  Scene target;
  reuse_range(target, 0, source.ops.size(), source);
  EXPECT_EQ(target.ops.size(), source.ops.size());
  EXPECT_EQ(op_orders(target), op_orders(source));
  EXPECT_EQ(orders(target.quads), orders(source.quads));
}

TEST(EmitFlatLayerTest, FilesAFlatLayerAndDeclinesAnythingElse) {
  Scene source;
  source.push_layer(rect(0, 0, 100, 100));
  source.insert_primitive(quad(rect(0, 0, 10, 10)));
  source.insert_primitive(quad(rect(20, 0, 10, 10)));
  source.pop_layer();
  Scene target;
  FlatLayerEmission emission = emit_flat_layer(target, source.ops);
  EXPECT_TRUE(emission.emitted);
  EXPECT_EQ(emission.consumed, 4u);
  EXPECT_EQ(orders(target.quads), (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(target.ops.size(), 4u);

  Scene nested;
  nested.push_layer(rect(0, 0, 100, 100));
  nested.push_rounded_clip(open_clip(rect(0, 0, 10, 10)));
  nested.push_rounded_clip(close_clip());
  nested.pop_layer();
  Scene untouched;
  EXPECT_FALSE(emit_flat_layer(untouched, nested.ops).emitted);
  EXPECT_TRUE(untouched.ops.empty());
  Scene unclosed;
  EXPECT_FALSE(emit_flat_layer(unclosed, std::span<const SceneOp>(source.ops).first(3)).emitted);
}

TEST(EmitLayerTest, MovesAndClipsToTheWindowMask) {
  Scene recorded;
  recorded.push_layer(rect(0, 0, 100, 100));
  recorded.insert_primitive(quad(rect(0, 0, 10, 10)));
  recorded.push_rounded_clip(open_clip(rect(0, 0, 20, 20)));
  recorded.insert_primitive(shadow(rect(0, 0, 10, 10)));
  recorded.push_rounded_clip(close_clip());
  recorded.pop_layer();

  Scene window;
  DeviceContentMasks mask = content_mask_device(rect(0, 0, 50, 50), 1);
  emit_layer(window, mask, recorded.ops, 30, 30);
  RoundedClipScene::build(window);
  ASSERT_EQ(window.quads.size(), 1u);
  EXPECT_EQ(window.quads[0].bounds, rect(30, 30, 10, 10));
  EXPECT_EQ(window.quads[0].content_mask.bounds, rect(0, 0, 50, 50));
  EXPECT_EQ(std::get<PushLayer>(window.ops[0]).bounds, rect(30, 30, 20, 20));
  EXPECT_EQ(window.rounded_clips.at(0).clip.bounds, rect(30, 30, 20, 20));

  // Moved out of the mask: a zero-sized layer whose content is dropped.
  Scene outside;
  emit_layer(outside, mask, recorded.ops, 500, 0);
  EXPECT_EQ(std::get<PushLayer>(outside.ops[0]).bounds.size.width, 0);
  RoundedClipScene::build(outside);
  EXPECT_TRUE(outside.quads.empty());
}

TEST(ContentMaskDeviceTest, RoundsOutwardAndToTheNearest256th) {
  DeviceContentMasks masks = content_mask_device(rect(0.3f, 0.5f, 10, 10), 1.5f);
  EXPECT_EQ(masks.pixels, rect(0, 0, 16, 16));
  EXPECT_EQ(masks.path_pixels.origin.x, 115.0f / 256);
}

}  // namespace
}  // namespace brix

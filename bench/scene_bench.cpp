// The frame's scene: a settings-window-like mix of primitives inserted and finished (orders,
// rounded-clip split, kind sorts, batches), and recorded ranges replayed at an offset.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/scene/batches.h"
#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene.h"
#include "framework/scene/scene_replay.h"

namespace brix {
namespace {

SceneBounds rect(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }
const SceneBounds kWindow = rect(0, 0, 16384, 16384);

template <class T>
T with_bounds(SceneBounds bounds) {
  T record;
  record.bounds = bounds;
  if constexpr (std::is_same_v<T, Path>) {
    record.paint.bounds = bounds;
    record.paint.content_mask.bounds = kWindow;
  } else {
    record.content_mask.bounds = kWindow;
  }
  return record;
}

// Painting one frame: cards in a grid, each a shadow, a background, a title and body of
// glyphs, an icon path and an image, every fourth card inside a rounded clip and every
// eighth card a layer. `shift` moves everything, so that no order can be reused. Spread, the
// cards run down a long page (48 columns, about 100 rows); stacked, pages of 24 x 15 cards lie
// over one another, about 14 deep, the worst case for finding overlaps.
struct Painter {
  bool stacked = false;

  std::vector<Rc<PreparedPath>> icons;

  Painter() {
    for (int i = 0; i < 8; ++i) {
      PreparedPath prepared;
      prepared.curves.resize(12);
      prepared.tiles.resize(3);
      icons.push_back(make_rc<PreparedPath>(std::move(prepared)));
    }
  }

  size_t paint(Scene& scene, size_t primitives, float shift) {
    size_t inserted = 0;
    for (size_t card = 0; inserted < primitives; ++card) {
      size_t columns = stacked ? 24 : 48;
      float x = static_cast<float>(card % columns) * 104 + shift;
      float y = stacked ? static_cast<float>(card / 24 % 15) * 104 + static_cast<float>(card / 360) * 0.25f
                        : static_cast<float>(card / columns) * 104;
      bool clipped = card % 4 == 0;
      bool layered = card % 8 == 1;
      if (layered) scene.push_layer(rect(x, y, 100, 100));
      scene.offer_and_insert(with_bounds<Shadow>(rect(x - 4, y - 2, 104, 104)));
      Quad background = with_bounds<Quad>(rect(x, y, 100, 100));
      background.corner_radii = {6, 6, 6, 6};
      scene.offer_and_insert(background);
      inserted += 2;
      if (clipped) {
        RoundedClip clip;
        for (float& r : clip.corner_radii) r = 6;
        clip.bounds = rect(x, y, 100, 100);
        scene.push_rounded_clip({RoundedClipAction::Open, clip});
      }
      for (int glyph = 0; glyph < 16 && inserted < primitives; ++glyph, ++inserted) {
        MonochromeSprite sprite =
            with_bounds<MonochromeSprite>(rect(x + 4 + static_cast<float>(glyph % 8) * 11, y + 8 + (glyph / 8) * 14.0f, 9, 12));
        sprite.tile.texture_id = {static_cast<uint32_t>(glyph % 3 == 0), 0};
        sprite.tile.tile_id = static_cast<uint32_t>(glyph * 7 % 40);
        scene.offer_and_insert(sprite);
      }
      Path icon = with_bounds<Path>(rect(x + 70, y + 60, 20, 20));
      icon.geometry = icons[card % icons.size()];
      scene.offer_and_insert(std::move(icon));
      scene.offer_and_insert(with_bounds<PolychromeSprite>(rect(x + 8, y + 50, 40, 40)));
      scene.offer_and_insert(with_bounds<Underline>(rect(x + 4, y + 36, 80, 1)));
      inserted += 3;
      if (clipped) scene.push_rounded_clip({RoundedClipAction::Close, {}});
      if (layered) scene.pop_layer();
    }
    return inserted;
  }
};

size_t drain_batches(const Scene& scene) {
  size_t batches = 0;
  BatchIterator iterator(scene);
  while (iterator.next()) ++batches;
  return batches;
}

// One frame: clear, paint, finish, walk the batches. Arguments: the primitives; 1 repaints
// the same frame (orders reused), 0 moves the content every frame; 1 stacks the cards.
void BM_SceneInsertAndFinish(benchmark::State& state) {
  const size_t primitives = static_cast<size_t>(state.range(0));
  const bool same_frame = state.range(1) != 0;
  Painter painter;
  painter.stacked = state.range(2) != 0;
  Scene scene;
  float shift = 0;
  size_t batches = 0;
  // A frame before the measured ones, so that every measured frame has one to follow.
  painter.paint(scene, primitives, shift);
  RoundedClipScene::build(scene);
  for (auto _ : state) {
    scene.clear();
    if (!same_frame) shift = shift == 0 ? 1.5f : 0;
    painter.paint(scene, primitives, shift);
    RoundedClipScene::build(scene);
    batches = drain_batches(scene);
  }
  state.counters["ns_per_primitive"] = benchmark::Counter(
      static_cast<double>(primitives), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["batches"] = static_cast<double>(batches);
}
BENCHMARK(BM_SceneInsertAndFinish)
    ->Args({100'000, 1, 0})
    ->Args({100'000, 0, 0})
    ->Args({100'000, 1, 1})
    ->Args({100'000, 0, 1})
    ->Unit(benchmark::kMillisecond);

// The first frame of a new scene: the bounds tree has no previous frame to replay.
void BM_SceneFirstFrame(benchmark::State& state) {
  const size_t primitives = static_cast<size_t>(state.range(0));
  Painter painter;
  for (auto _ : state) {
    Scene scene;
    painter.paint(scene, primitives, 0);
    RoundedClipScene::build(scene);
    benchmark::DoNotOptimize(drain_batches(scene));
  }
  state.counters["ns_per_primitive"] = benchmark::Counter(
      static_cast<double>(primitives), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneFirstFrame)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A recorded range of about 10,000 primitives put into a window's scene again: emitted as a
// retained layer at an offset, replayed with balance checks, and reused in place.
struct RecordedRange {
  Scene source;
  size_t primitives = 0;
  RecordedRange() {
    Painter painter;
    primitives = painter.paint(source, 10'000, 0);
  }
};

// Argument 1 scrolls: the offset changes every frame, so no order can be reused.
void BM_EmitLayerAtOffset(benchmark::State& state) {
  const bool scrolling = state.range(0) != 0;
  RecordedRange recorded;
  DeviceContentMasks mask = content_mask_device(kWindow, 1);
  Scene scene;
  float dy = 0;
  for (auto _ : state) {
    scene.clear();
    if (scrolling) dy = dy == 0 ? 0.5f : 0;
    emit_layer(scene, mask, recorded.source.ops, 12, 30 + dy);
  }
  state.counters["primitives"] = static_cast<double>(recorded.primitives);
}
BENCHMARK(BM_EmitLayerAtOffset)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReplaySceneRange(benchmark::State& state) {
  RecordedRange recorded;
  Scene scene;
  for (auto _ : state) {
    scene.clear();
    benchmark::DoNotOptimize(replay_scene_range(scene, 0, recorded.source.ops.size(), recorded.source).ok());
  }
}
BENCHMARK(BM_ReplaySceneRange)->Unit(benchmark::kMicrosecond);

void BM_ReuseRange(benchmark::State& state) {
  RecordedRange recorded;
  Scene scene;
  for (auto _ : state) {
    scene.clear();
    reuse_range(scene, 0, recorded.source.ops.size(), recorded.source);
  }
}
BENCHMARK(BM_ReuseRange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();

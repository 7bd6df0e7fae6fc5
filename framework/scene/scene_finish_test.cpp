// Finished scenes of many shapes, pinned: however painting defers work to the finish step
// (a scene with rounded clips files its primitives only when it is split), what the finished
// scene hands the renderer stays what filing everything while painting gave. Each scene is
// painted and finished twice on one scene object, the second time replaying the first
// frame's orders and reusing its clip sub-scenes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene_fingerprint.h"
#include "framework/scene/scene_replay.h"
#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;
using Geometries = std::vector<Rc<PreparedPath>>;

// A card: shadow, background, glyphs on two textures, an icon path, an image, an underline.
void paint_card(Scene& scene, const Geometries& icons, float x, float y) {
  scene.offer_and_insert(shadow(rect(x - 2, y - 2, 54, 54)));
  scene.offer_and_insert(quad(rect(x, y, 50, 50)));
  for (uint32_t i = 0; i < 4; ++i) {
    scene.offer_and_insert(glyph(rect(x + 2 + static_cast<float>(i) * 9, y + 4, 8, 10), i % 2, i * 5 % 3));
  }
  scene.offer_and_insert(path(rect(x + 30, y + 30, 15, 15), icons[static_cast<size_t>(x) % icons.size()]));
  scene.offer_and_insert(image(rect(x + 4, y + 25, 20, 20), 1));
  scene.offer_and_insert(underline(rect(x + 2, y + 18, 40, 1)));
}

void paint_clipped_card(Scene& scene, const Geometries& icons, float x, float y) {
  scene.push_rounded_clip(open_clip(rect(x, y, 50, 50), 5));
  paint_card(scene, icons, x, y);
  scene.push_rounded_clip(close_clip());
}

// Two quads captured as one box's pieces, inserted under one order.
void paint_captured_box(Scene& scene, float x, float y) {
  scene.start_capture();
  scene.offer_and_insert(quad(rect(x, y, 30, 30), rect(x, y, 30, 2)));
  scene.offer_and_insert(quad(rect(x, y, 30, 30), rect(x, y + 2, 30, 28)));
  scene.finish_capture();
}

// Layers, clips (nested, repeated, empty, inside and around layers), captures and native
// views, painted straight into the scene.
void paint_busy_window(Scene& scene, const Geometries& icons) {
  paint_card(scene, icons, 0, 0);
  scene.push_layer(rect(0, 0, 400, 100));
  paint_card(scene, icons, 20, 20);
  paint_clipped_card(scene, icons, 40, 10);
  scene.offer_and_insert(quad(rect(30, 30, 80, 20)));
  scene.pop_layer();
  scene.push_rounded_clip(open_clip(rect(100, 0, 200, 200), 8));
  scene.push_layer(rect(100, 0, 200, 200));
  paint_card(scene, icons, 110, 10);
  paint_captured_box(scene, 120, 20);
  scene.pop_layer();
  scene.push_rounded_clip(open_clip(rect(100, 0, 200, 200), 8));  // repeats the open shape
  paint_clipped_card(scene, icons, 150, 60);
  scene.push_rounded_clip(open_clip(rect(190, 90, 20, 20), 2));  // nothing in it
  scene.push_rounded_clip(close_clip());
  scene.push_rounded_clip(close_clip());
  scene.insert_animated_sprite(glyph(rect(180, 180, 6, 6), 0, 1), {});
  scene.push_rounded_clip(close_clip());
  paint_captured_box(scene, 90, 90);
  scene.insert_animated_sprite(glyph(rect(95, 95, 6, 6)), {});
  paint_card(scene, icons, 120, 120);
}

void paint_native_views(Scene& scene, const Geometries& icons) {
  scene.offer_and_insert(native_view(rect(0, 0, 30, 30), 1, 1));
  paint_clipped_card(scene, icons, 10, 10);
  scene.push_rounded_clip(open_clip(rect(0, 0, 100, 100)));
  scene.offer_and_insert(native_view(rect(20, 20, 30, 30), 2));
  scene.push_layer(rect(0, 0, 100, 100));
  scene.offer_and_insert(quad(rect(0, 0, 40, 40)));
  scene.offer_and_insert(native_view(rect(30, 30, 30, 30), 3));
  scene.offer_and_insert(quad(rect(10, 10, 40, 40)));
  scene.pop_layer();
  scene.push_rounded_clip(close_clip());
  scene.push_layer(rect(0, 0, 100, 100));
  scene.offer_and_insert(native_view(rect(40, 40, 30, 30), 1, 2));  // the first view again
  scene.offer_and_insert(quad(rect(35, 35, 10, 10)));
  scene.pop_layer();
}

struct FinishCase {
  const char* name;
  std::function<void(Scene&, const Geometries&)> paint;
  uint64_t fingerprint;
};

const FinishCase kFinishCases[] = {
    {"without rounded clips",
     [](Scene& scene, const Geometries& icons) {
       paint_card(scene, icons, 0, 0);
       scene.push_layer(rect(0, 0, 100, 100));
       paint_card(scene, icons, 10, 10);
       scene.offer_and_insert(native_view(rect(0, 0, 20, 20), 7));
       paint_card(scene, icons, 30, 30);
       scene.pop_layer();
       paint_captured_box(scene, 5, 5);
     },
     14398696944974267261ull},
    {"busy window", paint_busy_window, 7254380372937492262ull},
    {"native views", paint_native_views, 15582193632561525347ull},
    {"replayed range",
     [](Scene& scene, const Geometries& icons) {
       Scene source;
       paint_busy_window(source, icons);
       ASSERT_TRUE(replay_scene_range(scene, 14, source.ops.size() - 9, source));
     },
     9387687942193240611ull},
    {"reused range",
     [](Scene& scene, const Geometries& icons) {
       Scene source;  // without animated sprites, so that flat layers are emitted whole
       paint_clipped_card(source, icons, 0, 0);
       source.push_layer(rect(0, 0, 100, 100));
       paint_card(source, icons, 5, 5);
       source.pop_layer();
       paint_captured_box(source, 10, 10);
       source.push_rounded_clip(open_clip(rect(0, 0, 80, 80)));
       source.push_layer(rect(0, 0, 100, 100));
       paint_card(source, icons, 20, 20);
       source.pop_layer();
       paint_captured_box(source, 30, 30);
       source.push_rounded_clip(close_clip());
       paint_card(source, icons, 40, 40);
       reuse_range(scene, 0, source.ops.size(), source);
     },
     7838625101503742944ull},
    {"emitted layer",
     [](Scene& scene, const Geometries& icons) {
       Scene recorded;
       paint_busy_window(recorded, icons);
       emit_layer(scene, content_mask_device(rect(0, 0, 250, 250), 1), recorded.ops, 12.5f, -7);
     },
     // Its paths draw from moved geometry of their own, which none of the icons is.
     3838078673980764904ull},
    {"split, then clipped again",
     [](Scene& scene, const Geometries& icons) {
       paint_busy_window(scene, icons);
       RoundedClipScene::build(scene);
       paint_card(scene, icons, 200, 200);
       paint_clipped_card(scene, icons, 220, 210);
     },
     12002489565408210785ull},
    {"split, then painted over",
     [](Scene& scene, const Geometries& icons) {
       paint_busy_window(scene, icons);
       RoundedClipScene::build(scene);
       paint_card(scene, icons, 30, 30);
       scene.push_layer(rect(0, 0, 100, 100));
       paint_card(scene, icons, 60, 60);
       scene.pop_layer();
     },
     14924794646696742815ull},
};

TEST(SceneFinishTest, FinishedScenesKeepTheirFingerprints) {
  Geometries icons{make_rc<PreparedPath>(), make_rc<PreparedPath>()};
  for (const FinishCase& c : kFinishCases) {
    Scene scene;
    for (int frame = 0; frame < 2; ++frame) {
      scene.clear();
      c.paint(scene, icons);
      RoundedClipScene::build(scene);
      EXPECT_EQ(SceneFingerprint(icons).of(scene), c.fingerprint) << c.name << ", frame " << frame;
    }
  }
}

}  // namespace
}  // namespace brix

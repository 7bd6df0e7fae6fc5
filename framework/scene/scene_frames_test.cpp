// Whole frames of a busy scene, fingerprinted: what a finished scene hands the renderer (its
// kind vectors with their orders, the batches, the operation list, the clip records and every
// clip's sub-scene) must stay the same when the scene's insertion, clearing and rounded-clip
// split are made faster. The fingerprints were taken with the straightforward code.
#include <gtest/gtest.h>

#include <vector>

#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene_fingerprint.h"
#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using testing::rect;

// Cards laid over one another (so orders climb), every third inside a rounded clip, some of
// those with a nested clip and some with a repeated shape, every fifth a layer, a path, an
// animated sprite and glyphs on two atlas textures each.
struct Painter {
  std::vector<Rc<PreparedPath>> icons{make_rc<PreparedPath>(), make_rc<PreparedPath>(), make_rc<PreparedPath>()};

  void paint(Scene& scene, float shift, size_t moved_cards) const {
    for (size_t card = 0; card < 240; ++card) {
      float dx = card < moved_cards ? shift : 0;
      float x = static_cast<float>(card % 12) * 70 + dx + static_cast<float>(card / 60) * 23.5f;
      float y = static_cast<float>(card / 12 % 5) * 70 + static_cast<float>(card / 60) * 17.25f;
      bool clipped = card % 3 == 0;
      bool nested = card % 9 == 0;
      bool repeated = card % 6 == 0;
      bool layered = card % 5 == 1;
      if (layered) scene.push_layer(rect(x, y, 100, 100));
      scene.offer_and_insert(testing::shadow(rect(x - 4, y - 2, 104, 104)));
      scene.offer_and_insert(testing::quad(rect(x, y, 100, 100)));
      if (clipped) scene.push_rounded_clip(testing::open_clip(rect(x, y, 100, 100), 6));
      if (repeated) scene.push_rounded_clip(testing::open_clip(rect(x, y, 100, 100), 6));
      for (uint32_t glyph = 0; glyph < 10; ++glyph) {
        SceneBounds at = rect(x + 4 + static_cast<float>(glyph % 5) * 17, y + 8 + static_cast<float>(glyph / 5) * 20, 16, 19);
        scene.offer_and_insert(testing::glyph(at, glyph % 3 == 0, glyph * 7 % 11));
      }
      if (nested) scene.push_rounded_clip(testing::open_clip(rect(x + 40, y + 40, 50, 50), 3));
      scene.offer_and_insert(testing::path(rect(x + 60, y + 55, 30, 30), icons[card % icons.size()]));
      scene.offer_and_insert(testing::image(rect(x + 8, y + 50, 40, 40), static_cast<uint32_t>(card % 2)));
      if (nested) scene.push_rounded_clip(testing::close_clip());
      scene.insert_animated_sprite(testing::glyph(rect(x + 70, y + 10, 12, 12), 2), {});
      scene.offer_and_insert(testing::underline(rect(x + 4, y + 36, 80, 1)));
      if (repeated) scene.push_rounded_clip(testing::close_clip());
      if (clipped) scene.push_rounded_clip(testing::close_clip());
      if (layered) scene.pop_layer();
    }
  }
};

TEST(SceneFramesTest, FinishedFramesKeepTheirFingerprints) {
  // A first frame, the same frame again (orders replayed), everything moved, then most
  // cards moved back (replay with damage).
  struct Frame {
    float shift;
    size_t moved_cards;
    uint64_t fingerprint;
  };
  const Frame frames[] = {
      {0, 0, 10094000576394962374ull},
      {0, 0, 10094000576394962374ull},
      {1.5f, 240, 17475740629083475199ull},
      {1.5f, 30, 13087114126616665149ull},
  };
  Painter painter;
  Scene scene;
  for (const Frame& frame : frames) {
    scene.clear();
    painter.paint(scene, frame.shift, frame.moved_cards);
    RoundedClipScene::build(scene);
    EXPECT_EQ(testing::SceneFingerprint(painter.icons).of(scene), frame.fingerprint)
        << "shift " << frame.shift << ", cards moved " << frame.moved_cards;
  }
}

}  // namespace
}  // namespace brix

#include "tools/scene_render/scene_render.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tools/scene_render/testing/reference_picture.h"

namespace scene_render {
namespace {

const std::string testdata = SCENE_RENDER_TESTDATA;

// Rendered descriptions against the references beside them. The renderer's pixels are the
// same on every machine; the tolerance leaves room for the PNG round trip of premultiplied
// pixels.
TEST(SceneRender, DescriptionsDrawTheirReferencePictures) {
  struct Case {
    const char* name;
    int tolerance;
  };
  for (const Case c : {Case{"settings_card", 1}}) {
    base::Result<Picture> drawn = render_scene_file(testdata + "/" + c.name + ".json");
    ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
    expect_reference_picture(drawn.value(), testdata + "/" + c.name + ".png", c.name, c.tolerance);
  }
}

TEST(SceneRender, ABrokenDescriptionSaysWhatIsWrong) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"width": 0, "height": 10})", "width and height must be 1 to 16384"},
      {R"({"width": 8, "height": 8, "items": [{"star": {}}]})", "item \"star\": unknown item \"star\""},
      {R"({"width": 8, "height": 8, "items": [{"quad": {"bounds": [1, 2]}}]})",
       "item \"quad\": bounds must be [x, y, width, height]"},
      {R"({"width": 8, "height": 8, "items": [{"image": {"bounds": [0, 0, 4, 4], "png": "none.png"}}]})",
       "item \"image\": read ./none.png: file not found"},
  };
  for (const Case& c : cases) {
    base::Result<Picture> drawn = render_scene(c.json, ".");
    ASSERT_FALSE(drawn.ok()) << c.json;
    EXPECT_EQ(drawn.error().to_string(), c.error);
  }
}

TEST(SceneRender, ATransparentSceneKeepsItsAlpha) {
  base::Result<Picture> drawn = render_scene(
      R"({"width": 4, "height": 4, "transparent": true,
          "items": [{"quad": {"bounds": [0, 0, 2, 4], "color": "#ff000080"}}]})",
      ".");
  ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
  const std::vector<uint8_t>& p = drawn.value().pixels;
  EXPECT_EQ(p[3], 128);                // half red, premultiplied
  EXPECT_EQ(p[2], 128);
  EXPECT_EQ(p[(2 * 4) + 3], 0);        // nothing drawn
}

}  // namespace
}  // namespace scene_render

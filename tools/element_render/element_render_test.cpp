#include "tools/element_render/element_render.h"

#include <string>

#include <gtest/gtest.h>

#include "tools/scene_render/testing/reference_picture.h"

namespace element_render {
namespace {

using scene_render::Picture;

const std::string testdata = ELEMENT_RENDER_TESTDATA;

// Element trees against the references beside them, drawn by this tool and looked at: the
// renderer's pixels are the same on every machine, and the tolerance leaves room for the PNG
// round trip of premultiplied pixels.
TEST(ElementRender, TreesDrawTheirReferencePictures) {
  for (const char* name :
       {"settings_card", "settings_card_scale2", "settings_card_text", "settings_card_text_scale2"}) {
    base::Result<Picture> drawn = render_elements_file(testdata + "/" + name + ".json");
    ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
    scene_render::expect_reference_picture(drawn.value(), testdata + "/" + name + ".png", name, 1);
  }
}

// A list of 100,000 items of three heights and colours, scrolled to the middle: only the items
// in view are built, each in its place below the one above.
TEST(ElementRender, AListDrawsTheItemsInItsViewport) {
  base::Result<Picture> drawn = render_elements_file(testdata + "/list.json");
  ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
  scene_render::expect_reference_picture(drawn.value(), testdata + "/list.png", "list", 1);
}

TEST(ElementRender, ABrokenListSaysWhatIsWrong) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"width": 8, "height": 8, "root": {"children": [{"list": {"count": 3}}]}})", "a list needs heights"},
      {R"({"width": 8, "height": 8, "root": {"children": [{"list": {"count": 1.5, "heights": [4]}}]}})",
       "count must be a whole number"},
      {R"({"width": 8, "height": 8, "root": {"children": [{"list": {"heights": [4], "rows": 2}}]}})",
       "unknown list field rows"},
      {R"({"width": 8, "height": 8, "root": {"children": [{"list": {"heights": [4]}, "children": []}]}})",
       "a list has no children"},
      {R"({"width": 8, "height": 8, "root": {"list": {"heights": [4]}}})", "the root must be a div"},
  };
  for (const Case& c : cases) {
    base::Result<Picture> drawn = render_elements(c.json);
    ASSERT_FALSE(drawn.ok()) << c.json;
    EXPECT_EQ(drawn.error().to_string(), c.error);
  }
}

// An inset shadow paints inside its box around the hole: a later opaque box that covers the
// hole, square or rounded, leaves the ring it does not cover to be drawn.
TEST(ElementRender, AnInsetShadowWhoseHoleIsCoveredKeepsItsRing) {
  for (const char* name : {"inset_shadow_covered_hole", "inset_shadow_covered_hole_rounded"}) {
    base::Result<Picture> drawn = render_elements_file(testdata + "/" + name + ".json");
    ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
    scene_render::expect_reference_picture(drawn.value(), testdata + "/" + name + ".png", name, 1);
  }
}

// A clipped card whose rows run out of it above and below, shadows cast into it and into the
// window from boxes they hide, boxes past the window's edge, at a scale that puts edges
// between device pixels: skipping the hidden boxes leaves every pixel as it was.
TEST(ElementRender, SkippingBoxesTheMaskHidesChangesNoPixel) {
  const std::string path = testdata + "/masked_boxes";
  base::Result<Picture> skipped = render_elements_file(path + ".json");
  ASSERT_TRUE(skipped.ok()) << skipped.error().to_string();
  base::Result<Picture> built = render_elements_file(path + ".json", {.skip_masked_out_boxes = false});
  ASSERT_TRUE(built.ok()) << built.error().to_string();
  ASSERT_EQ(skipped.value().pixels.size(), built.value().pixels.size());
  EXPECT_EQ(scene_render::count_differing(skipped.value(), built.value(), 0), 0u);
  scene_render::expect_reference_picture(skipped.value(), path + ".png", "masked_boxes", 1);
}

// The same boxes drawn by Chromium (testdata/chromium/generate.py). Flat fills, gradients and
// straight borders agree to the rounding of a channel. Where an edge is curved, the renderer
// covers a pixel by its distance to the edge while Chromium measures the area inside it, so the
// pixels a curve crosses may differ by up to half a pixel's coverage (128 of 255); the inner
// curve of a rounded border is where they differ most. Shadows are the renderer's closed-form
// approximation of a blurred rounded box, within a sixteenth of a channel of Chromium's blur
// almost everywhere.
TEST(ElementRender, BoxesLookAsChromiumDrawsThem) {
  struct Case {
    const char* name;
    int tolerance;      // per channel
    double share_over;  // of the channel values, at most this share differs by more
    int limit;          // and none differs by more than this
  };
  const Case cases[] = {
      {"backgrounds", 2, 0, 2},         {"borders", 2, 0, 2},       {"radii", 32, 0.002, 128},
      {"radii_scale2", 32, 0.002, 128}, {"shadows", 16, 0.001, 64}, {"shadows_scale2", 16, 0.001, 64},
  };
  for (const Case& c : cases) {
    const std::string path = testdata + "/chromium/" + c.name;
    base::Result<Picture> drawn = render_elements_file(path + ".json");
    ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
    base::Result<Picture> chromium = scene_render::read_png(path + ".png");
    ASSERT_TRUE(chromium.ok()) << chromium.error().to_string();
    ASSERT_EQ(drawn.value().width, chromium.value().width) << c.name;
    ASSERT_EQ(drawn.value().height, chromium.value().height) << c.name;
    const double values = static_cast<double>(drawn.value().pixels.size());
    EXPECT_LE(scene_render::count_differing(drawn.value(), chromium.value(), c.tolerance) / values, c.share_over)
        << c.name;
    EXPECT_EQ(scene_render::count_differing(drawn.value(), chromium.value(), c.limit), 0u) << c.name;
  }
}

TEST(ElementRender, ABrokenDescriptionSaysWhatIsWrong) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"width": 8, "height": 8})", "the description needs width, height and root"},
      {R"({"width": 8, "height": 8, "scale": 0, "root": {}})", "width, height and scale must be positive"},
      {R"({"width": 8, "height": 8, "root": {"style": {"colour": "#fff"}}})", "unknown style field colour"},
      {R"({"width": 8, "height": 8, "root": {"style": {"size": ["1em", 2]}}})",
       "size has a length it cannot read: 1em"},
      {R"({"width": 8, "height": 8, "root": {"style": {"border_widths": "50%"}}})",
       "border_widths cannot be a percentage"},
      {R"({"width": 8, "height": 8, "root": {"style": {"display": "inline"}}})", "display has no value inline"},
      {R"({"width": 8, "height": 8, "root": {"text": "a"}})", "the root must be a div"},
      {R"({"width": 8, "height": 8, "root": {"children": [{"text": "a", "children": []}]}})", "a text has no children"},
      {R"({"width": 8, "height": 8, "root": {"style": {"line_clamp": 1.5}}})",
       "line_clamp must be a whole number of lines"},
      {R"({"width": 8, "height": 8, "root": {"style": {"text_overflow": "clip"}}})", "text_overflow has no value clip"},
  };
  for (const Case& c : cases) {
    base::Result<Picture> drawn = render_elements(c.json);
    ASSERT_FALSE(drawn.ok()) << c.json;
    EXPECT_EQ(drawn.error().to_string(), c.error);
  }
}

}  // namespace
}  // namespace element_render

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
  for (const char* name : {"settings_card", "settings_card_scale2"}) {
    base::Result<Picture> drawn = render_elements_file(testdata + "/" + name + ".json");
    ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
    scene_render::expect_reference_picture(drawn.value(), testdata + "/" + name + ".png", name, 1);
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
  };
  for (const Case& c : cases) {
    base::Result<Picture> drawn = render_elements(c.json);
    ASSERT_FALSE(drawn.ok()) << c.json;
    EXPECT_EQ(drawn.error().to_string(), c.error);
  }
}

}  // namespace
}  // namespace element_render

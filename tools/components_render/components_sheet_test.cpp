#include "tools/components_render/components_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "tools/scene_render/testing/reference_picture.h"

namespace components_render {
namespace {

// The sheets against the references kept beside the components, drawn by this tool and looked
// at: the renderer's pixels are the same on every machine, and the tolerance leaves room for
// the PNG round trip of premultiplied pixels.
TEST(ComponentsSheet, EveryCardAndMarkDrawsItsReferencePicture) {
  for (bool dark : {false, true}) {
    for (float scale : {1.0f, 2.0f}) {
      std::string name = fmt::format("components_{}_{}x", dark ? "dark" : "light", scale);
      base::Result<scene_render::Picture> drawn = render_components_sheet(dark, scale);
      ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
      scene_render::expect_reference_picture(drawn.value(), std::string(COMPONENTS_REFERENCES) + "/" + name + ".png",
                                             name, 1);
    }
  }
}

// The cards are views without an entity: whether the window retains views changes nothing in
// what they draw, to the byte.
TEST(ComponentsSheet, ViewRetentionOnAndOffDrawTheSamePixels) {
  for (float scale : {1.0f, 2.0f}) {
    base::Result<scene_render::Picture> on = render_components_sheet(true, scale, true);
    base::Result<scene_render::Picture> off = render_components_sheet(true, scale, false);
    ASSERT_TRUE(on.ok()) << on.error().to_string();
    ASSERT_TRUE(off.ok()) << off.error().to_string();
    EXPECT_EQ(on.value().width, off.value().width);
    EXPECT_EQ(on.value().height, off.value().height);
    EXPECT_TRUE(on.value().pixels == off.value().pixels) << "scale " << scale;
  }
}

}  // namespace
}  // namespace components_render

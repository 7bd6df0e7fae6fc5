#include "tools/widget_render/widget_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "tools/scene_render/testing/reference_picture.h"

namespace widget_render {
namespace {

// The sheets against the references kept beside this test, drawn by this tool and looked at;
// the tolerance leaves room for the PNG round trip of premultiplied pixels.
TEST(WidgetSheet, EveryStateInEveryLanguageDrawsItsReferencePicture) {
  for (bool dark : {false, true}) {
    for (float scale : {1.0f, 2.0f}) {
      const std::string name = fmt::format("widget_{}_{}x", dark ? "dark" : "light", scale);
      base::Result<scene_render::Picture> drawn = render_widget_sheet(dark, scale);
      ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
      scene_render::expect_reference_picture(drawn.value(), std::string(WIDGET_RENDER_REFERENCES) + "/" + name + ".png",
                                             name, 1);
    }
  }
}

}  // namespace
}  // namespace widget_render

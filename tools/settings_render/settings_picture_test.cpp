#include "tools/settings_render/settings_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/scene_render/testing/reference_picture.h"

namespace settings_render {
namespace {

// The pictures against the references beside this tool, drawn by it and looked at; the
// tolerance leaves room for the PNG round trip of premultiplied pixels.
TEST(SettingsPicture, EveryPageModeLanguageAndScaleDrawsItsReferencePicture) {
  for (const PictureSpec& spec : all_specs()) {
    base::Result<scene_render::Picture> drawn = render_settings(spec);
    ASSERT_TRUE(drawn.ok()) << spec.name() << ": " << drawn.error().to_string();
    scene_render::expect_reference_picture(
        drawn.value(), std::string(SETTINGS_RENDER_REFERENCES) + "/" + spec.name() + ".png", spec.name(), 1);
  }
}

}  // namespace
}  // namespace settings_render

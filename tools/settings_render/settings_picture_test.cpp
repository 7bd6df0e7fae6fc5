#include "tools/settings_render/settings_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tools/scene_render/testing/reference_picture.h"

namespace settings_render {
namespace {

// One test a language, so that the pictures draw side by side in three even parts; each part
// is one process, which loads the program and its fonts once for its pictures.
class SettingsPictures : public ::testing::TestWithParam<uint8_t> {};

// The pictures against the references beside this tool, drawn by it and looked at; the
// tolerance leaves room for the PNG round trip of premultiplied pixels.
TEST_P(SettingsPictures, EveryPageModeAndScaleDrawsItsReferencePicture) {
  size_t drawn_pictures = 0;
  for (const PictureSpec& spec : all_specs()) {
    if (spec.language % 3 != GetParam()) continue;
    base::Result<scene_render::Picture> drawn = render_settings(spec);
    ASSERT_TRUE(drawn.ok()) << spec.name() << ": " << drawn.error().to_string();
    scene_render::expect_reference_picture(
        drawn.value(), std::string(SETTINGS_RENDER_REFERENCES) + "/" + spec.name() + ".png", spec.name(), 1);
    ++drawn_pictures;
  }
  EXPECT_GT(drawn_pictures, 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, SettingsPictures, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<uint8_t>& info) { return language_tag(info.param); });

}  // namespace
}  // namespace settings_render

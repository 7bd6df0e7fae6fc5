#include "tools/kit_gallery/gallery_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include <fmt/format.h>

#include "tools/scene_render/testing/reference_picture.h"

namespace kit_gallery {
namespace {

// The theme's mode and the scale: one test a sheet, so that the sheets draw side by side.
class GallerySheet : public ::testing::TestWithParam<std::tuple<brix_kit::ThemeMode, float>> {};

std::string gallery_sheet_name(brix_kit::ThemeMode mode, float scale) {
  return fmt::format("gallery_{}_{}x", mode == brix_kit::ThemeMode::Dark ? "dark" : "light", scale);
}

// The sheets against the references kept beside the kit's tests, drawn by this tool and looked
// at: the renderer's pixels are the same on every machine, and the tolerance leaves room for
// the PNG round trip of premultiplied pixels.
TEST_P(GallerySheet, DrawsItsReferencePicture) {
  const auto [mode, scale] = GetParam();
  const std::string name = gallery_sheet_name(mode, scale);
  base::Result<scene_render::Picture> drawn = render_sheet(mode, scale);
  ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
  scene_render::expect_reference_picture(drawn.value(), std::string(KIT_GALLERY_REFERENCES) + "/" + name + ".png", name,
                                         1);
}

INSTANTIATE_TEST_SUITE_P(EveryControlInEveryState, GallerySheet,
                         ::testing::Combine(::testing::Values(brix_kit::ThemeMode::Light, brix_kit::ThemeMode::Dark),
                                            ::testing::Values(1.0f, 2.0f)),
                         [](const ::testing::TestParamInfo<std::tuple<brix_kit::ThemeMode, float>>& info) {
                           return gallery_sheet_name(std::get<0>(info.param), std::get<1>(info.param));
                         });

}  // namespace
}  // namespace kit_gallery

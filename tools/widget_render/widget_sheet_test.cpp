#include "tools/widget_render/widget_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include <fmt/format.h>

#include "tools/scene_render/testing/reference_picture.h"

namespace widget_render {
namespace {

// Dark or light, and the scale: one test a sheet, so that the sheets draw side by side.
class WidgetSheet : public ::testing::TestWithParam<std::tuple<bool, float>> {};

std::string widget_sheet_name(bool dark, float scale) {
  return fmt::format("widget_{}_{}x", dark ? "dark" : "light", scale);
}

// The sheets against the references kept beside this test, drawn by this tool and looked at;
// the tolerance leaves room for the PNG round trip of premultiplied pixels.
TEST_P(WidgetSheet, DrawsItsReferencePicture) {
  const auto [dark, scale] = GetParam();
  const std::string name = widget_sheet_name(dark, scale);
  base::Result<scene_render::Picture> drawn = render_widget_sheet(dark, scale);
  ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
  scene_render::expect_reference_picture(drawn.value(), std::string(WIDGET_RENDER_REFERENCES) + "/" + name + ".png",
                                         name, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryStateInEveryLanguage, WidgetSheet,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1.0f, 2.0f)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, float>>& info) {
                           return widget_sheet_name(std::get<0>(info.param), std::get<1>(info.param));
                         });

}  // namespace
}  // namespace widget_render

#include "tools/kit_gallery/gallery_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "tools/scene_render/testing/reference_picture.h"

namespace kit_gallery {
namespace {

// The sheets against the references kept beside the kit's tests, drawn by this tool and looked
// at: the renderer's pixels are the same on every machine, and the tolerance leaves room for
// the PNG round trip of premultiplied pixels.
TEST(GallerySheet, EveryControlInEveryStateDrawsItsReferencePicture) {
  for (brix_kit::ThemeMode mode : {brix_kit::ThemeMode::Light, brix_kit::ThemeMode::Dark}) {
    for (float scale : {1.0f, 2.0f}) {
      std::string name = fmt::format("gallery_{}_{}x", mode == brix_kit::ThemeMode::Dark ? "dark" : "light", scale);
      base::Result<scene_render::Picture> drawn = render_sheet(mode, scale);
      ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
      scene_render::expect_reference_picture(drawn.value(), std::string(KIT_GALLERY_REFERENCES) + "/" + name + ".png",
                                             name, 1);
    }
  }
}

}  // namespace
}  // namespace kit_gallery

/*
 * Renders thumb_image in a test window, records what the tile holds and compares the record of the
 * last frame with the case. The cases cover an empty path, a file that does not exist and a real
 * PNG, written to a temporary folder first. A picture takes two steps to appear, a background read
 * and a further draw, so the checks come after both.
 */
#include "src/ui/components/image_tile.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "framework/elements/img/img.h"
#include "kit/theme/rgb.h"
#include "src/ui/components/component_test_support.h"
#include "tools/demo_service/png.h"

namespace kivora::ui::components {
namespace {

// What a tile held in the last frame: an image (with its opacity) or the globe (its colour).
struct TileSeen {
  // False means the tile held no image; opacity then stays empty.
  bool image = false;
  std::optional<float> opacity;
  std::optional<brix::Hsla> globe;
  std::optional<brix::Hsla> background;
};

TEST(ThumbImageTest, ATileShowsThePictureOnceLoadedElseTheGlobe) {
  base::testing::TempDir folder;
  const std::string favicon = (folder / "favicon.png").string();
  base::testing::write_file(favicon, demo::picture_png("favicon", 48, 48));
  struct Case {
    const char* name;
    std::string path;
    bool dimmed;
    bool dark;
    bool image;
  };
  const Case cases[] = {
      {"no path", "", false, false, false},
      {"no path, dimmed, dark", "", true, true, false},
      {"a missing file", (folder / "missing.png").string(), false, true, false},
      {"a picture", favicon, false, false, true},
      {"a picture, dimmed", favicon, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ThemeColors colors = testing::dark_or_light(c.dark ? 1 : 0);
    TileSeen seen;
    brix_kit::testing::ControlWindow window([&](brix::Window& w, brix::App& app) {
      brix::Div tile = thumb_image(c.path, c.dimmed, colors, w, app);
      // The build function runs again for a later frame, so the record starts afresh; a globe
      // noted while the picture was loading must not linger beside the image.
      seen = TileSeen{};
      // The tile has to be read before the return below moves it away.
      seen.background = tile.style().background->solid;
      if (brix::Img* image = tile.children()[0].inner_element<brix::Img>()) {
        seen.image = true;
        seen.opacity = image->style().opacity;
      }
      if (brix::Svg* globe = tile.children()[0].inner_element<brix::Svg>()) seen.globe = globe->style().text.color;
      return brix::AnyElement(std::move(tile));
    });
    // The picture is read in the background, then the view drawn again.
    window.test.run_until_parked();
    window.draw();
    EXPECT_EQ(seen.image, c.image);
    if (c.image) {
      // An undimmed picture has its opacity left unset, not set to 1.
      EXPECT_EQ(seen.opacity, c.dimmed ? std::optional<float>(0.42f) : std::nullopt);
    } else {
      EXPECT_EQ(seen.globe, c.dimmed ? colors.text_tertiary : colors.text_secondary);
    }
    // The same 255ths as the tile uses: dimmed on light is black at 5/255.
    const float alpha = c.dark ? (c.dimmed ? 10 : 30) : (c.dimmed ? 5 : 9);
    EXPECT_EQ(seen.background, c.dark ? brix_kit::white(alpha / 255) : brix_kit::black(alpha / 255));
  }
}

}  // namespace
}  // namespace kivora::ui::components

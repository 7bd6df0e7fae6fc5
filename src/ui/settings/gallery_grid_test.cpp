#include "src/ui/settings/gallery_grid.h"

#include <gtest/gtest.h>

namespace kivora::ui::settings {
namespace {

TEST(GalleryGridTest, TilesShareThePageAndStay16By9) {
  struct Case {
    float content_width;
    float side_padding;
    GalleryGrid expected;
  };
  for (const Case& c : {
           Case{1000, 32, {936, 2, 458, 258}},  // 257.625 rounds up
           Case{480, 32, {416, 1, 416, 234}},   // floor(436 / 460) is raised to one column
           Case{964, 32, {900, 2, 440, 248}},   // two columns start at 900
           Case{963, 32, {899, 1, 899, 506}},
           Case{280, 20, {260, 1, 260, 146}},  // wider than the room between the paddings
           Case{616, 32, {552, 1, 552, 311}},  // 310.5: halves away from zero
           Case{1444, 32, {1380, 3, 446.666656f, 251}},
       }) {
    EXPECT_EQ(gallery_grid(c.content_width, c.side_padding), c.expected) << c.content_width;
  }
}

}  // namespace
}  // namespace kivora::ui::settings

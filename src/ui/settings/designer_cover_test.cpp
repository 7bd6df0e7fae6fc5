/*
 * Checks the cover's arithmetic on fixed cases: which wallpaper a position names, where an arrow
 * leads from it, and how tall the title's line is.
 */
#include "src/ui/settings/designer_cover.h"

#include <gtest/gtest.h>

namespace kivora::ui::settings {
namespace {

TEST(CoverSlot, ThePositionIsTakenModuloTheCount) {
  struct Case {
    uint64_t position;
    uint32_t count;
    uint32_t slot;
  };
  // A count of 0 must give slot 0 and not a division by zero. 7 of 3 is a position beyond the
  // list: 7 mod 3 is 1.
  const Case cases[] = {{0, 0, 0}, {5, 0, 0}, {0, 1, 0}, {11, 12, 11}, {7, 3, 1}, {12, 12, 0}};
  for (const Case& c : cases) EXPECT_EQ(cover_slot(c.position, c.count), c.slot) << c.position << " of " << c.count;
}

TEST(CoverStep, ArrowsWrapAtBothEnds) {
  struct Case {
    uint64_t position;
    uint32_t count;
    bool previous;
    uint32_t after;
  };
  const Case cases[] = {
      {11, 12, false, 0}, {0, 12, true, 11}, {7, 3, false, 2}, {7, 3, true, 0}, {0, 2, false, 1}, {1, 2, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cover_step(c.position, c.count, c.previous), c.after)
        << c.position << " of " << c.count << (c.previous ? " back" : " on");
}

TEST(CoverTitle, LineHeightIsTheSizeTimes135InWholePixels) {
  // The products are 20.25 and 24.3 before they become whole pixels.
  EXPECT_EQ(cover_title_line_height(15), 20);
  EXPECT_EQ(cover_title_line_height(18), 24);
}

}  // namespace
}  // namespace kivora::ui::settings

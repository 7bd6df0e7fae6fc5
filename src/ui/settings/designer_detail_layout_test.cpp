/*
 * Pins the page's measures and the banner's choices with tables of inputs and expected results.
 * The widths sit on both sides of the limits, and the banner cases combine the card's two flags
 * with the account and with whether some designer is in use. No window is needed, since both
 * functions take plain values.
 */
#include "src/ui/settings/designer_detail_layout.h"

#include <gtest/gtest.h>

namespace kivora::ui::settings {
namespace {

TEST(DetailSizes, BannerHeightNarrownessAndColumnsFollowTheWidth) {
  struct Case {
    float content_width;
    float padding;
    float banner_height;
    bool narrow;
    uint32_t columns;
  };
  // A row of n columns needs 178n − 8 px, so the 528 px inside a 552 px page hold three (526),
  // while the 496 px inside a 520 px page hold two. The rows of 568 and 567.8 straddle the narrow
  // limit: the first leaves exactly 520, which is not narrow, the second 519.8, which is.
  const Case cases[] = {
      // 552 wide: 310.5 rounds up, three 170 px columns fit into 528.
      {600, 24, 311, false, 3},
      // The floor of 260: 146.25 is raised to 160, one column.
      {280, 20, 160, true, 1},
      // 700 wide: 393.75 is capped at 360.
      {748, 24, 360, false, 3},
      {568, 24, 293, false, 2},
      {567.8f, 24, 292, true, 2},
      {1000, 32, 360, false, 5},
  };
  for (const Case& c : cases) {
    const DetailSizes sizes = detail_sizes(c.content_width, c.padding);
    EXPECT_EQ(sizes.banner_height, c.banner_height) << c.content_width;
    EXPECT_EQ(sizes.narrow, c.narrow) << c.content_width;
    EXPECT_EQ(sizes.columns, c.columns) << c.content_width;
  }
}

TEST(DetailBanner, TheButtonAndTheNoteFollowTheDesignerAndTheAccount) {
  struct Case {
    bool is_current;
    bool locked;
    bool signed_in;
    bool designer_in_use;
    bool show_use;
    const char* label;
    const char* note;
  };
  // The lock is looked at before the use: a locked designer keeps its tier note even while it is
  // the one in use, where an open one has no note.
  const Case cases[] = {
      {false, false, false, false, true, "Use this designer", "No designer is in use yet."},
      {false, false, true, true, true, "Use this designer",
       "Using this designer stops the wallpapers of the current one."},
      {false, true, false, true, true, "Sign in", "This designer is for members. Sign in on the Profile page."},
      {false, true, true, true, false, "Sign in", "This designer is for Pro members."},
      {true, false, true, true, false, "Use this designer", ""},
      {true, true, true, true, false, "Sign in", "This designer is for Pro members."},
  };
  for (const Case& c : cases) {
    app::DesignerCard designer;
    designer.tier_label = brix::SharedString("Pro");
    designer.is_current = c.is_current;
    designer.locked = c.locked;
    const DetailBanner banner = detail_banner(0, designer, c.signed_in, c.designer_in_use);
    EXPECT_EQ(banner.show_use, c.show_use) << c.note;
    // The rows without a button list a label too, but it is not compared, since the page does not
    // draw it.
    if (banner.show_use) {
      EXPECT_EQ(banner.button_label, c.label);
    }
    EXPECT_EQ(banner.note, c.note);
  }
}

TEST(DetailBanner, TextsComeInTheLanguage) {
  app::DesignerCard designer;
  designer.locked = true;
  designer.tier_label = brix::SharedString("Pro");
  // The two calls cover the signed-out label and the signed-in note; in the note the tier label is
  // inserted as it stands, whatever the language.
  EXPECT_EQ(detail_banner(2, designer, false, false).button_label, "サインイン");
  EXPECT_EQ(detail_banner(1, designer, true, false).note, "此设计师仅面向 Pro 会员。");
}

}  // namespace
}  // namespace kivora::ui::settings

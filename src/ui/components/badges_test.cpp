/*
 * Checks both badge builders with one table of cases and one window. For each case a badge is
 * built inside a callback that has a live app, and a second callback reads the resulting element
 * tree: background, height, shadow, label and icon. Expected translations come from the same
 * lookup the badges use, so the table holds only the English keys.
 */
#include "src/ui/components/badges.h"

#include <gtest/gtest.h>

#include "kit/theme/rgb.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/component_test_support.h"

namespace kivora::ui::components {
namespace {

TEST(BadgesTest, EachBadgeShowsItsIconAndLabelInItsColours) {
  // `current` picks the builder under test; when it is set, `text` and `members_only` are not
  // read.
  struct Case {
    const char* name;
    uint8_t language;
    bool current;
    const char* text;
    bool members_only;
    std::string label;
  };
  // The "members only" rows pass "Pro" as well, to prove that the flag overrides the text.
  const Case cases[] = {
      {"current", 0, true, "", false, "Current"},
      {"current in Japanese", 2, true, "", false, std::string(i18n::tr(uint8_t{2}, "Current"))},
      {"members only", 0, false, "Pro", true, "Members only"},
      {"members only in Chinese", 1, false, "Pro", true, std::string(i18n::tr(uint8_t{1}, "Members only"))},
      {"a tier's name, untranslated", 1, false, "Pro", false, "Pro"},
  };
  const ThemeColors colors = testing::dark_or_light(1);
  brix_kit::testing::ControlWindow window([](brix::Window&, brix::App&) { return brix::AnyElement(brix::div()); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::inspect_built(
        window,
        [&](brix::Window&, brix::App& app) {
          return brix::AnyElement(c.current ? current_badge(c.language, colors, app)
                                            : members_only_badge(c.language, c.text, c.members_only, app));
        },
        [&](const brix::AnyElement& built) {
          brix::Div* badge = testing::as_div(built);
          // A failed assertion here leaves only this callback, before the null pointer is used,
          // and the loop goes on with the next case.
          ASSERT_NE(badge, nullptr);
          const brix::Hsla ink = c.current ? colors.on_accent : brix_kit::white();
          EXPECT_EQ(badge->style().background->solid, c.current ? colors.accent : brix_kit::black(166 / 255.0f));
          EXPECT_EQ(badge->style().size.height, brix::Length::pixels(24));
          ASSERT_TRUE(badge->style().box_shadow.has_value());
          ASSERT_EQ(badge->style().box_shadow->size(), 1u);
          EXPECT_EQ((*badge->style().box_shadow)[0].offset.y, brix::Pixels(1.5f));
          EXPECT_EQ(testing::texts(built), std::vector<std::string>{c.label});
          std::vector<brix::Svg*> icons = testing::icons(built);
          ASSERT_EQ(icons.size(), 1u);
          EXPECT_EQ(icons[0]->style().text.color, ink);
          // Index 1 is the text, because the builder adds the icon first.
          EXPECT_EQ(testing::as_div(badge->children()[1])->style().text.color, ink);
        });
  }
}

}  // namespace
}  // namespace kivora::ui::components

/*
 * Pins down the tone table and the chip built from it. The first test compares the colours of each
 * tone and look exactly, including names that fall back to neutral. The others build chips with
 * `styled_block` and read the style of the chip and of its label child, without laying them out.
 * Expected sizes are written out per case, while the chip's colours are taken from `tone_colors`,
 * which the first test covers.
 */
#include "src/ui/components/tone_chip.h"

#include <gtest/gtest.h>

#include "kit/theme/rgb.h"
#include "src/ui/components/component_test_support.h"

namespace kivora::ui::components {
namespace {

using brix_kit::rgb;

// The palette as designers write it: #RRGGBB and an alpha, out of 255 when whole, else the
// fraction itself.
TEST(ToneColorsTest, EachToneGivesItsColoursInEachLook) {
  struct Case {
    const char* tone;
    bool dark;
    bool strong;
    ToneColors colors;
  };
  // Computed as a float division just like the table's own alpha, since the colours are compared
  // for exact equality; a rounded literal such as 0.502 would not match.
  constexpr float k128 = 128 / 255.0f;
  // Sky is asked for its strong look in both modes with the same expected colours, which shows
  // that the mode does not matter there; the other named tones check it in one mode.
  const Case cases[] = {
      {"sky", false, true, {rgb(0x0C4A6E, 0.8f), rgb(0x38BDF8, k128), rgb(0xE0F2FE)}},
      {"sky", true, true, {rgb(0x0C4A6E, 0.8f), rgb(0x38BDF8, k128), rgb(0xE0F2FE)}},
      {"sky", false, false, {rgb(0xE0F2FE), rgb(0x7DD3FC), rgb(0x075985)}},
      {"sky", true, false, {rgb(0x0284C7, 0.2f), rgb(0x38BDF8, 0.4f), rgb(0xBAE6FD)}},
      {"rose", false, true, {rgb(0x881337, 0.8f), rgb(0xFB7185, k128), rgb(0xFFE4E6)}},
      {"rose", false, false, {rgb(0xFFE4E6), rgb(0xFDA4AF), rgb(0x9F1239)}},
      {"rose", true, false, {rgb(0xE11D48, 0.2f), rgb(0xFB7185, 0.4f), rgb(0xFECDD3)}},
      {"amber", true, true, {rgb(0x78350F, 0.8f), rgb(0xFBBF24, k128), rgb(0xFEF3C7)}},
      {"amber", false, false, {rgb(0xFEF3C7), rgb(0xFCD34D), rgb(0x92400E)}},
      {"amber", true, false, {rgb(0xD97706, 0.2f), rgb(0xFBBF24, 0.4f), rgb(0xFDE68A)}},
      {"indigo", false, true, {rgb(0x312E81, 0.8f), rgb(0x818CF8, k128), rgb(0xE0E7FF)}},
      {"indigo", false, false, {rgb(0xE0E7FF), rgb(0xA5B4FC), rgb(0x3730A3)}},
      {"indigo", true, false, {rgb(0x4F46E5, 0.2f), rgb(0x818CF8, 0.4f), rgb(0xC7D2FE)}},
      {"violet", false, true, {rgb(0x4C1D95, 0.8f), rgb(0xA78BFA, k128), rgb(0xEDE9FE)}},
      {"violet", false, false, {rgb(0xEDE9FE), rgb(0xC4B5FD), rgb(0x5B21B6)}},
      {"violet", true, false, {rgb(0x7C3AED, 0.2f), rgb(0xA78BFA, 0.4f), rgb(0xDDD6FE)}},
      {"emerald", false, true, {rgb(0x064E3B, 0.8f), rgb(0x34D399, k128), rgb(0xD1FAE5)}},
      {"emerald", false, false, {rgb(0xD1FAE5), rgb(0x6EE7B7), rgb(0x065F46)}},
      {"emerald", true, false, {rgb(0x059669, 0.2f), rgb(0x34D399, 0.4f), rgb(0xA7F3D0)}},
      {"neutral", false, true, {rgb(0x000000, 0.6f), rgb(0xFFFFFF, 56 / 255.0f), rgb(0xF1F5F9)}},
      {"neutral", false, false, {rgb(0x000000, 12 / 255.0f), rgb(0x000000, 24 / 255.0f), rgb(0x334155)}},
      {"neutral", true, false, {rgb(0xFFFFFF, 22 / 255.0f), rgb(0xFFFFFF, 38 / 255.0f), rgb(0xE2E8F0)}},
      // Names are matched exactly: anything else is neutral.
      {"Sky", false, false, {rgb(0x000000, 12 / 255.0f), rgb(0x000000, 24 / 255.0f), rgb(0x334155)}},
      {"", true, false, {rgb(0xFFFFFF, 22 / 255.0f), rgb(0xFFFFFF, 38 / 255.0f), rgb(0xE2E8F0)}},
      {"emeralds", true, true, {rgb(0x000000, 0.6f), rgb(0xFFFFFF, 56 / 255.0f), rgb(0xF1F5F9)}},
  };
  // The trace names tone, mode and look, because several rows share the same tone.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tone << " dark " << c.dark << " strong " << c.strong);
    EXPECT_EQ(tone_colors(c.tone, c.dark, c.strong), c.colors);
  }
}

TEST(StyledBlockTest, TheChipsSizesAndLookFollowItsFlags) {
  struct Case {
    bool strong;
    bool compact;
    bool dimmed;
    float height;
    float font_size;
    float padding;
  };
  // Height, font size and padding change with `compact` alone: the strong rows repeat the measures
  // of the plain and of the compact chip.
  const Case cases[] = {
      {false, false, false, 20, 11, 8},
      {true, false, false, 20, 11, 8},
      {false, true, true, 17, 10, 6},
      {true, true, false, 17, 10, 6},
  };
  brix_kit::testing::ControlWindow window([](brix::Window&, brix::App&) { return brix::AnyElement(brix::div()); });
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.strong << c.compact << c.dimmed);
    window.in_window([&](brix::Window&, brix::App& app) {
      // The chip holds its label as an element, and elements live in the app's arena, so the scope
      // has to be open before the chip is built.
      brix::ElementArenaScope arena(app.element_arena());
      // The tone is the tag's third value; the middle one is left empty here.
      std::optional<brix::Div> chip = styled_block({"RSS", "", "sky"}, true, c.strong, c.compact, c.dimmed, 90);
      ASSERT_TRUE(chip);
      const brix::StyleRefinement& style = chip->style();
      const ToneColors colors = tone_colors("sky", true, c.strong);
      EXPECT_EQ(style.size.height, brix::Length::pixels(c.height));
      EXPECT_EQ(style.max_size.width, brix::Length::pixels(90));
      EXPECT_EQ(style.padding.left, brix::DefiniteLength::pixels(c.padding));
      EXPECT_EQ(style.padding.right, brix::DefiniteLength::pixels(c.padding));
      // The radius is derived from the expected height: 10 for a 20 px chip, 8.5 for a 17 px one.
      EXPECT_EQ(style.corner_radii.top_left, brix::AbsoluteLength::pixels(c.height / 2));
      EXPECT_EQ(style.border_color, colors.border);
      // A chip that is not dimmed must leave the opacity unset, which is not the same as setting
      // it to 1.
      EXPECT_EQ(style.opacity, c.dimmed ? std::optional<float>(0.55f) : std::nullopt);
      EXPECT_EQ(style.box_shadow ? style.box_shadow->size() : 0u, c.strong ? 1u : 0u) << "only a strong chip is lifted";
      // The label is the chip's first child; its text style sits on that inner box and not on the
      // chip.
      brix::Div* label = testing::as_div(chip->children()[0]);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->style().text.font_size, brix::AbsoluteLength::pixels(c.font_size));
      EXPECT_EQ(label->style().text.line_height, brix::DefiniteLength::pixels(c.font_size + 1.5f));
      EXPECT_EQ(label->style().text.color, colors.text);
      EXPECT_EQ(label->style().text.white_space, brix::WhiteSpace::Nowrap);
      EXPECT_TRUE(label->style().text.text_overflow.has_value()) << "cut with an ellipsis";
      // Comes after the last look at the label, because an element may not be read once its arena
      // has been cleared.
      app.element_arena().clear();
    });
  }
}

TEST(StyledBlockTest, AnEmptyLabelMakesNoChip) {
  // The empty label returns before an element is made, so this call needs neither a window nor an
  // arena. The tag still has a second text and a valid tone, which shows that the label alone
  // decides.
  EXPECT_FALSE(styled_block({"", "detail", "sky"}, false, false, false, false, 100));
}

}  // namespace
}  // namespace kivora::ui::components

/*
 * Checks how styles take refinements and how two text highlights combine. The style tests cover
 * the defaults, slots that are set, unset or set to an empty list, and the rule that merging two
 * refinements and applying the result equals applying them in turn. The highlight test runs the
 * fade formula through a small table and then checks one mixed pair for the other rules.
 */
#include "framework/style/style.h"

#include <gtest/gtest.h>

#include "framework/style/text_highlight.h"

namespace brix {
namespace {

Background solid_background(Hsla color) {
  Background fill;
  fill.solid = color;
  return fill;
}

// Leaves the other slots unset, so a case in the table depends on fade alone.
TextHighlight fading(std::optional<float> fade) {
  TextHighlight highlight;
  highlight.fade = fade;
  return highlight;
}

// Outer shadows that differ only in blur, which is enough to tell list entries apart.
BoxShadow shadow(float blur) { return BoxShadow{Hsla{0, 0, 0, 0.5f}, {Pixels(1), Pixels(2)}, Pixels(blur), Pixels(0), false}; }

TEST(StyleTest, DefaultsAreThoseOfABlockBox) {
  Style style;
  EXPECT_EQ(style.display, Display::Block);
  EXPECT_EQ(style.overflow, (Point<Overflow>{Overflow::Visible, Overflow::Visible}));
  EXPECT_EQ(style.flex_shrink, 1.0f);
  EXPECT_EQ(style.flex_grow, 0.0f);
  EXPECT_TRUE(style.flex_basis.is_auto());
  EXPECT_TRUE(style.size.width.is_auto() && style.min_size.height.is_auto() && style.inset.left.is_auto());
  EXPECT_EQ(style.margin, Edges<Length>::all(Length::pixels(0)));
  EXPECT_EQ(style.padding.top, DefiniteLength::pixels(0));
  EXPECT_EQ(style.border_widths.left, AbsoluteLength::pixels(0));
  EXPECT_EQ(style.corner_radii.bottom_right, AbsoluteLength::pixels(0));
  EXPECT_EQ(style.gap.width, DefiniteLength::pixels(0));
  // Absent is not the same as zero here: an unset opacity is no value at all, not 0.
  EXPECT_FALSE(style.background || style.opacity || style.grid_location || style.align_items);
  EXPECT_TRUE(style.text.is_empty());
}

TEST(StyleTest, ARefinementChangesOnlyTheSlotsItSets) {
  Style style;
  // A non-empty list before the empty refinement, so that the comparison would notice shadows
  // being wiped by an unset slot.
  style.box_shadow = {shadow(3)};
  Style before = style;
  style.refine(StyleRefinement{});
  EXPECT_EQ(style, before);

  StyleRefinement left_padding;
  left_padding.padding.left = DefiniteLength::pixels(7);
  style.refine(left_padding);
  // The order is top, right, bottom, left, so the 7 belongs in the last place.
  EXPECT_EQ(style.padding, (Edges<DefiniteLength>{DefiniteLength::pixels(0), DefiniteLength::pixels(0),
                                                  DefiniteLength::pixels(0), DefiniteLength::pixels(7)}));
  EXPECT_EQ(style.box_shadow.size(), 1u);

  StyleRefinement no_shadows;
  // The slot holds an empty list, which counts as set and must remove the shadow that survived the
  // two refinements before.
  no_shadows.box_shadow = std::vector<BoxShadow>{};
  style.refine(no_shadows);
  EXPECT_TRUE(style.box_shadow.empty());

  StyleRefinement filled;
  filled.background = solid_background(Hsla{0.5f, 1, 0.5f, 1});
  style.refine(filled);
  // This refinement has no background, so the optional one set just before must still be there
  // afterwards.
  style.refine(left_padding);
  ASSERT_TRUE(style.background);
  EXPECT_EQ(style.background->solid, (Hsla{0.5f, 1, 0.5f, 1}));
}

TEST(StyleTest, MergedRefinementsActLikeApplyingBothInTurn) {
  // The two refinements overlap in width and text colour, where hover must win. Font size and the
  // shadows come only from base, height and opacity only from hover.
  StyleRefinement base;
  base.size.width = Length::pixels(10);
  base.margin.top = Length::rems(1);
  base.box_shadow = std::vector<BoxShadow>{shadow(1), shadow(2)};
  base.text.font_size = AbsoluteLength::pixels(12);
  base.text.color = Hsla{0, 0, 0, 1};
  StyleRefinement hover;
  hover.size.width = Length::pixels(20);
  hover.size.height = Length::fraction(0.5f);
  hover.opacity = 0.5f;
  hover.text.color = Hsla{0.3f, 1, 0.5f, 1};

  Style one_by_one;
  one_by_one.refine(base);
  one_by_one.refine(hover);
  StyleRefinement merged = base;
  merged.refine(hover);
  Style at_once;
  at_once.refine(merged);
  EXPECT_EQ(one_by_one, at_once);
  EXPECT_EQ(at_once.size, (Size<Length>{Length::pixels(20), Length::fraction(0.5f)}));
  EXPECT_EQ(at_once.text.font_size, AbsoluteLength::pixels(12));
  EXPECT_EQ(at_once.text.color, (Hsla{0.3f, 1, 0.5f, 1}));
  EXPECT_EQ(at_once.box_shadow.size(), 2u);
  // Checks that the list is an exact-size copy, with no spare room carried along from base through
  // the merge.
  EXPECT_EQ(at_once.box_shadow.capacity(), 2u);
}

TEST(TextHighlightTest, CombineBlendsColoursAndMultipliesFades) {
  struct Case {
    std::optional<float> first;
    std::optional<float> second;
    std::optional<float> fade;
  };
  // The first case is (0.5 + 1) × 0.5 = 0.75. The second reaches (1 + 1) × 1 = 2 and is cut to 1.
  // With one fade missing the other passes through, and with both missing the result stays unset.
  for (const Case& c : {Case{0.5f, 0.5f, 0.75f}, Case{1.0f, 1.0f, 1.0f}, Case{0.25f, std::nullopt, 0.25f},
                        Case{std::nullopt, std::nullopt, std::nullopt}}) {
    EXPECT_EQ(TextHighlight::combine(fading(c.first), fading(c.second)).fade, c.fade);
  }
  Hsla red{0, 1, 0.5f, 1};
  Hsla half_blue{2.f / 3, 1, 0.5f, 0.5f};
  TextHighlight first;
  first.color = red;
  first.font_weight = FontWeight{700};
  TextHighlight second;
  second.color = half_blue;
  second.extra_style = 1;
  TextHighlight combined = TextHighlight::combine(first, second);
  // Both sides set a colour, so it must be blended. The weight exists only in the first and the
  // extra style only in the second, so each must come through as it is.
  EXPECT_EQ(combined.color, Hsla::blend(red, half_blue));
  EXPECT_EQ(combined.font_weight, FontWeight{700});
  EXPECT_EQ(combined.extra_style, 1);
}

}  // namespace
}  // namespace brix

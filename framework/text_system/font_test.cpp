#include "framework/text_system/font.h"

#include <gtest/gtest.h>

#include "framework/text_system/text_run.h"

namespace brix {
namespace {

Font font(float weight = 400) {
  Font f;
  f.family = SharedString("Inter");
  f.weight = FontWeight{weight};
  return f;
}

size_t hash(const Font& f) { return base::FxHash<Font>()(f); }

TEST(FontTest, EqualityAndHashCoverEveryField) {
  Font regular = font();
  EXPECT_NE(regular, font(700));

  // Separately built but identical feature lists are equal, and hash alike.
  Font a = font();
  a.features = FontFeatures({{SharedString("liga"), 0}, {SharedString("ss01"), 1}});
  Font b = font();
  b.features = FontFeatures({{SharedString("liga"), 0}, {SharedString("ss01"), 1}});
  EXPECT_FALSE(a.features.shares_list_with(b.features));
  EXPECT_EQ(a, b);
  EXPECT_EQ(hash(a), hash(b));
  Font reordered = font();
  reordered.features = FontFeatures({{SharedString("ss01"), 1}, {SharedString("liga"), 0}});
  EXPECT_NE(a, reordered);

  // Absent fallbacks differ from an empty list.
  Font empty_fallbacks = font();
  empty_fallbacks.fallbacks = FontFallbacks({});
  EXPECT_NE(regular, empty_fallbacks);
  EXPECT_NE(hash(regular), hash(empty_fallbacks));

  Font italic = font();
  italic.style = FontStyle::Italic;
  EXPECT_NE(regular, italic);
  EXPECT_EQ(hash(font()), hash(regular));
}

TEST(FontTest, FontsTheFrameworkBuildsShareOneEmptyFeatureList) {
  EXPECT_TRUE(font().features.shares_list_with(FontFeatures()));
  EXPECT_TRUE(FontFeatures().settings().empty());
  EXPECT_EQ(FontFeatures(), FontFeatures(FontFeatures::List{}));
}

TEST(FontTest, DebugTextsNameEveryField) {
  Font f = font(700);
  f.fallbacks = FontFallbacks({SharedString("Noto Sans CJK SC"), SharedString("Arial")});
  f.style = FontStyle::Oblique;
  EXPECT_EQ(fmt::format("{}", f),
            "Font { family: \"Inter\", features: FontFeatures([]), fallbacks: Some(FontFallbacks([\"Noto Sans CJK "
            "SC\", \"Arial\"])), weight: FontWeight(700.0), style: Oblique }");
  EXPECT_EQ(fmt::format("{}", FontId{3}), "FontId(3)");
  EXPECT_EQ(fmt::format("{}", FontWeight{350.5f}), "FontWeight(350.5)");
}

TEST(TextRecordsTest, GlyphParamsThatDifferOnlyInTheirSubpixelVariantAreDifferentKeys) {
  RenderGlyphParams a{FontId{1}, 7, Pixels(14), 2, {1, 0}, false, false, true};
  RenderGlyphParams b = a;
  EXPECT_EQ(a, b);
  b.subpixel_variant.x = 2;
  EXPECT_NE(a, b);
  RenderGlyphParams nan_size = a;
  nan_size.font_size = Pixels(std::nanf(""));
  EXPECT_NE(nan_size, nan_size);
}

}  // namespace
}  // namespace brix

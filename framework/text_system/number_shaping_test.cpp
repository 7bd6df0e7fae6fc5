/*
 * Tests number shaping against a fake platform that counts its layout calls and whose shaper can
 * be replaced. The cases cover which labels are accepted, agreement with the platform's layout,
 * how many platform calls a label costs, and what happens once the platform disagrees. Each test
 * has its own cache and platform, so learnt measurements and call counts start fresh.
 */
#include "framework/text_system/number_shaping.h"

#include <gtest/gtest.h>

#include "framework/testing/font_list_text_system.h"

namespace brix {
namespace {

using testing::FontListTextSystem;

// Without explicit runs, one run of font 0 covers the whole text. The size is fixed at 10, so
// calls with that font share one cache entry.
std::optional<LineLayout> numbers(number_shaping::Cache& cache, PlatformTextSystem& platform, std::string_view text,
                                  std::vector<FontRun> runs = {}) {
  if (runs.empty()) runs = {{text.size(), FontId{0}}};
  return number_shaping::shape_numbers(cache, platform, text, Pixels(10), runs);
}

// The space and the 'e' are outside the alphabet, and 64 bytes is the last accepted length. Two
// runs are refused even when both name the same font, and so is a run covering 2 of 3 bytes.
TEST(NumberShapingTest, TakesOnlyShortLabelsOfTheAlphabetInOneRun) {
  FontListTextSystem platform;
  number_shaping::Cache cache;
  struct Case {
    std::string text;
    bool handled;
  } cases[] = {
      {"12.5%", true},          {"12.5 %", false},        {"1e5", false},   {std::string(64, '7'), true},
      {std::string(65, '7'), false}, {"$3.2K", true}, {"", false}, {"-4,000", true},
  };
  for (const Case& c : cases) EXPECT_EQ(numbers(cache, platform, c.text).has_value(), c.handled) << c.text;
  EXPECT_FALSE(numbers(cache, platform, "123", {{1, FontId{0}}, {2, FontId{0}}}));
  EXPECT_FALSE(numbers(cache, platform, "123", {{2, FontId{0}}}));
}

TEST(NumberShapingTest, ALabelIsTheSameAsThePlatformWouldShapeIt) {
  FontListTextSystem platform;
  number_shaping::Cache cache;
  LineLayout fast = numbers(cache, platform, "12.5%").value();
  FontRun run{5, FontId{0}};
  LineLayout shaped = platform.layout_line("12.5%", Pixels(10), std::span(&run, 1));
  EXPECT_EQ(fast.width, shaped.width);
  ASSERT_EQ(fast.runs.size(), 1u);
  ASSERT_EQ(fast.runs[0].glyphs.size(), 5u);
  EXPECT_EQ(fast.runs[0].glyphs[3].position.x, shaped.runs[0].glyphs[3].position.x);
  EXPECT_EQ(fast.runs[0].glyphs[3].index, 3u);
  EXPECT_EQ(fast.ascent, shaped.ascent);
}

TEST(NumberShapingTest, ASingleCharacterNeedsOneProbeAndNoPair) {
  FontListTextSystem platform;
  number_shaping::Cache cache;
  LineLayout seven = numbers(cache, platform, "7").value();
  // One probe of the character and one check of the whole label.
  EXPECT_EQ(platform.layout_calls, 2);
  EXPECT_FLOAT_EQ(seven.width.value, 6);
}

// The learnt adjustment is 5.5 - 6 = -0.5. The first call probes the character, probes the pair
// and checks the label; later calls reach the platform for checks alone.
TEST(NumberShapingTest, KerningBetweenDigitsIsLearntAndChecksStopAfterThirtyTwoUses) {
  FontListTextSystem platform;
  // A font that moves a one that follows a one 0.5 px to the left.
  platform.shaper = [](std::string_view text, Pixels size, std::span<const FontRun> runs) {
    LineLayout layout = LineLayout::empty(size);
    ShapedRun run{runs[0].font_id, {}};
    float pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (i > 0 && text[i] == '1' && text[i - 1] == '1') pen -= 0.5f;
      // The glyph id depends on the character alone, so the pair probe finds the same ids as the
      // single probe and accepts the pair despite the kerning.
      run.glyphs.push_back({{Pixels(pen), Pixels(0)}, i, static_cast<GlyphId>(text[i]), false});
      pen += 6;
    }
    layout.runs.push_back(run);
    layout.width = Pixels(pen);
    layout.len = text.size();
    return layout;
  };
  number_shaping::Cache cache;
  LineLayout ones = numbers(cache, platform, "11").value();
  EXPECT_FLOAT_EQ(ones.runs[0].glyphs[1].position.x.value, 5.5f);
  // Together with the first call this makes 32 agreeing checks, which ends the initial checking.
  for (int use = 2; use <= 32; ++use) ASSERT_TRUE(numbers(cache, platform, "11"));
  int calls = platform.layout_calls;
  ASSERT_TRUE(numbers(cache, platform, "11"));
  EXPECT_EQ(platform.layout_calls, calls) << "the 33rd use is not checked";
  // Uses 34 to 255 make no platform call; the call after the loop is use 256, where 256 & 0xFF is
  // 0.
  for (int use = 34; use < 256; ++use) ASSERT_TRUE(numbers(cache, platform, "11"));
  ASSERT_TRUE(numbers(cache, platform, "11"));
  EXPECT_EQ(platform.layout_calls, calls + 1) << "the 256th is";
}

// The first label is learnt before the shaper changes, so the second is composed from old
// measurements and its check sees one glyph where two were expected.
TEST(NumberShapingTest, AFontThePlatformShapesDifferentlyIsLeftToItForGood) {
  FontListTextSystem platform;
  number_shaping::Cache cache;
  ASSERT_TRUE(numbers(cache, platform, "42"));
  // From now on the platform puts a ligature in place of "42".
  platform.shaper = [](std::string_view text, Pixels size, std::span<const FontRun> runs) {
    LineLayout layout = LineLayout::empty(size);
    layout.runs.push_back({runs[0].font_id, {{{Pixels(0), Pixels(0)}, 0, 99, false}}});
    layout.width = Pixels(9);
    layout.len = text.size();
    return layout;
  };
  // This is the second use, still within the first 32, so the change is noticed at once.
  std::optional<LineLayout> second = numbers(cache, platform, "42");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->runs[0].glyphs.size(), 1u) << "the platform's layout";
  EXPECT_FALSE(numbers(cache, platform, "42"));
  // '7' was never probed; it is refused because the entry as a whole is disabled.
  EXPECT_FALSE(numbers(cache, platform, "7"));
}

}  // namespace
}  // namespace brix

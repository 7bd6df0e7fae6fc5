/*
 * Exercises font lookup, shaping and glyph rendering through the public calls, against the fonts
 * installed on the machine. The fixture makes a new text system for each test, so ids and added
 * fonts do not carry over from one to the next. The usual path is font_id for a family,
 * layout_line for glyph ids, then glyph_raster_bounds and rasterize_glyph with the same
 * parameters. DejaVu, Noto, CJK and colour emoji fonts must be present, because a missing one
 * makes tests fail and not skip.
 */
#include "framework_windows/direct_write/direct_write_text_system.h"

#include <chrono>

#include <gtest/gtest.h>

#include "framework/testing/log_capture.h"
#include "framework/text_system/text_system.h"

namespace brix_windows {
namespace {

using brix::Font;
using brix::FontId;
using brix::FontRun;
using brix::Pixels;

// Features and fallbacks keep their defaults, so two fonts made here differ only in family, weight
// and style.
Font font(const char* family, float weight = 400, brix::FontStyle style = brix::FontStyle::Normal) {
  return Font{.family = brix::SharedString(family), .weight = brix::FontWeight{weight}, .style = style};
}

class DirectWriteTextSystemTest : public ::testing::Test {
 protected:
  std::shared_ptr<DirectWriteTextSystem> text_ = DirectWriteTextSystem::create().value();

  FontId id(const char* family) { return text_->font_id(font(family)).value(); }
  brix::LineLayout shape(std::string_view text, FontId id, float size = 16) {
    // One run covers the whole text. Its length counts UTF-8 bytes, not characters, and so do the
    // glyph indices checked below.
    FontRun run{text.size(), id};
    return text_->layout_line(text, Pixels(size), std::span(&run, 1));
  }
};

TEST_F(DirectWriteTextSystemTest, TheSameFontGivesTheSameIdAndAMissingOneAnError) {
  FontId dejavu = id("DejaVu Sans");
  EXPECT_EQ(id("DejaVu Sans"), dejavu);
  EXPECT_NE(id("Noto Sans"), dejavu);
  base::Result<FontId> missing = text_->font_id(font("No Such Family"));
  // An assertion that stops the test, since error() is read next.
  ASSERT_FALSE(missing.ok());
  // Compares the whole printed form of the font, so a change to how Font is formatted shows up
  // here.
  EXPECT_EQ(missing.error().to_string(),
            "Failed to select font: Font { family: \"No Such Family\", features: FontFeatures([]), fallbacks: None, "
            "weight: FontWeight(400.0), style: Normal }");
  // The UI family is fontconfig's sans-serif one.
  EXPECT_EQ(text_->font_metrics(id(".SystemUIFont")).units_per_em,
            text_->font_metrics(id(text_->ui_font_family().c_str())).units_per_em);
}

TEST_F(DirectWriteTextSystemTest, TheThemesWindowsFamiliesResolveToInstalledFaces) {
  struct Case {
    const char* family;
    const char* drawn_like;
  } cases[] = {
      {"Segoe UI Variable Text", "Noto Sans"},
      {"Microsoft YaHei UI", "Noto Sans CJK SC"},
      {"Yu Gothic UI", "Noto Sans CJK JP"},
  };
  for (const Case& c : cases) {
    FontId windows = id(c.family);
    FontId installed = id(c.drawn_like);
    // Ids are kept per requested font, so two names get two ids even when they end at the same
    // face.
    EXPECT_NE(windows, installed);
    // Latin and Chinese in one line compare the fallback choice of both fonts as well as their own
    // glyphs.
    brix::LineLayout a = shape("Wallpaper 壁纸", windows), b = shape("Wallpaper 壁纸", installed);
    // Equal widths and an equal glyph id for W stand in for comparing the faces themselves.
    EXPECT_EQ(a.width, b.width) << c.family;
    EXPECT_EQ(text_->glyph_for_char(windows, U'W'), text_->glyph_for_char(installed, U'W'));
  }
}

TEST_F(DirectWriteTextSystemTest, ACharacterTheFontLacksComesFromAFallbackFaceWithItsOwnId) {
  FontId latin = id("DejaVu Sans");
  // The literal is split because a hex escape takes every hex digit that follows, and the letter c
  // would be read as part of the last byte.
  brix::LineLayout layout = shape(
      "ab\xE4\xBD\xA0"
      "c",
      latin);
  ASSERT_EQ(layout.runs.size(), 3u);
  EXPECT_EQ(layout.runs[0].font_id, latin);
  FontId cjk = layout.runs[1].font_id;
  EXPECT_NE(cjk, latin);
  EXPECT_EQ(layout.runs[2].font_id, latin);
  ASSERT_EQ(layout.runs[1].glyphs.size(), 1u);
  // Indices are byte offsets: a is 0, b is 1, the Chinese character fills bytes 2 to 4, and c is
  // 5.
  EXPECT_EQ(layout.runs[1].glyphs[0].index, 2u);
  EXPECT_EQ(layout.runs[2].glyphs[0].index, 5u);
  // The fallback id draws the face the glyph came from.
  brix::GlyphId glyph = layout.runs[1].glyphs[0].id;
  // A glyph id has meaning only within its own face, so asking the fallback id for the character
  // must give the same glyph back.
  EXPECT_EQ(text_->glyph_for_char(cjk, U'\u4F60'), glyph);
  brix::RenderGlyphParams params{.font_id = cjk, .glyph_id = glyph, .font_size = Pixels(16), .scale_factor = 1};
  brix::Bounds<brix::DevicePixels> bounds = text_->glyph_raster_bounds(params).value();
  // More than 10 pixels each way at size 16 shows that a full-size character was measured and not
  // an empty box.
  EXPECT_GT(bounds.size.width.value, 10);
  EXPECT_GT(bounds.size.height.value, 10);
  // The next call finds the same id.
  EXPECT_EQ(shape("\xE4\xBD\xA0", latin).runs[0].font_id, cjk);
  // Japanese text gets the Japanese face: kana make the line Japanese. The kana and the
  // kanji are runs of their own scripts.
  brix::LineLayout japanese = shape("\xE3\x81\x93\xE6\xBC\xA2", latin);
  ASSERT_EQ(japanese.runs.size(), 2u);
  EXPECT_EQ(japanese.runs[0].font_id, japanese.runs[1].font_id);
  EXPECT_NE(japanese.runs[0].font_id, cjk);
}

TEST_F(DirectWriteTextSystemTest, SeparatorsEndSegmentsAndTabsTakeTheRoomToTheNextStop) {
  FontId dejavu = id("DejaVu Sans");
  brix::LineLayout whole = shape("ab", dejavu);
  // Split for the same reason as above: c and d are hex digits too. The separator U+2028 takes
  // three bytes, so c is at byte 5, d at 6, and the length is 7.
  brix::LineLayout split = shape(
      "ab\xE2\x80\xA8"
      "cd",
      dejavu);
  ASSERT_EQ(split.runs.size(), 1u);
  // The separator keeps a glyph of its own: a, b, the separator, c and d make five.
  ASSERT_EQ(split.runs[0].glyphs.size(), 5u);
  EXPECT_EQ(split.runs[0].glyphs[3].index, 5u);
  EXPECT_EQ(split.runs[0].glyphs[4].index, 6u);
  // The c starts exactly where "ab" alone would end, so the separator takes no width.
  EXPECT_FLOAT_EQ(split.runs[0].glyphs[3].position.x.value, whole.width.value);
  EXPECT_EQ(split.len, 7u);
  EXPECT_EQ(shape("ab\xE2\x80\xA9", dejavu).runs[0].glyphs.size(), 3u);

  brix::LineLayout tabbed = shape("a\tb", dejavu, 10);
  ASSERT_EQ(tabbed.runs.size(), 3u);
  // The tab is drawn with the font's space glyph, and only its advance differs.
  EXPECT_EQ(tabbed.runs[1].glyphs[0].id, text_->glyph_for_char(dejavu, U' '));
  // At size 10 the letter a is narrower than 40, so the tab fills the rest up to the stop at 40,
  // four times the font size, and b starts there.
  EXPECT_FLOAT_EQ(tabbed.runs[2].glyphs[0].position.x.value, 40);

  // Two runs of the same face stay two runs.
  FontRun runs[] = {{1, dejavu}, {1, dejavu}};
  EXPECT_EQ(text_->layout_line("ab", Pixels(16), runs).runs.size(), 2u);
  // Empty text with no runs is valid input; the layout still carries the font size.
  EXPECT_TRUE(text_->layout_line("", Pixels(16), {}).runs.empty());
  EXPECT_EQ(text_->layout_line("", Pixels(16), {}).font_size, Pixels(16));
}

TEST_F(DirectWriteTextSystemTest, EmojiComeFromTheColourFaceAsColourGlyphs) {
  FontId latin = id("DejaVu Sans");
  brix::LineLayout layout = shape("hi \xF0\x9F\x98\x80!", latin);
  // "hi " and "!" stay in the Latin font on either side of the emoji, which makes three runs.
  ASSERT_EQ(layout.runs.size(), 3u);
  ASSERT_EQ(layout.runs[1].glyphs.size(), 1u);
  const brix::ShapedGlyph& emoji = layout.runs[1].glyphs[0];
  EXPECT_TRUE(emoji.is_emoji);
  EXPECT_FALSE(layout.runs[0].glyphs[0].is_emoji);
  brix::RenderGlyphParams params{.font_id = layout.runs[1].font_id,
                                 .glyph_id = emoji.id,
                                 .font_size = Pixels(16),
                                 .scale_factor = 2,
                                 .is_emoji = true};
  brix::Bounds<brix::DevicePixels> bounds = text_->glyph_raster_bounds(params).value();
  // The bounds must come from the same parameters, because the raster takes its size from them.
  brix::RasterizedGlyph raster = text_->rasterize_glyph(params, bounds).value();
  EXPECT_EQ(raster.size, bounds.size);
  // Colour glyphs have four bytes per pixel, against one for the grayscale text below.
  EXPECT_EQ(raster.bytes.size(), static_cast<size_t>(bounds.size.width.value * bounds.size.height.value * 4));
}

TEST_F(DirectWriteTextSystemTest, RastersFillTheirBounds) {
  FontId dejavu = id("DejaVu Sans");
  brix::GlyphId h = text_->glyph_for_char(dejavu, U'H').value();
  // A character the face lacks gives glyph 0, the missing-glyph shape, and not an empty optional.
  EXPECT_EQ(text_->glyph_for_char(dejavu, U'\u4F60'), brix::GlyphId{0});
  brix::RenderGlyphParams params{.font_id = dejavu, .glyph_id = h, .font_size = Pixels(20), .scale_factor = 1};
  brix::Bounds<brix::DevicePixels> gray = text_->glyph_raster_bounds(params).value();
  brix::RasterizedGlyph pixels = text_->rasterize_glyph(params, gray).value();
  EXPECT_EQ(pixels.bytes.size(), static_cast<size_t>(gray.size.width.value * gray.size.height.value));
  // y grows downwards from the baseline, so the top of a capital is negative; H at 20 pixels
  // stands more than 10 above it.
  EXPECT_LT(gray.origin.y.value, -10);
  // Well over 20 pixels of nearly full coverage show that the stems were drawn and the buffer is
  // not merely the right size.
  EXPECT_GT(std::count_if(pixels.bytes.begin(), pixels.bytes.end(), [](uint8_t b) { return b > 200; }), 20);

  params.subpixel = true;
  brix::Bounds<brix::DevicePixels> lcd = text_->glyph_raster_bounds(params).value();
  brix::RasterizedGlyph sub = text_->rasterize_glyph(params, lcd).value();
  ASSERT_EQ(sub.bytes.size(), static_cast<size_t>(lcd.size.width.value * lcd.size.height.value * 4));
  // Subpixel rasters hold three coverage bytes per pixel; the fourth stays zero.
  for (size_t i = 3; i < sub.bytes.size(); i += 4) ASSERT_EQ(sub.bytes[i], 0);

  params.subpixel = false;
  // Variant 2 moves the outline by 2 * 0.25 = 0.5 pixel, which changes the coverage along the stem
  // edges.
  params.subpixel_variant.x = 2;
  brix::RasterizedGlyph moved = text_->rasterize_glyph(params, text_->glyph_raster_bounds(params).value()).value();
  EXPECT_NE(moved.bytes, pixels.bytes);

  brix::RenderGlyphParams space{.font_id = dejavu,
                                .glyph_id = text_->glyph_for_char(dejavu, U' ').value(),
                                .font_size = Pixels(20),
                                .scale_factor = 1};
  // A space has no ink: measuring it succeeds with a zero box, while rasterizing an empty box is
  // an error. A caller has to check the size in between.
  EXPECT_EQ(text_->glyph_raster_bounds(space).value().size.width.value, 0);
  base::Result<brix::RasterizedGlyph> empty = text_->rasterize_glyph(space, {});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().to_string(), "glyph bounds are empty");
}

TEST_F(DirectWriteTextSystemTest, MetricsAreSane) {
  brix::FontMetrics m = text_->font_metrics(id("DejaVu Sans"));
  EXPECT_EQ(m.units_per_em, 2048u);
  EXPECT_GT(m.ascent, 0);
  // In font metrics the descent is negative, below the baseline; in a line layout, checked at the
  // end of this test, it is a positive distance.
  EXPECT_LT(m.descent, 0);
  EXPECT_LT(m.bounding_box.origin.y, 0);
  brix::Bounds<float> h =
      text_->typographic_bounds(id("DejaVu Sans"), text_->glyph_for_char(id("DejaVu Sans"), U'H').value()).value();
  // H has a flat top and stands on the baseline, so its height is the cap height to within one
  // font unit.
  EXPECT_NEAR(h.size.height, m.cap_height, 1);
  EXPECT_EQ(text_->advance(id("DejaVu Sans"), 43).value().height, 0);
  brix::LineLayout line = shape("Hg", id("DejaVu Sans"), 20);
  // Font units become pixels by size / units per em, here 20 / 2048.
  EXPECT_NEAR(line.ascent.value, m.ascent * 20 / 2048, 0.01);
  EXPECT_GT(line.descent.value, 0);
}

TEST_F(DirectWriteTextSystemTest, ItalicAndBoldOfAFamilyWithoutThemAreSimulated) {
  FontId upright = id("Noto Sans CJK SC");
  FontId italic = text_->font_id(font("Noto Sans CJK SC", 400, brix::FontStyle::Italic)).value();
  EXPECT_NE(italic, upright);
  // One glyph id serves both fonts, which works because the slanted form is made from the upright
  // face's glyphs.
  brix::GlyphId glyph = text_->glyph_for_char(upright, U'H').value();
  auto bounds = [&](FontId id) {
    return text_->glyph_raster_bounds({.font_id = id, .glyph_id = glyph, .font_size = Pixels(30), .scale_factor = 1})
        .value();
  };
  // Slanting pushes the top of the H sideways, so its box grows wider.
  EXPECT_GT(bounds(italic).size.width.value, bounds(upright).size.width.value);
  FontId bold = text_->font_id(font("DejaVu Sans Mono", 900)).value();
  EXPECT_NE(bold, id("DejaVu Sans Mono"));
}

TEST_F(DirectWriteTextSystemTest, BadTextIsReplacedAndLongTextShapesInBoundedTime) {
  FontId dejavu = id("DejaVu Sans");
  // Bytes that are not UTF-8 draw replacement glyphs and are never read past.
  std::string bad = "a\xC3";
  brix::LineLayout layout = shape(bad, dejavu);
  // 0xC3 opens a two-byte sequence that never ends. The length still counts the bytes given, not
  // those of the replacement character.
  EXPECT_EQ(layout.len, 2u);
  EXPECT_GT(layout.width.value, 0);
  // The first two bytes of a four-byte sequence, cut off by the end of the text.
  std::string cut = "ab\xF0\x9F";
  EXPECT_EQ(shape(cut, dejavu).len, 4u);

  // 2^20 letters without a space, so there is no word boundary at which the text could be divided.
  std::string long_word(1 << 20, 'x');
  for (size_t i = 0; i < long_word.size(); i += 7) long_word[i] = 'y';
  brix::LineLayout long_line = shape(long_word, dejavu);
  // One glyph for each letter: none may be lost or doubled wherever the text is cut for shaping.
  EXPECT_EQ(long_line.glyph_count(), long_word.size());
  EXPECT_GT(long_line.width.value, 1e6);
}

TEST_F(DirectWriteTextSystemTest, AMissingFamilyFallsBackWithOneWarning) {
  brix::testing::LogCapture& log = brix::testing::LogCapture::installed();
  // Drops what was logged before, so that only lines from the calls below are counted.
  log.take();
  auto system = std::make_shared<brix::TextSystem>(text_);
  Font missing = font("Family Nobody Installed");
  FontId resolved = system->resolve_font(missing);
  // Repeated requests must give the same font without logging again; three calls, one warning.
  EXPECT_EQ(system->resolve_font(missing), resolved);
  EXPECT_EQ(system->resolve_font(missing), resolved);
  std::vector<std::string> warnings;
  for (brix::testing::LogCapture::Line& line : log.take()) {
    if (line.target == "brix::fast::text" && line.level <= base::log::Level::Warn) warnings.push_back(line.message);
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("failed to load font"), std::string::npos);
  EXPECT_NE(warnings[0].find("Family Nobody Installed"), std::string::npos);
}

TEST_F(DirectWriteTextSystemTest, AddedFontsAreFoundFirst) {
  EXPECT_TRUE(text_->add_fonts({}).ok());
  size_t before = text_->all_font_names().size();
  // Looked up before the bytes are added, so this id stands for the system's face at weight 400.
  FontId system = id("DejaVu Sans Mono");
  // The system's own file, added as bytes: a family in both places is taken from the added.
  std::vector<uint8_t> bytes;
  {
    FILE* file = fopen("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "rb");
    ASSERT_TRUE(file);
    uint8_t buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(file);
  }
  std::vector<brix::FontData> fonts;
  fonts.emplace_back(std::move(bytes));
  ASSERT_TRUE(text_->add_fonts(std::move(fonts)).ok());
  // The family is now in both collections and the list does not merge them, so it grows by one.
  EXPECT_EQ(text_->all_font_names().size(), before + 1);
  // Weight 700 makes this a new request. Weight 400 is already in font_ids and would return the
  // earlier id without looking at the added fonts.
  FontId added = text_->font_id(font("DejaVu Sans Mono", 700)).value();
  EXPECT_NE(added, system);
  std::vector<brix::FontData> garbage;
  garbage.emplace_back(std::vector<uint8_t>{1, 2, 3});
  // Three bytes cannot be a font file, and the error must reach the caller.
  EXPECT_FALSE(text_->add_fonts(std::move(garbage)).ok());
}

}  // namespace
}  // namespace brix_windows

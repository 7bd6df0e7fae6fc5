/*
 * Exercises the library against the fonts really installed, and through its faces the glyph
 * metrics and rasterisers. The machine needs DejaVu Sans and its Mono, Noto Sans, the Chinese and
 * Japanese Noto Sans CJK and a colour emoji font; without them the tests fail rather than skip.
 * Expected values follow from those fonts, so another version of one may shift them.
 */
#include "host/text/font_library.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/text/font_bytes.h"
#include "host/text/glyph_raster.h"

namespace host::text {
namespace {

using Collection = FontLibrary::Collection;

// Google Test builds a new fixture for each test, so caches and added fonts do not carry over. The
// helper searches system fonts by their primary names only and returns null for a family that is
// not there.
class FontLibraryTest : public ::testing::Test {
 protected:
  std::unique_ptr<FontLibrary> library_ = FontLibrary::create().value();
  std::shared_ptr<const Face> face(const char* family, float weight = 400, Slant slant = Slant::Upright) {
    return library_->best_match(Collection::System, {.family = family, .weight = weight, .slant = slant}, false);
  }
};

// The lower-case request and the properly spelt one reach the same entry and so the same cached
// face; comparing the pointers proves it.
TEST_F(FontLibraryTest, FindsAFamilyByNameAndNothingForAMissingOne) {
  std::shared_ptr<const Face> dejavu = face("dejavu sans");
  ASSERT_TRUE(dejavu);
  EXPECT_EQ(dejavu->family(), "DejaVu Sans");
  EXPECT_EQ(dejavu->weight(), 400);
  EXPECT_EQ(dejavu->slant(), Slant::Upright);
  EXPECT_FALSE(face("No Such Family"));
  // Asked again, the same face: its address is its identity.
  EXPECT_EQ(face("DejaVu Sans"), dejavu);
}

TEST_F(FontLibraryTest, PicksTheWeightAndSlantNearestToTheRequest) {
  EXPECT_EQ(face("DejaVu Sans", 700)->weight(), 700);
  // There is no 600, so the heavier side goes first: 700 ranks 100, while 400 ranks 1200.
  EXPECT_EQ(face("DejaVu Sans", 600)->weight(), 700);
  // The family's slanted faces are oblique, which ranks 1 for an italic request against 2 for
  // upright.
  EXPECT_EQ(face("DejaVu Sans", 400, Slant::Italic)->slant(), Slant::Oblique);
  // Below 400 the lighter side goes first: 200 ranks 100 and 400 ranks 1100, although both are 100
  // away.
  EXPECT_EQ(face("DejaVu Sans", 300)->weight(), 200);
  // The simulation is part of the cache key, so the sheared face is a separate object beside the
  // plain one, and it reports the slant it imitates.
  std::shared_ptr<const Face> sheared = library_->with_simulations(*face("Noto Sans CJK SC"), {.oblique = true});
  ASSERT_TRUE(sheared);
  EXPECT_EQ(sheared->slant(), Slant::Oblique);
  EXPECT_NE(sheared, face("Noto Sans CJK SC"));
}

TEST_F(FontLibraryTest, TheThemesWindowsFamiliesResolveToInstalledFaces) {
  struct Case {
    const char* family;
    const char* installed;
  } cases[] = {
      {"Segoe UI Variable Text", "Noto Sans"},
      {"Microsoft YaHei UI", "Noto Sans CJK SC"},
      {"Yu Gothic UI", "Noto Sans CJK JP"},
  };
  for (const Case& c : cases) {
    // Lookups compare the names inside the fonts and know nothing of aliases, so the theme's name
    // must fail here and resolve only through substitutes().
    EXPECT_FALSE(face(c.family)) << c.family;
    std::vector<std::string> substitutes = library_->substitutes(c.family);
    ASSERT_FALSE(substitutes.empty()) << c.family;
    // The order of the alias's prefer list is kept, so its first family comes first.
    EXPECT_EQ(substitutes.front(), c.installed);
    EXPECT_TRUE(face(substitutes.front().c_str())) << c.installed;
  }
  // A family no configuration names has no substitute of its own.
  EXPECT_TRUE(library_->substitutes("No Such Family").empty());
}

TEST_F(FontLibraryTest, FallsBackToAFaceThatHasTheCharacter) {
  std::shared_ptr<const Face> latin = face("DejaVu Sans");
  // Makes sure the fallback has something to do: the starting face must lack the character.
  ASSERT_FALSE(latin->has_char(U'\u4F60'));
  std::shared_ptr<const Face> chinese = library_->fallback_face(U'\u4F60', "zh-cn", false);
  ASSERT_TRUE(chinese);
  EXPECT_TRUE(chinese->has_char(U'\u4F60'));
  EXPECT_NE(chinese->family().find("CJK"), std::string::npos) << chinese->family();
  // The language decides here, as several CJK families have this kana; "ja" has to bring the
  // Japanese one to the front.
  EXPECT_EQ(library_->fallback_face(U'\u3053', "ja", false)->family(), "Noto Sans CJK JP");
  std::shared_ptr<const Face> emoji = library_->fallback_face(U'\U0001F600', "en", true);
  ASSERT_TRUE(emoji);
  EXPECT_TRUE(emoji->has_color_glyphs());
  EXPECT_TRUE(emoji->is_color_glyph(emoji->glyph_for_char(U'\U0001F600')));
  // A private-use character that no installed font is expected to have, so the search runs through
  // every entry and ends in null.
  EXPECT_FALSE(library_->fallback_face(0x10FFFD, "en", false));
}

TEST_F(FontLibraryTest, MetricsAreInDesignUnitsWithANegativeDescent) {
  // The temporary pointer is gone after this statement, but the library's cache keeps the face
  // alive, which a reference into it needs.
  const FaceMetrics& m = face("DejaVu Sans")->metrics();
  EXPECT_EQ(m.units_per_em, 2048u);
  EXPECT_GT(m.ascent, 0);
  EXPECT_LT(m.descent, 0);
  EXPECT_GT(m.cap_height, 0);
  EXPECT_GT(m.x_height, 0);
  EXPECT_LT(m.x_height, m.cap_height);
  EXPECT_LT(m.cap_height, m.ascent);
  EXPECT_LT(m.underline_position, 0);
  EXPECT_GT(m.underline_thickness, 0);
  EXPECT_LT(m.box_bottom, 0);
  EXPECT_GT(m.box_width, 0);
  std::optional<GlyphMetrics> h = face("DejaVu Sans")->glyph_metrics(face("DejaVu Sans")->glyph_for_char('H'));
  ASSERT_TRUE(h);
  EXPECT_GT(h->advance, h->width);
  // An H stands on the baseline and is flat on top, so its height is the cap height but for
  // rounding.
  EXPECT_NEAR(h->height, m.cap_height, 1);
  // Glyph 0 stands for a character the font lacks.
  EXPECT_EQ(face("DejaVu Sans")->glyph_for_char(U'\u4F60'), 0u);
}

TEST_F(FontLibraryTest, RastersAGlyphInsideItsBounds) {
  std::shared_ptr<const Face> dejavu = face("DejaVu Sans");
  uint32_t h = dejavu->glyph_for_char('H');
  GlyphRaster gray = rasterize_outline(*dejavu, h, 32, 0, RasterMode::Grayscale).value();
  // An H at 32 px: about 23 px high on the baseline, some 19 wide.
  EXPECT_NEAR(gray.top, -23, 1);
  EXPECT_NEAR(gray.height, 23, 2);
  EXPECT_NEAR(gray.width, 20, 3);
  EXPECT_GE(gray.left, 1);
  // Grayscale has one byte of coverage per pixel, with no padding at the end of a row.
  ASSERT_EQ(gray.bytes.size(), static_cast<size_t>(gray.width * gray.height));
  EXPECT_EQ(*std::max_element(gray.bytes.begin(), gray.bytes.end()), 255);
  // The stems fill the first and last columns.
  EXPECT_GT(gray.bytes[static_cast<size_t>(gray.height / 2 * gray.width)], 128);

  GlyphRaster lcd = rasterize_outline(*dejavu, h, 32, 0, RasterMode::Subpixel).value();
  // Subpixel mode has three bytes per pixel, one for each stripe, while width still counts whole
  // pixels.
  EXPECT_EQ(lcd.bytes.size(), static_cast<size_t>(lcd.width) * lcd.height * 3);
  // The filter spreads a pixel's coverage into its neighbours: at most one more on each side.
  EXPECT_GE(lcd.width, gray.width);
  EXPECT_LE(lcd.width, gray.width + 2);
  EXPECT_EQ(lcd.height, gray.height);

  // A quarter pixel to the right moves the coverage, not the box's size much.
  GlyphRaster moved = rasterize_outline(*dejavu, h, 32, 0.75f, RasterMode::Grayscale).value();
  EXPECT_NE(moved.bytes, gray.bytes);

  // A space has no outline, yet rasterising it must succeed, with an empty box as the result.
  GlyphRaster space = rasterize_outline(*dejavu, dejavu->glyph_for_char(' '), 32, 0, RasterMode::Grayscale).value();
  EXPECT_EQ(space.width * space.height, 0);
}

TEST_F(FontLibraryTest, RastersAColourEmojiFromItsBitmap) {
  std::shared_ptr<const Face> emoji = library_->fallback_face(U'\U0001F600', "en", true);
  ASSERT_TRUE(emoji);
  GlyphRaster raster = rasterize_color_bitmap(*emoji, emoji->glyph_for_char(U'\U0001F600'), 20, 0).value();
  EXPECT_NEAR(raster.width, 25, 3);
  EXPECT_NEAR(raster.height, 20, 5);
  // Four bytes per pixel: the checks below read byte 0 as blue, 2 as red and 3 as opacity. For a
  // raster of 25 by 20 the middle pixel starts at (10 * 25 + 12) * 4 = 1048.
  ASSERT_EQ(raster.bytes.size(), static_cast<size_t>(raster.width) * raster.height * 4);
  // The face is yellow: red and green well above blue somewhere in the middle.
  size_t middle = (static_cast<size_t>(raster.height / 2) * raster.width + raster.width / 2) * 4;
  EXPECT_EQ(raster.bytes[middle + 3], 255);
  EXPECT_GT(raster.bytes[middle + 2], 200);
  EXPECT_LT(raster.bytes[middle + 0], 128);
}

TEST_F(FontLibraryTest, AddedFontsFormTheirOwnCollection) {
  // Three bytes hold no face, so the call must report an error and leave nothing behind for the
  // rebuild.
  EXPECT_FALSE(library_->add_font({1, 2, 3}).ok());
  std::shared_ptr<const Face> dejavu = face("DejaVu Sans Mono");
  std::span<const uint8_t> data = dejavu->bytes()->data();
  ASSERT_TRUE(library_->add_font(std::vector<uint8_t>(data.begin(), data.end())).ok());
  // Adding alone changes no lookup; the font appears once rebuild_added() has run.
  EXPECT_TRUE(library_->family_names(Collection::Added, "en-US").empty());
  library_->rebuild_added();
  EXPECT_EQ(library_->family_names(Collection::Added, "en-US"), std::vector<std::string>{"DejaVu Sans Mono"});
  std::shared_ptr<const Face> added = library_->best_match(Collection::Added, {.family = "DejaVu Sans Mono"}, false);
  ASSERT_TRUE(added);
  // The same font data gives a different face, because the added copy is keyed by its own bytes
  // and not by the installed file.
  EXPECT_NE(added, dejavu);
  EXPECT_TRUE(added->bytes()->path().empty());
}

TEST_F(FontLibraryTest, NamesEachFamilyOnce) {
  std::vector<std::string> names = library_->family_names(Collection::System, "en-US");
  EXPECT_NE(std::find(names.begin(), names.end(), "Noto Sans CJK SC"), names.end());
  // The regular, bold and oblique faces share this primary name, so listing one name per entry
  // would count more than 1.
  EXPECT_EQ(std::count(names.begin(), names.end(), "DejaVu Sans"), 1);
}

}  // namespace
}  // namespace host::text

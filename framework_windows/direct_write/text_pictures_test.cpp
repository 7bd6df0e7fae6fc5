#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/testing/png_files.h"

namespace brix_windows {
namespace {

using brix::Pixels;

// A line shaped and its glyphs rasterised, laid in black on white (colour glyphs in their
// colours) with a margin: the text system's half of what a window shows.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;
};

Picture draw_line(DirectWriteTextSystem& text, std::string_view line, brix::FontId font, float size, float scale) {
  brix::FontRun run{line.size(), font};
  brix::LineLayout layout = text.layout_line(line, Pixels(size), std::span(&run, 1));
  constexpr int kMargin = 8;
  Picture p;
  p.width = static_cast<uint32_t>(std::ceil(layout.width.value * scale)) + 2 * kMargin;
  p.height = static_cast<uint32_t>(std::ceil((layout.ascent + layout.descent).value * scale)) + 2 * kMargin;
  p.bgra.assign(static_cast<size_t>(p.width) * p.height * 4, 255);
  float baseline = kMargin + std::round(layout.ascent.value * scale);
  for (const brix::ShapedRun& shaped : layout.runs) {
    for (const brix::ShapedGlyph& glyph : shaped.glyphs) {
      float x = kMargin + glyph.position.x.value * scale;
      auto variant = static_cast<uint8_t>(std::lround((x - std::floor(x)) * 4) % 4);
      brix::RenderGlyphParams params{.font_id = shaped.font_id,
                                     .glyph_id = glyph.id,
                                     .font_size = Pixels(size),
                                     .scale_factor = scale,
                                     .subpixel_variant = {variant, 0},
                                     .is_emoji = glyph.is_emoji};
      brix::Bounds<brix::DevicePixels> bounds = text.glyph_raster_bounds(params).value();
      if (bounds.size.width.value == 0 || bounds.size.height.value == 0) continue;
      brix::RasterizedGlyph raster = text.rasterize_glyph(params, bounds).value();
      int ox = static_cast<int>(std::floor(x)) + bounds.origin.x.value;
      int oy = static_cast<int>(baseline + glyph.position.y.value * scale) + bounds.origin.y.value;
      for (int gy = 0; gy < bounds.size.height.value; ++gy) {
        for (int gx = 0; gx < bounds.size.width.value; ++gx) {
          int px = ox + gx, py = oy + gy;
          if (px < 0 || py < 0 || px >= static_cast<int>(p.width) || py >= static_cast<int>(p.height)) continue;
          uint8_t* out = &p.bgra[(static_cast<size_t>(py) * p.width + px) * 4];
          size_t i = static_cast<size_t>(gy) * bounds.size.width.value + gx;
          if (glyph.is_emoji) {
            const uint8_t* in = &raster.bytes[i * 4];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[c] * in[3] + out[c] * (255 - in[3])) / 255);
          } else {
            uint8_t a = raster.bytes[i];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(out[c] * (255 - a) / 255);
          }
        }
      }
    }
  }
  return p;
}

struct LineCase {
  const char* name;
  const char* family;
  const char* text;
};

TEST(TextPicturesTest, LinesInEachLanguageLookAsTheirReferences) {
  std::shared_ptr<DirectWriteTextSystem> text = DirectWriteTextSystem::create().value();
  const LineCase cases[] = {
      {"english", "Segoe UI Variable Text", "Wallpapers refresh every hour, office AV"},
      {"chinese", "Microsoft YaHei UI",
       "\xE6\xAF\x8F\xE5\xB0\x8F\xE6\x97\xB6\xE5\x88\xB7\xE6\x96\xB0\xE5\xA3\x81\xE7"
       "\xBA\xB8\xEF\xBC\x8C\xE5\xBC\x80\xE6\x9C\xBA\xE8\x87\xAA\xE5\x90\xAF"},
      {"japanese", "Yu Gothic UI",
       "\xE5\xA3\x81\xE7\xB4\x99\xE3\x81\xAF\xE6\xAF\x8E\xE6\x99\x82\xE9\x96\x93\xE6"
       "\x9B\xB4\xE6\x96\xB0\xE3\x81\x95\xE3\x82\x8C\xE3\x81\xBE\xE3\x81\x99"},
      {"mixed", "Segoe UI Variable Text",
       "Kivora \xE5\xA3\x81\xE7\xBA\xB8 \xE5\xA3\x81\xE7\xB4\x99\xE3\x81\xA7\xE3\x81"
       "\x99 \xE2\x9C\xA8\xF0\x9F\x98\x80 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok"},
  };
  const char* source = std::getenv("KIVORA_SOURCE_DIR");
  std::string folder = std::string(source ? source : ".") + "/framework_windows/direct_write/testdata/";
  // Set to write the references again after a deliberate change; look at them before committing.
  bool update = std::getenv("KIVORA_UPDATE_REFERENCE_PNGS") != nullptr;
  for (const LineCase& c : cases) {
    for (float scale : {1.0f, 2.0f}) {
      std::string name = std::string("text_") + c.name + "@" + std::to_string(static_cast<int>(scale)) + "x";
      brix::FontId font = text->font_id(brix::Font{.family = brix::SharedString(c.family)}).value();
      Picture picture = draw_line(*text, c.text, font, 16, scale);
      std::string drawn = testing::save_png(name, picture.bgra, picture.width, picture.height);
      std::string reference = folder + name + ".png";
      if (update) std::filesystem::copy_file(drawn, reference, std::filesystem::copy_options::overwrite_existing);
      SCOPED_TRACE("drawn as " + drawn + ", expected as " + reference);
      std::vector<uint8_t> expected = testing::read_png(reference, picture.width, picture.height);
      ASSERT_EQ(expected.size(), picture.bgra.size()) << "the reference is missing or of another size";
      // FreeType's rasters are exact; the tolerance covers another FreeType's rounding.
      int worst = 0;
      for (size_t i = 0; i < expected.size(); i += 4) {
        for (size_t ch = 0; ch < 3; ++ch)
          worst = std::max(worst, std::abs(int(expected[i + ch]) - int(picture.bgra[i + ch])));
      }
      EXPECT_LE(worst, 8);
    }
  }
}

}  // namespace
}  // namespace brix_windows

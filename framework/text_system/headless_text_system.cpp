#include "framework/text_system/platform_text_system.h"

#include "framework/text_system/utf8.h"

namespace brix {

base::Result<void> HeadlessTextSystem::add_fonts(std::vector<FontData>) { return {}; }

void HeadlessTextSystem::accept_shared_object(std::shared_ptr<void>) {}

std::vector<std::string> HeadlessTextSystem::all_font_names() { return {}; }

base::Result<FontId> HeadlessTextSystem::font_id(const Font&) { return FontId{0}; }

void HeadlessTextSystem::noop() {}

FontMetrics HeadlessTextSystem::font_metrics(FontId) {
  return FontMetrics{
      .units_per_em = 1000,
      .ascent = 1025,
      .descent = -275,
      .line_gap = 0,
      .underline_position = -95,
      .underline_thickness = 60,
      .cap_height = 698,
      .x_height = 516,
      .bounding_box = {{-260, -245}, {1501, 1364}},
  };
}

base::Result<Bounds<float>> HeadlessTextSystem::typographic_bounds(FontId, GlyphId) {
  return Bounds<float>{{54, 0}, {392, 528}};
}

base::Result<Size<float>> HeadlessTextSystem::advance(FontId, GlyphId glyph_id) {
  return Size<float>{600.0f * static_cast<float>(glyph_id), 0};
}

std::optional<GlyphId> HeadlessTextSystem::glyph_for_char(FontId, char32_t character) {
  return character < 0x10000 ? 1 : 2;
}

base::Result<Bounds<DevicePixels>> HeadlessTextSystem::glyph_raster_bounds(const RenderGlyphParams&) {
  return Bounds<DevicePixels>{};
}

base::Result<RasterizedGlyph> HeadlessTextSystem::rasterize_glyph(const RenderGlyphParams&,
                                                                  Bounds<DevicePixels> raster_bounds) {
  return RasterizedGlyph{raster_bounds.size, {}};
}

LineLayout HeadlessTextSystem::layout_line(std::string_view text, Pixels font_size, std::span<const FontRun> runs) {
  if (runs.empty()) return LineLayout::empty(font_size);
  LineLayout layout = LineLayout::empty(font_size);
  layout.ascent = font_size * 1.025f;
  layout.descent = font_size * 0.275f;
  layout.len = text.size();
  ShapedRun& run = layout.runs.emplace_back();
  run.font_id = FontId{0};
  float x = 0;
  for (Utf8Walk walk(text); !walk.done();) {
    size_t index = walk.offset();
    bool astral = walk.next() > 0xFFFF;
    run.glyphs.push_back({{Pixels(x), Pixels(0)}, index, astral ? 2u : 1u, astral});
    x += (font_size * (astral ? 1.2f : 0.6f)).value;
  }
  layout.width = Pixels(x);
  return layout;
}

uint8_t HeadlessTextSystem::antialias_mode(FontId, Pixels) { return 2; }

bool HeadlessTextSystem::text_color_flag(Hsla) { return false; }

}  // namespace brix

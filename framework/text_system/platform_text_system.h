#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "framework/color/color.h"
#include "framework/geometry/geometry.h"
#include "framework/text_system/font.h"
#include "framework/text_system/line_layout.h"
#include "framework/text_system/text_run.h"

namespace brix {

// Font data handed to the platform: bytes that live as long as the process, or owned bytes.
using FontData = std::variant<std::span<const uint8_t>, std::vector<uint8_t>>;

// A rasterised glyph: its size in device pixels and its bytes.
struct RasterizedGlyph {
  Size<DevicePixels> size;
  std::vector<uint8_t> bytes;
};

// Fonts and text shaping as the platform provides them. One object per App, shared by the
// text system and every window's text facade and callable from any thread.
class PlatformTextSystem {
 public:
  virtual ~PlatformTextSystem() = default;

  // The added families are found before the system's.
  virtual base::Result<void> add_fonts(std::vector<FontData> fonts) = 0;
  virtual void accept_shared_object(std::shared_ptr<void> object) = 0;
  // The system's family names, then the added ones; duplicates are kept.
  virtual std::vector<std::string> all_font_names() = 0;
  // The same font always yields the same id.
  virtual base::Result<FontId> font_id(const Font& font) = 0;
  virtual void noop() = 0;
  virtual FontMetrics font_metrics(FontId font_id) = 0;
  virtual base::Result<Bounds<float>> typographic_bounds(FontId font_id, GlyphId glyph_id) = 0;
  virtual base::Result<Size<float>> advance(FontId font_id, GlyphId glyph_id) = 0;
  // Glyph 0 for a character the font lacks; none only when the engine fails.
  virtual std::optional<GlyphId> glyph_for_char(FontId font_id, char32_t character) = 0;
  virtual base::Result<Bounds<DevicePixels>> glyph_raster_bounds(const RenderGlyphParams& params) = 0;
  virtual base::Result<RasterizedGlyph> rasterize_glyph(const RenderGlyphParams& params,
                                                        Bounds<DevicePixels> raster_bounds) = 0;
  // Never fails: any failure gives the empty layout. The runs cover the text exactly.
  virtual LineLayout layout_line(std::string_view text, Pixels font_size, std::span<const FontRun> runs) = 0;
  // 1 subpixel, 2 grayscale.
  virtual uint8_t antialias_mode(FontId font_id, Pixels font_size) = 0;
  virtual bool text_color_flag(Hsla color) = 0;
};

// The text system of a platform without windows: no state, fixed answers. Every character is
// one glyph 0.6 em wide (1.2 em above U+FFFF, drawn as an emoji), so layouts do not depend
// on the fonts a machine has.
class HeadlessTextSystem final : public PlatformTextSystem {
 public:
  base::Result<void> add_fonts(std::vector<FontData> fonts) override;
  void accept_shared_object(std::shared_ptr<void> object) override;
  std::vector<std::string> all_font_names() override;
  base::Result<FontId> font_id(const Font& font) override;
  void noop() override;
  FontMetrics font_metrics(FontId font_id) override;
  base::Result<Bounds<float>> typographic_bounds(FontId font_id, GlyphId glyph_id) override;
  base::Result<Size<float>> advance(FontId font_id, GlyphId glyph_id) override;
  std::optional<GlyphId> glyph_for_char(FontId font_id, char32_t character) override;
  base::Result<Bounds<DevicePixels>> glyph_raster_bounds(const RenderGlyphParams& params) override;
  base::Result<RasterizedGlyph> rasterize_glyph(const RenderGlyphParams& params,
                                                Bounds<DevicePixels> raster_bounds) override;
  LineLayout layout_line(std::string_view text, Pixels font_size, std::span<const FontRun> runs) override;
  uint8_t antialias_mode(FontId font_id, Pixels font_size) override;
  bool text_color_flag(Hsla color) override;
};

}  // namespace brix

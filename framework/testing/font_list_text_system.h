#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/fx_hash.h"
#include "framework/text_system/platform_text_system.h"

namespace brix::testing {

// A platform text system that has only the families it is given: each distinct font of one
// of them gets the next id, any other font fails as the platform reports it. Shaping and
// metrics are the headless system's. Counts the lookups and shapings it is asked for.
class FontListTextSystem final : public PlatformTextSystem {
 public:
  explicit FontListTextSystem(std::set<std::string> families = {}) : families_(std::move(families)) {}

  std::atomic<int> font_id_calls{0};
  std::atomic<int> layout_calls{0};
  std::vector<std::string> names;
  // When set, shapes in place of the headless system.
  std::function<LineLayout(std::string_view, Pixels, std::span<const FontRun>)> shaper;
  // The runs of the latest shaping.
  std::vector<FontRun> last_runs;
  // When set, every glyph's raster bounds; rasters are then zero bytes of that size.
  std::optional<Bounds<DevicePixels>> glyph_bounds;
  std::atomic<int> rasterize_calls{0};
  std::atomic<int> antialias_calls{0};
  uint8_t antialias_answer = 2;

  // The font that was given the id.
  Font font_of(FontId id) {
    std::lock_guard guard(mutex_);
    return fonts_.at(id.value);
  }

  base::Result<void> add_fonts(std::vector<FontData> fonts) override { return headless_.add_fonts(std::move(fonts)); }
  void accept_shared_object(std::shared_ptr<void>) override {}
  std::vector<std::string> all_font_names() override { return names; }
  base::Result<FontId> font_id(const Font& font) override {
    ++font_id_calls;
    if (!families_.contains(std::string(font.family.view()))) {
      return base::Error(fmt::format("Failed to select font: {}", font));
    }
    std::lock_guard guard(mutex_);
    for (size_t i = 0; i < fonts_.size(); ++i) {
      if (fonts_[i] == font) return FontId{i};
    }
    fonts_.push_back(font);
    return FontId{fonts_.size() - 1};
  }
  void noop() override {}
  FontMetrics font_metrics(FontId id) override { return headless_.font_metrics(id); }
  base::Result<Bounds<float>> typographic_bounds(FontId id, GlyphId glyph) override {
    return headless_.typographic_bounds(id, glyph);
  }
  base::Result<Size<float>> advance(FontId id, GlyphId glyph) override { return headless_.advance(id, glyph); }
  std::optional<GlyphId> glyph_for_char(FontId id, char32_t c) override { return headless_.glyph_for_char(id, c); }
  base::Result<Bounds<DevicePixels>> glyph_raster_bounds(const RenderGlyphParams& params) override {
    if (glyph_bounds) return *glyph_bounds;
    return headless_.glyph_raster_bounds(params);
  }
  base::Result<RasterizedGlyph> rasterize_glyph(const RenderGlyphParams& params, Bounds<DevicePixels> bounds) override {
    ++rasterize_calls;
    if (glyph_bounds) {
      size_t bytes =
          static_cast<size_t>(bounds.size.width.value) * bounds.size.height.value * (params.subpixel ? 4 : 1);
      return RasterizedGlyph{bounds.size, std::vector<uint8_t>(bytes)};
    }
    return headless_.rasterize_glyph(params, bounds);
  }
  LineLayout layout_line(std::string_view text, Pixels size, std::span<const FontRun> runs) override {
    ++layout_calls;
    last_runs.assign(runs.begin(), runs.end());
    return shaper ? shaper(text, size, runs) : headless_.layout_line(text, size, runs);
  }
  uint8_t antialias_mode(FontId, Pixels) override {
    ++antialias_calls;
    return antialias_answer;
  }
  bool text_color_flag(Hsla color) override { return headless_.text_color_flag(color); }

 private:
  std::set<std::string> families_;
  HeadlessTextSystem headless_;
  std::mutex mutex_;
  std::vector<Font> fonts_;
};

}  // namespace brix::testing

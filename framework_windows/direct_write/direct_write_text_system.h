#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "base/result.h"
#include "framework/sync/upgradable_rw_lock.h"
#include "framework/text_system/platform_text_system.h"
#include "host/text/face.h"
#include "host/text/font_library.h"
#include "host/text/shaping.h"

namespace brix_windows {

inline constexpr const char* kDirectWriteLog = "brix_windows::direct_write";
inline constexpr const char* kFontFallbackLog = "brix_windows::fast::font_fallback";

// One resolved face: what a FontId stands for, for the life of the text system.
struct FontRecord {
  std::shared_ptr<const host::text::Face> face;
  std::vector<host::text::Feature> features;
  host::text::FontLibrary::Collection collection = host::text::FontLibrary::Collection::System;
  std::string family;  // as looked up
  // The style's own fallback faces, searched before the system's fallback.
  std::vector<std::shared_ptr<const host::text::Face>> fallback;
};

// Everything the lock guards.
struct DirectWriteState {
  std::unique_ptr<host::text::FontLibrary> library;
  std::vector<FontRecord> fonts;
  std::unordered_map<brix::Font, brix::FontId, base::FxHash<brix::Font>> font_ids;
  // A face's address is its identity: shaping maps the faces fallback picks back to ids.
  std::unordered_map<const host::text::Face*, brix::FontId> face_ids;
};

// The platform's text system on fontconfig, FreeType and HarfBuzz.
class DirectWriteTextSystem final : public brix::PlatformTextSystem {
 public:
  static base::Result<std::shared_ptr<DirectWriteTextSystem>> create();
  ~DirectWriteTextSystem() override;

  base::Result<void> add_fonts(std::vector<brix::FontData> fonts) override;
  void accept_shared_object(std::shared_ptr<void> object) override;
  std::vector<std::string> all_font_names() override;
  base::Result<brix::FontId> font_id(const brix::Font& font) override;
  void noop() override;
  brix::FontMetrics font_metrics(brix::FontId font_id) override;
  base::Result<brix::Bounds<float>> typographic_bounds(brix::FontId font_id, brix::GlyphId glyph_id) override;
  base::Result<brix::Size<float>> advance(brix::FontId font_id, brix::GlyphId glyph_id) override;
  std::optional<brix::GlyphId> glyph_for_char(brix::FontId font_id, char32_t character) override;
  base::Result<brix::Bounds<brix::DevicePixels>> glyph_raster_bounds(const brix::RenderGlyphParams& params) override;
  base::Result<brix::RasterizedGlyph> rasterize_glyph(const brix::RenderGlyphParams& params,
                                                      brix::Bounds<brix::DevicePixels> raster_bounds) override;
  brix::LineLayout layout_line(std::string_view text, brix::Pixels font_size,
                               std::span<const brix::FontRun> runs) override;
  uint8_t antialias_mode(brix::FontId font_id, brix::Pixels font_size) override;
  bool text_color_flag(brix::Hsla color) override;

  // The face an id draws.
  std::shared_ptr<const host::text::Face> face(brix::FontId font_id);
  const std::string& ui_font_family() const { return ui_font_family_; }
  const std::string& locale() const { return locale_; }

 private:
  struct Fixed {
    std::string locale;
    std::string ui_font_family;
    bool cleartype = false;
  };
  DirectWriteTextSystem(std::unique_ptr<host::text::FontLibrary> library, Fixed fixed);
  // The record of an id this object issued; any other id ends the program.
  const FontRecord& record(brix::FontId font_id) const;
  // Finds or makes the record of a font; none when no face has its family.
  std::optional<brix::FontId> font_for_family(const brix::Font& font);
  // The id of a face that shaping reached, its record made on first use.
  brix::FontId id_for_face(const std::shared_ptr<const host::text::Face>& face);
  brix::LineLayout layout_segment(std::string_view text, float font_size, std::span<const brix::FontRun> runs);

  brix::UpgradableRwLock lock_;
  DirectWriteState state_;
  std::string locale_;
  std::string ui_font_family_;
  bool cleartype_;
  // Tells this object's rasters from those of another made at the same address.
  uint64_t serial_;
};

}  // namespace brix_windows

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/fx_hash.h"
#include "framework/sync/upgradable_rw_lock.h"
#include "framework/text_system/font.h"
#include "framework/text_system/line_wrapper.h"
#include "framework/text_system/platform_text_system.h"

namespace brix {

// What resolution knows of one font.
namespace font_id_entry {
struct Resolved {  // the platform provides this very font
  FontId id;
};
struct ViaFallback {  // the platform does not; resolution chose this face instead
  FontId id;
};
struct Failed {  // the platform's lookup of this very font failed
  std::shared_ptr<const base::Error> error;
};
}  // namespace font_id_entry
using FontIdEntry = std::variant<font_id_entry::Resolved, font_id_entry::ViaFallback, font_id_entry::Failed>;

// The family the platform looks up for the family a style names.
std::string_view font_family_alias(std::string_view family, std::string_view system_ui_family);

// The framework's one text service, shared by every window and callable from any thread: it
// resolves fonts with fallbacks, caches their metrics and lends line wrappers. Made with
// std::make_shared: threads' resolution caches hold it weakly.
class TextSystem : public std::enable_shared_from_this<TextSystem> {
 public:
  explicit TextSystem(std::shared_ptr<PlatformTextSystem> platform);
  ~TextSystem();
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  const std::shared_ptr<PlatformTextSystem>& platform() const { return platform_; }
  // Raised whenever the set of fonts changes; caches filled under another value empty
  // themselves.
  const std::shared_ptr<std::atomic<uint64_t>>& font_generation() const { return font_generation_; }
  const std::array<Font, 10>& fallback_font_stack() const { return fallback_font_stack_; }

  // A face for the font, falling back when the platform lacks it; ends the program when no
  // face can be had at all.
  FontId resolve_font(const Font& font);
  // One step of resolution: `font` tried on behalf of `requested`. A failure of the
  // requested font itself lands in `last_error`.
  std::optional<FontId> try_font_id(const Font& font, const Font& requested,
                                    std::shared_ptr<const base::Error>& last_error);

  Pixels ascent(FontId font_id, Pixels font_size);
  Pixels descent(FontId font_id, Pixels font_size);
  Pixels cap_height(FontId font_id, Pixels font_size);
  Bounds<Pixels> bounding_box(FontId font_id, Pixels font_size);

  // The pixel box a glyph's raster fills, cached for the life of the text system; a failure
  // is not cached.
  base::Result<Bounds<DevicePixels>> raster_bounds(const RenderGlyphParams& params);
  // The glyph's pixels within its raster bounds.
  base::Result<RasterizedGlyph> rasterize_glyph(const RenderGlyphParams& params);

  // The platform's family names, sorted by bytes, each once.
  std::vector<std::string> all_font_names() const;

  // A wrapper for the resolved font at the size, with the widths earlier wrappers measured.
  LineWrapperHandle line_wrapper(const Font& font, Pixels font_size);

 private:
  friend class LineWrapperHandle;
  struct WrapperPool;

  std::optional<FontIdEntry> cached_entry(const Font& font);
  void store_entry(const Font& font, FontIdEntry entry);
  FontId resolve_in_final_pass(const Font& font);
  std::optional<FontId> first_resolved_font();
  FontMetrics metrics(FontId font_id);
  void return_wrapper_caches(FontId font_id, Pixels font_size, std::unique_ptr<LineWrapper::WidthCaches> caches);

  std::shared_ptr<PlatformTextSystem> platform_;
  std::shared_ptr<std::atomic<uint64_t>> font_generation_;
  UpgradableRwLock font_ids_lock_;
  base::FxHashMap<Font, FontIdEntry> font_ids_by_font_;
  UpgradableRwLock font_metrics_lock_;
  base::FxHashMap<FontId, FontMetrics> font_metrics_;
  UpgradableRwLock raster_bounds_lock_;
  base::FxHashMap<RenderGlyphParams, Bounds<DevicePixels>> raster_bounds_;
  std::unique_ptr<WrapperPool> wrapper_pool_;
  std::array<Font, 10> fallback_font_stack_;
};

}  // namespace brix

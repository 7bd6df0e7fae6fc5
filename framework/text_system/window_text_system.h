#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/glyph_box_cache.h"
#include "framework/text_system/line.h"
#include "framework/text_system/line_layout_cache.h"
#include "framework/text_system/text_run.h"

namespace brix {

class PlatformTextSystem;
class TextSystem;

// A window's facade over the App's text system: styled text becomes shaped lines through
// the window's line layout cache. Main thread only.
class WindowTextSystem {
 public:
  explicit WindowTextSystem(std::shared_ptr<TextSystem> text_system);
  ~WindowTextSystem();
  WindowTextSystem(const WindowTextSystem&) = delete;
  WindowTextSystem& operator=(const WindowTextSystem&) = delete;

  const std::shared_ptr<TextSystem>& text_system() const { return text_system_; }
  LineLayoutCache& line_layout_cache() { return line_layout_cache_; }
  // The glyph boxes the window's line painting looked up last.
  GlyphBoxCache& glyph_box_cache() { return glyph_box_cache_; }

  // One line, for labels and inputs; line feeds are shaped as they are.
  ShapedLine shape_line(SharedString text, Pixels font_size, std::span<const TextRun> runs,
                        std::optional<Pixels> cell_width = std::nullopt);
  // One wrapped line per paragraph (the text split at line feeds); a line clamp bounds the
  // visual lines of all paragraphs together.
  WrappedLines shape_text(const SharedString& text, Pixels font_size, std::span<const TextRun> runs,
                          std::optional<Pixels> wrap_width, std::optional<size_t> line_clamp);
  // The runs' fonts resolved; neighbours in one face and one paint share a run.
  std::vector<FontRun> font_runs_for(std::span<const TextRun> runs);

  void reuse_layouts(const LineLayoutIndex& start, const LineLayoutIndex& end) {
    line_layout_cache_.reuse_layouts(start, end);
  }
  void truncate_layouts(const LineLayoutIndex& index) { line_layout_cache_.truncate_layouts(index); }

 private:
  // Hands back storage a call took from the scratch slot.
  void give_back(std::vector<FontRun> runs);

  std::shared_ptr<TextSystem> text_system_;
  std::shared_ptr<PlatformTextSystem> platform_text_system_;
  LineLayoutCache line_layout_cache_;
  GlyphBoxCache glyph_box_cache_;
  std::vector<FontRun> font_runs_scratch_;
};

}  // namespace brix

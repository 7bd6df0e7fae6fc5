#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/color/color.h"
#include "framework/support/inline_vector.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/line_layout.h"
#include "framework/text_system/line_layout_cache.h"
#include "framework/text_system/text_run.h"

namespace brix {

// A stretch of a shaped text painted alike: colour, background and decorations.
struct DecorationRun {
  uint32_t len = 0;
  Hsla color;
  std::optional<Hsla> background_color;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;

  // The same colour, background and decorations (colours by their bits).
  bool paints_like(const TextRun& run) const {
    return color == run.color && background_color == run.background_color && underline == run.underline &&
           strikethrough == run.strikethrough;
  }
};

// Most texts are painted alike throughout: one run in place, no allocation.
using DecorationRuns = InlineVector<DecorationRun, 1>;

// Lengthens the last decoration run by `len` when `run` paints like it, else appends one;
// answers whether it appended.
inline bool add_decoration(DecorationRuns& decorations, const TextRun& run, size_t len) {
  if (!decorations.empty() && decorations.back().paints_like(run)) {
    decorations.back().len += static_cast<uint32_t>(len);
    return false;
  }
  decorations.emplace_back(static_cast<uint32_t>(len), run.color, run.background_color, run.underline,
                           run.strikethrough);
  return true;
}

// One shaped line of a label or an input, with its paint.
struct ShapedLine {
  std::shared_ptr<const LineLayout> layout;
  SharedString text;
  DecorationRuns decoration_runs;
};

// One paragraph, shaped and wrapped, with its paint.
struct WrappedLine {
  std::shared_ptr<const WrappedLineLayout> layout;
  SharedString text;
  DecorationRuns decoration_runs;
};

// The wrapped lines of a text, one per paragraph; most texts have no line feed.
using WrappedLines = InlineVector<WrappedLine, 1>;

}  // namespace brix

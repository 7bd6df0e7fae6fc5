#pragma once

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "framework/geometry/geometry.h"
#include "framework/scene/primitives.h"
#include "framework/support/function_ref.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/line.h"
#include "framework/text_system/text_layout.h"
#include "framework/text_system/text_style.h"

namespace brix {

class App;
class Window;

// What of a text's lines a paint covers.
enum class LinePaintKind : uint8_t { All = 0, Backgrounds = 1, Glyphs = 2 };

// The box of a paragraph's visual lines, each placed by the alignment in `align_width` (the
// layout's width when absent).
Bounds<Pixels> aligned_bounds(Point<Pixels> origin, const WrappedLineLayout& layout, Pixels line_height,
                              TextAlign align, std::optional<Pixels> align_width);

// Paints a line clipped to `bounds` within the window's content mask: the painter gets the
// clip in device pixels, or none when nothing of the bounds is visible.
using ClippedLinePainter = FunctionRef<base::Result<void>(const std::optional<SceneBounds>&)>;
base::Result<void> paint_clipped_line(Window& window, const Bounds<Pixels>& bounds, ClippedLinePainter paint);

// One paragraph's glyphs and decorations, and its backgrounds, from its top left.
base::Result<void> paint_text_line(const WrappedLine& line, Point<Pixels> origin, Pixels line_height, TextAlign align,
                                   std::optional<Pixels> align_width, Window& window);
void paint_text_backgrounds(const WrappedLine& line, Point<Pixels> origin, Pixels line_height, TextAlign align,
                            std::optional<Pixels> align_width, Window& window);

// Paints the paragraphs of a measured and prepainted text down from its bounds' origin,
// aligned in its bounds' width as the window's text style says; a paragraph that fails is
// logged and the next one is painted.
base::Result<void> paint_lines(const TextLayout& layout, LinePaintKind kind, Window& window);

// The text element's paint: its backgrounds, then its glyphs. A text not measured and
// prepainted is reported and not painted.
void paint_text_element(const TextLayout& layout, const SharedString& text, Window& window);

}  // namespace brix

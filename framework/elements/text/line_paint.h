#pragma once

#include <optional>
#include <span>

#include "base/result.h"
#include "framework/geometry/geometry.h"
#include "framework/scene/primitives.h"
#include "framework/support/function_ref.h"
#include "framework/text_system/line.h"
#include "framework/text_system/text_style.h"

namespace brix {

class Window;

// What painting one shaped line, or one wrapped paragraph, needs besides the window: its
// layout with its paint and its visual lines, where it goes and how its lines are aligned.
struct LinePaint {
  Pixels line_height;
  const LineLayout& layout;
  std::span<const DecorationRun> decoration_runs;
  std::span<const WrapBoundary> wrap_boundaries;  // empty for a single line
  Point<Pixels> origin;                           // the top left of the first visual line
  std::optional<Pixels> align_width;              // absent: the layout's width
  TextAlign align = TextAlign::Left;
};

// Paints one underline: x, y, width, its style with the colour resolved.
using UnderlinePainter = FunctionRef<base::Result<void>(Pixels, Pixels, Pixels, const UnderlineStyle&, Window&)>;

// The glyphs of the line, then its underlines and strike lines merged over stretches of
// equal style, one of each per visual line. With a clip (device pixels) everything goes into
// a scene layer clipped to it. The first glyph that fails to paint ends the line with its
// error.
base::Result<void> paint_line_glyphs(Window& window, const std::optional<SceneBounds>& clip, const LinePaint& line,
                                     UnderlinePainter underline);
// The line's background colours: one quad per stretch of equal colour on each visual line.
void paint_line_backgrounds(Window& window, const std::optional<SceneBounds>& clip, const LinePaint& line);

// A straight strike line on whole device pixels, its colour's alpha times the window's
// opacity.
void paint_straight_line(Window& window, Point<Pixels> origin, Pixels width, const StrikethroughStyle& style);

}  // namespace brix

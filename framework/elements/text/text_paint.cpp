/*
 * Paints a measured and prepainted text paragraph by paragraph, moving down by the number of
 * visual lines each one wraps into. For a paragraph it works out the box its aligned rows cover,
 * cuts that box to the content mask, and hands the resulting device pixel clip to the glyph or
 * background painter. The layout cell must have been filled by a measure and marked by prepaint
 * first; otherwise paint_lines returns an error and paint_text_element reports the misuse. Both
 * only read the cell.
 */
#include "framework/elements/text/text_paint.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "framework/elements/text/line_paint.h"
#include "framework/scene/bounds_ops.h"
#include "framework/text_system/text_misuse.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// Each visual line's stretch of the unwrapped line, as x from and to.
template <class F>
void for_each_visual_line(const WrappedLineLayout& layout, F&& f) {
  // Glyph positions run on along the unwrapped line, and a wrap boundary names the glyph that
  // starts the next row. So n boundaries give n + 1 stretches, and a row's trailing space counts
  // in its width. The at() calls throw on a boundary that names no glyph.
  const LineLayout& line = *layout.unwrapped_layout;
  float from = 0;
  for (const WrapBoundary& boundary : layout.wrap_boundaries) {
    float to = line.runs.at(boundary.run_ix).glyphs.at(boundary.glyph_ix).position.x.value;
    f(from, to);
    from = to;
  }
  f(from, line.width.value);
}

LinePaint line_paint(const WrappedLine& line, Point<Pixels> origin, Pixels line_height, TextAlign align,
                     std::optional<Pixels> align_width) {
  // Both callers use the paint up before they return, while the line it is built from is still
  // alive.
  return LinePaint{line_height,
                   *line.layout->unwrapped_layout,
                   {line.decoration_runs.data(), line.decoration_runs.size()},
                   line.layout->wrap_boundaries,
                   origin,
                   align_width,
                   align};
}

// The text element's underlines go straight into the scene.
constexpr auto underline_text = [](Pixels x, Pixels y, Pixels width, const UnderlineStyle& style,
                                   Window& window) -> base::Result<void> {
  Window::paint_decoration({x, y}, width, style, window);
  return {};
};

}  // namespace

Bounds<Pixels> aligned_bounds(Point<Pixels> origin, const WrappedLineLayout& layout, Pixels line_height,
                              TextAlign align, std::optional<Pixels> align_width) {
  const LineLayout& line = *layout.unwrapped_layout;
  const float rows = static_cast<float>(layout.wrap_boundaries.size() + 1);
  // Left aligned and empty lines skip the walk over the rows. The width is then that of the
  // unwrapped line, which for a wrapped paragraph is wider than its rows: "aaa bbbbb" at 6 px a
  // glyph gives 54, though its rows are 24 and 30.
  if (line.len == 0 || align == TextAlign::Left) return {origin, {line.width, line_height * rows}};
  const float room = align_width.value_or(line.width).value;
  float left = 0, right = 0, top = 0, bottom = 0;
  bool first = true;
  float y = origin.y.value;
  for_each_visual_line(layout, [&](float from, float to) {
    float width = to - from;
    // Rows are placed one by one, so the box spans the outermost edges. Centred in 100 px from x =
    // 5, rows of 24 and 30 px start at 43 and 40, and the box runs from 40 to 70.
    float x = origin.x.value + (align == TextAlign::Right ? room - width : (room - width) / 2);
    // The first row sets the box outright; merging it with the initial zeros would stretch the box
    // to the window's origin.
    if (first) {
      left = x, right = x + width, top = y, bottom = y + line_height.value;
      first = false;
    } else {
      left = std::min(left, x), right = std::max(right, x + width);
      top = std::min(top, y), bottom = std::max(bottom, y + line_height.value);
    }
    y += line_height.value;
  });
  return {{Pixels(left), Pixels(top)}, {Pixels(right - left), Pixels(bottom - top)}};
}

base::Result<void> paint_clipped_line(Window& window, const Bounds<Pixels>& bounds, ClippedLinePainter paint) {
  SceneBounds visible = clip_to(scene_bounds(bounds), window.content_mask().bounds);
  std::optional<SceneBounds> clip;
  // An empty intersection leaves the clip unset, and the painter is still called so that it can
  // tell.
  if (visible.size.width > 0 && visible.size.height > 0) {
    const float s = window.scale_factor();
    // Rounding the near edges down and the far edges up keeps device pixels that are only partly
    // covered. At scale 2, x from 10.3 to 30.3 is 20.6 to 60.6 and becomes 20 to 61.
    float x0 = std::floor(visible.origin.x * s), y0 = std::floor(visible.origin.y * s);
    float x1 = std::ceil((visible.origin.x + visible.size.width) * s);
    float y1 = std::ceil((visible.origin.y + visible.size.height) * s);
    clip = SceneBounds{{x0, y0}, {std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)}};
  }
  return paint(clip);
}

base::Result<void> paint_text_line(const WrappedLine& line, Point<Pixels> origin, Pixels line_height, TextAlign align,
                                   std::optional<Pixels> align_width, Window& window) {
  Bounds<Pixels> bounds = aligned_bounds(origin, *line.layout, line_height, align, align_width);
  LinePaint paint = line_paint(line, origin, line_height, align, align_width);
  return paint_clipped_line(window, bounds, [&](const std::optional<SceneBounds>& clip) {
    return paint_line_glyphs(window, clip, paint, underline_text);
  });
}

void paint_text_backgrounds(const WrappedLine& line, Point<Pixels> origin, Pixels line_height, TextAlign align,
                            std::optional<Pixels> align_width, Window& window) {
  bool has_background = std::any_of(line.decoration_runs.begin(), line.decoration_runs.end(),
                                    [](const DecorationRun& run) { return run.background_color.has_value(); });
  // Without a background there is nothing to draw, which spares the walk over the rows.
  if (!has_background) return;
  Bounds<Pixels> bounds = aligned_bounds(origin, *line.layout, line_height, align, align_width);
  LinePaint paint = line_paint(line, origin, line_height, align, align_width);
  (void)paint_clipped_line(window, bounds, [&](const std::optional<SceneBounds>& clip) -> base::Result<void> {
    // Backgrounds report no failure, so the callback succeeds and the result dropped outside
    // carries nothing.
    paint_line_backgrounds(window, clip, paint);
    return {};
  });
}

base::Result<void> paint_lines(const TextLayout& layout, LinePaintKind kind, Window& window) {
  // The borrow is held through the whole loop, since the lines and bounds are read from the cell
  // while painting.
  auto state = layout->borrow();
  if (!*state) return base::Error("measurement has not been performed");
  const TextMeasurement& text = **state;
  if (!text.prepainted) return base::Error("prepaint has not been performed");
  const TextAlign align = window.text_align();
  // The alignment uses the element's width rather than the line's own, so the paragraphs line up
  // with each other.
  const std::optional<Pixels> align_width = text.bounds.size.width;
  Point<Pixels> origin = text.bounds.origin;
  for (const WrappedLine& line : text.lines) {
    if (kind != LinePaintKind::Glyphs)
      paint_text_backgrounds(line, origin, text.line_height, align, align_width, window);
    if (kind != LinePaintKind::Backgrounds) {
      // A failure here is logged and not returned, so an ok result does not mean that every
      // paragraph was painted.
      base::Result<void> painted = paint_text_line(line, origin, text.line_height, align, align_width, window);
      if (!painted.ok())
        LOG_ERROR("brix::fast::text", "failed to paint a line of text: {}", painted.error().to_string());
    }
    origin.y += text.line_height * static_cast<float>(line.layout->wrap_boundaries.size() + 1);
  }
  return {};
}

void paint_text_element(const TextLayout& layout, const SharedString& text, Window& window) {
  bool ready = false;
  {
    // The block ends this borrow before the report or before paint_lines takes its own.
    auto state = layout->borrow();
    ready = state->has_value() && (*state)->prepainted;
  }
  if (!ready) {
    report_text_misuse("text painted before it was measured and prepainted; not painted", text.view());
    return;
  }
  (void)paint_lines(layout, LinePaintKind::All, window);
}

}  // namespace brix

#include "framework/elements/text/line_paint.h"

#include <algorithm>
#include <utility>

#include "base/panic.h"
#include "framework/scene/snapped_quad.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/glyph_cache.h"
#include "framework/window/stroke_snapping.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// The visual lines of a line: where each starts, how far down it is, and which shaped x its
// first glyph has. A line's glyphs are painted at its start plus their shaped x minus that.
class VisualLines {
 public:
  explicit VisualLines(const LinePaint& line) : line_(line), top_(line.origin.y.value) { begin_line(); }

  float top() const { return top_; }
  float start() const { return start_; }
  float painted_x(float shaped_x) const { return start_ + shaped_x - reference_x_; }
  // Where the last visual line ends.
  float end() const { return painted_x(line_.layout.width.value); }
  // Whether the glyph begins the next visual line.
  bool begins_next_line(size_t run_ix, size_t glyph_ix) const {
    return index_ < line_.wrap_boundaries.size() && line_.wrap_boundaries[index_] == WrapBoundary{run_ix, glyph_ix};
  }
  void next_line() {
    ++index_;
    top_ += line_.line_height.value;
    begin_line();
  }

 private:
  float boundary_x(const WrapBoundary& boundary) const {
    const std::vector<ShapedRun>& runs = line_.layout.runs;
    if (boundary.run_ix >= runs.size() || boundary.glyph_ix >= runs[boundary.run_ix].glyphs.size()) {
      base::fatal("a wrap boundary names a glyph outside its line");
    }
    return runs[boundary.run_ix].glyphs[boundary.glyph_ix].position.x.value;
  }
  void begin_line() {
    std::span<const WrapBoundary> boundaries = line_.wrap_boundaries;
    reference_x_ = index_ == 0 ? 0 : boundary_x(boundaries[index_ - 1]);
    float next = index_ < boundaries.size() ? boundary_x(boundaries[index_]) : line_.layout.width.value;
    float width = next - reference_x_;
    float align_width = line_.align_width.value_or(line_.layout.width).value;
    float x = line_.origin.x.value;
    switch (line_.align) {
      case TextAlign::Center:
        start_ = (2 * x + align_width - width) * 0.5f;
        break;
      case TextAlign::Right:
        start_ = x + align_width - width;
        break;
      case TextAlign::Left:
        start_ = x;
        break;
    }
  }

  const LinePaint& line_;
  size_t index_ = 0;
  float top_;
  float start_ = 0;
  float reference_x_ = 0;
};

// The decoration run a glyph falls in, followed through the text in step with the glyphs.
class DecorationCursor {
 public:
  explicit DecorationCursor(std::span<const DecorationRun> runs) : runs_(runs) {}

  // Moves to the run holding the byte when the glyph has left the current one, passing over
  // runs that hold no glyph start; answers whether it moved.
  bool move_to(size_t index) {
    if (started_ && (index < end_ || ix_ >= runs_.size())) return false;
    if (started_) ++ix_;
    started_ = true;
    if (ix_ < runs_.size()) end_ += runs_[ix_].len;
    while (ix_ < runs_.size() && end_ <= index) {
      if (++ix_ < runs_.size()) end_ += runs_[ix_].len;
    }
    return true;
  }
  // None past the last run.
  const DecorationRun* current() const { return ix_ < runs_.size() ? &runs_[ix_] : nullptr; }
  // Whether the current run goes on past the byte.
  bool goes_on_past(size_t index) const { return current() && end_ > index; }

 private:
  std::span<const DecorationRun> runs_;
  size_t ix_ = 0;
  size_t end_ = 0;
  bool started_ = false;
};

// The clipped layer the line paints into, when it has a clip; closed however painting ends.
class ClipLayer {
 public:
  ClipLayer(Window& window, const std::optional<SceneBounds>& clip) : window_(clip ? &window : nullptr) {
    if (clip) window.next_frame().scene.push_layer(*clip);
  }
  ~ClipLayer() {
    if (window_) window_->next_frame().scene.pop_layer();
  }
  ClipLayer(const ClipLayer&) = delete;
  ClipLayer& operator=(const ClipLayer&) = delete;

 private:
  Window* window_;
};

// An underline or strike line begun on a visual line and not yet painted.
template <class S>
struct PendingDecoration {
  float start = 0;
  float line_top = 0;
  S style;  // with its colour resolved
};

// A run's decoration takes over the pending one only when it names its colour, and that
// colour, its thickness and its waviness are the pending one's.
bool continues(const std::optional<UnderlineStyle>& style, const std::optional<PendingDecoration<UnderlineStyle>>& p) {
  return style && style->color && p && *style->color == *p->style.color &&
         style->thickness.value == p->style.thickness.value && style->wavy == p->style.wavy;
}
bool continues(const std::optional<StrikethroughStyle>& style,
               const std::optional<PendingDecoration<StrikethroughStyle>>& p) {
  return style && style->color && p && *style->color == *p->style.color &&
         style->thickness.value == p->style.thickness.value;
}

template <class S>
std::optional<PendingDecoration<S>> begin_decoration(const std::optional<S>& style, Hsla text_color, float x,
                                                     float line_top) {
  if (!style) return std::nullopt;
  PendingDecoration<S> pending{x, line_top, *style};
  if (!pending.style.color) pending.style.color = text_color;
  return pending;
}

// Where the stretch begins: an empty one is drawn half a glyph box wide, to the left.
float stretch_start(float start, float end, const Bounds<Pixels>& glyph_box) {
  return start == end ? start - glyph_box.size.width.value / 2 : start;
}

// The underlines and strike lines of one line as the glyph walk meets them.
class Decorations {
 public:
  Decorations(Window& window, const LinePaint& line, UnderlinePainter underline)
      : window_(window), underline_painter_(underline) {
    const float l = line.line_height.value;
    const float a = line.layout.ascent.value;
    const float d = line.layout.descent.value;
    const float baseline = (l - a - d) * 0.5f + a;
    underline_offset_ = baseline + 0.618f * d;
    strike_offset_ = (a * 0.5f + baseline) * 0.5f;
  }

  base::Result<void> end_all(float x, const Bounds<Pixels>& glyph_box) {
    TRY(end_underline(x, glyph_box));
    end_strike(x, glyph_box);
    return {};
  }

  // At a run's first glyph: the run's decorations begin unless they go on from the pending
  // ones, which then end.
  base::Result<void> enter_run(const DecorationRun* run, float x, float line_top, const Bounds<Pixels>& glyph_box) {
    if (!run) return end_all(x, glyph_box);
    if (!continues(run->underline, underline_)) {
      TRY(end_underline(x, glyph_box));
      underline_ = begin_decoration(run->underline, run->color, x, line_top);
    }
    if (!continues(run->strikethrough, strike_)) {
      end_strike(x, glyph_box);
      strike_ = begin_decoration(run->strikethrough, run->color, x, line_top);
    }
    return {};
  }

  // A new visual line: what was pending goes on there when its run does.
  base::Result<void> wrap(float end_x, bool run_goes_on, float start_x, float line_top,
                          const Bounds<Pixels>& glyph_box) {
    std::optional<PendingDecoration<UnderlineStyle>> underline = underline_;
    std::optional<PendingDecoration<StrikethroughStyle>> strike = strike_;
    TRY(end_all(end_x, glyph_box));
    if (!run_goes_on) return {};
    if (underline) underline_ = PendingDecoration<UnderlineStyle>{start_x, line_top, underline->style};
    if (strike) strike_ = PendingDecoration<StrikethroughStyle>{start_x, line_top, strike->style};
    return {};
  }

 private:
  base::Result<void> end_underline(float x, const Bounds<Pixels>& glyph_box) {
    if (!underline_) return {};
    const PendingDecoration<UnderlineStyle> u = *std::exchange(underline_, std::nullopt);
    float start = stretch_start(u.start, x, glyph_box);
    return underline_painter_(Pixels(start), Pixels(u.line_top + underline_offset_), Pixels(x - start), u.style,
                              window_);
  }
  void end_strike(float x, const Bounds<Pixels>& glyph_box) {
    if (!strike_) return;
    const PendingDecoration<StrikethroughStyle> s = *std::exchange(strike_, std::nullopt);
    float start = stretch_start(s.start, x, glyph_box);
    paint_straight_line(window_, {Pixels(start), Pixels(s.line_top + strike_offset_)}, Pixels(x - start), s.style);
  }

  Window& window_;
  UnderlinePainter underline_painter_;
  float underline_offset_ = 0;
  float strike_offset_ = 0;
  std::optional<PendingDecoration<UnderlineStyle>> underline_;
  std::optional<PendingDecoration<StrikethroughStyle>> strike_;
};

}  // namespace

base::Result<void> paint_line_glyphs(Window& window, const std::optional<SceneBounds>& clip, const LinePaint& line,
                                     UnderlinePainter underline) {
  ClipLayer layer(window, clip);
  const SceneBounds mask = window.content_mask().bounds;
  const ContentMask device_mask = outward_device_mask(mask, window.scale_factor());
  const float l = line.line_height.value;
  const float a = line.layout.ascent.value;
  const float baseline = (l - a - line.layout.descent.value) * 0.5f + a;
  TextSystem& text_system = *window.text_system().text_system();
  GlyphBoxCache& boxes = window.text_system().glyph_box_cache();

  VisualLines lines(line);
  DecorationCursor runs(line.decoration_runs);
  Decorations decorations(window, line, underline);
  Hsla color;
  // The line's antialiasing is decided once per font and colour, not per glyph.
  GlyphRunMode run_mode{.content_mask = device_mask.bounds};
  Bounds<Pixels> glyph_box;
  for (size_t run_ix = 0; run_ix < line.layout.runs.size(); ++run_ix) {
    const ShapedRun& run = line.layout.runs[run_ix];
    glyph_box = boxes.glyph_box(text_system, run.font_id, line.layout.font_size);
    for (size_t glyph_ix = 0; glyph_ix < run.glyphs.size(); ++glyph_ix) {
      const ShapedGlyph& glyph = run.glyphs[glyph_ix];
      if (lines.begins_next_line(run_ix, glyph_ix)) {
        float end_x = lines.painted_x(glyph.position.x.value);
        lines.next_line();
        TRY(decorations.wrap(end_x, runs.goes_on_past(glyph.index), lines.start(), lines.top(), glyph_box));
      }
      float x = lines.painted_x(glyph.position.x.value);
      if (runs.move_to(glyph.index)) {
        TRY(decorations.enter_run(runs.current(), x, lines.top(), glyph_box));
        if (runs.current()) color = runs.current()->color;
      }
      Point<Pixels> origin{Pixels(x), Pixels(lines.top() + baseline + glyph.position.y.value)};
      float margin_x = glyph_box.size.width.value + 2;
      float margin_y = glyph_box.size.height.value + 2;
      bool visible =
          origin.x.value > mask.origin.x - margin_x && origin.x.value < mask.origin.x + mask.size.width + margin_x &&
          origin.y.value > mask.origin.y - margin_y && origin.y.value < mask.origin.y + mask.size.height + margin_y;
      if (!visible) continue;
      if (glyph.is_emoji) {
        TRY(window.paint_glyph(origin, run.font_id, glyph.id, line.layout.font_size));
      } else {
        TRY(window.paint_glyph_run_cached_mode(run_mode, origin, run.font_id, glyph.id, line.layout.font_size, color));
      }
    }
  }
  return decorations.end_all(lines.end(), glyph_box);
}

void paint_line_backgrounds(Window& window, const std::optional<SceneBounds>& clip, const LinePaint& line) {
  ClipLayer layer(window, clip);
  TextSystem& text_system = *window.text_system().text_system();
  struct Stretch {
    float start;
    float top;
    Hsla color;
  };
  std::optional<Stretch> stretch;
  Bounds<Pixels> glyph_box;
  auto end_stretch = [&](float x) {
    if (!stretch) return;
    float start = stretch_start(stretch->start, x, glyph_box);
    PaintQuad quad;
    quad.background.solid = stretch->color;
    quad.bounds = {{start, stretch->top}, {x - start, line.line_height.value}};
    window.paint_quad(quad);
    stretch.reset();
  };

  VisualLines lines(line);
  DecorationCursor runs(line.decoration_runs);
  for (size_t run_ix = 0; run_ix < line.layout.runs.size(); ++run_ix) {
    const ShapedRun& run = line.layout.runs[run_ix];
    glyph_box = text_system.bounding_box(run.font_id, line.layout.font_size);
    for (size_t glyph_ix = 0; glyph_ix < run.glyphs.size(); ++glyph_ix) {
      const ShapedGlyph& glyph = run.glyphs[glyph_ix];
      if (lines.begins_next_line(run_ix, glyph_ix)) {
        std::optional<Stretch> resumed = stretch;
        end_stretch(lines.painted_x(glyph.position.x.value));
        lines.next_line();
        if (resumed && runs.goes_on_past(glyph.index)) stretch = Stretch{lines.start(), lines.top(), resumed->color};
      }
      if (!runs.move_to(glyph.index)) continue;
      float x = lines.painted_x(glyph.position.x.value);
      const DecorationRun* current = runs.current();
      std::optional<Hsla> color = current ? current->background_color : std::nullopt;
      if (stretch && color && *color == stretch->color) continue;
      end_stretch(x);
      if (color) stretch = Stretch{x, lines.top(), *color};
    }
  }
  end_stretch(lines.end());
}

void paint_straight_line(Window& window, Point<Pixels> origin, Pixels width, const StrikethroughStyle& style) {
  // A strike line snaps as a straight underline does.
  UnderlineStyle straight{style.thickness, style.color, false};
  window.next_frame().scene.offer_and_insert(snap_stroke_to_device_pixels(
      origin, width, straight, window.scale_factor(), window.paint_state().element_opacity, window.content_mask()));
}

}  // namespace brix

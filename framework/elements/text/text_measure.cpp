/*
 * Shapes a text for the layout engine and keeps the result in the shared TextLayout for later
 * stages. request_text_layout registers a TextMeasure with the engine, which calls measure with
 * the room on offer; measure_fast_text answers from the stored measurement where it can and
 * otherwise cuts, shapes and stores anew. The style, font size and line height are fixed when the
 * measure is built, so repeated calls differ only in the room they are given.
 */
#include "framework/elements/text/text_measure.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "base/panic.h"
#include "framework/geometry/floats.h"
#include "framework/layout/layout_engine.h"
#include "framework/text_system/text_style.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/truncation.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// A fraction multiplies the font size, so 1.5 at 10 px gives 15 px. The remaining kind is taken as
// pixels.
Pixels resolved_line_height(const TextStyle& style, Pixels font_size, Pixels rem_size) {
  switch (style.line_height.kind) {
    case LengthKind::Fraction:
      return font_size * style.line_height.value;
    case LengthKind::Rems:
      return Pixels(style.line_height.value * rem_size.value);
    default:
      return Pixels(style.line_height.value);
  }
}

TruncateFrom truncate_from(TextOverflow::Kind kind) {
  switch (kind) {
    case TextOverflow::Kind::TruncateStart:
      return TruncateFrom::Start;
    case TextOverflow::Kind::TruncateMiddle:
      return TruncateFrom::Middle;
    case TextOverflow::Kind::Truncate:
      break;
  }
  return TruncateFrom::End;
}

// Whether a measure without wrapping would come out as the stored one: the stored one did
// not wrap, or no paragraph reached its wrap width. Having no wrap boundary is not enough:
// a line clamp of one cuts a paragraph without any.
bool same_without_wrapping(const TextMeasurement& stored) {
  if (!stored.wrapped) return true;
  return std::all_of(stored.lines.begin(), stored.lines.end(), [&](const WrappedLine& line) {
    return line.layout->unwrapped_layout->width <= stored.wrap_width;
  });
}

// The stored size answers a measure with this wrap width and no truncation.
bool answers_from_cell(const TextMeasurement& stored, std::optional<Pixels> wrap_width) {
  // A truncated result is not reused, because its lines hold the cut text and not the whole one.
  if (!stored.size || stored.truncated) return false;
  if (!wrap_width) return same_without_wrapping(stored);
  if (stored.wrapped) return stored.wrap_width == *wrap_width;
  // An unwrapped result also serves any wrap width it fits: one 66 px wide answers for 500 but not
  // for 40.
  return stored.size->width <= *wrap_width;
}

// The width is that of the widest paragraph, capped at its wrap width, and the height counts every
// visual line: 66 px of text wrapped at 40 into two 20 px lines gives 40 by 40. Rounding the width
// up keeps the box from being narrower than its text by a fraction.
Size<Pixels> measured_size(const WrappedLines& lines, Pixels line_height) {
  float width = 0;
  float height = 0;
  for (const WrappedLine& line : lines) {
    const WrappedLineLayout& layout = *line.layout;
    Pixels line_width = layout.unwrapped_layout->width;
    if (layout.wrap_width) line_width = std::min(*layout.wrap_width, line_width);
    width = std::max(width, line_width.value);
    height += static_cast<float>(layout.wrap_boundaries.size() + 1) * line_height.value;
  }
  return {Pixels(std::ceil(width)), Pixels(height)};
}

}  // namespace

// Members are initialized in the order the class declares them, and font_size_ reads style_, so
// style_ has to be declared first.
TextMeasure::TextMeasure(TextLayout layout, SharedString text, std::vector<TextRun> runs, Window& window)
    : text_(std::move(text)),
      runs_(std::move(runs)),
      style_(window.text_style()),
      font_generation_(window.text_system().text_system()->font_generation()->load()),
      font_size_(style_->font_size.to_pixels(window.rem_size())),
      layout_(std::move(layout)) {
  // Snapped to whole device pixels, exact halves toward zero.
  float scale = window.scale_factor();
  // At scale 1.5 a line height of 15 is 22.5 device pixels; it becomes 22, which is about 14.67
  // px.
  line_height_ = Pixels(
      round_half_toward_zero(resolved_line_height(*style_, font_size_, window.rem_size()).value * scale) / scale);
}

TextMeasure::~TextMeasure() = default;

Size<float> TextMeasure::measure(const MeasureInput& input) {
  if (!input.window) base::fatal("a text is measured only in its window's frame");
  auto known = [](const std::optional<float>& v) { return v ? std::optional(Pixels(*v)) : std::nullopt; };
  Size<Pixels> size = measure_fast_text({known(input.known.width), known(input.known.height)}, input.available,
                                        input.window->text_system());
  return {size.width.value, size.height.value};
}

Size<Pixels> TextMeasure::measure_fast_text(const Size<std::optional<Pixels>>& known,
                                            const Size<AvailableSpace>& available, WindowTextSystem& text_system) {
  auto layout = layout_.borrow_mut();
  const TextStyle& style = *style_;
  std::optional<Pixels> definite_width;
  if (available.width.is_definite()) definite_width = Pixels(available.width.value);

  std::optional<Pixels> wrap_width;
  // A known width goes before the available one. Under min or max content with no known width
  // there is no wrap width, and each paragraph stays on one line.
  if (style.white_space != WhiteSpace::Nowrap) wrap_width = known.width ? known.width : definite_width;
  std::optional<Pixels> truncation_width;
  if (style.text_overflow) {
    truncation_width = known.width;
    if (!truncation_width && definite_width) {
      // The room of all clamped lines together: 60 px and two lines give 120. It limits the cut
      // only when the text does not wrap; wrapped text is cut line by line at the wrap width. A
      // clamp of 0 gives a width of 0, which still counts as set.
      truncation_width = style.line_clamp ? *definite_width * static_cast<float>(*style.line_clamp) : *definite_width;
    }
  }

  {
    // The inner scope ends this borrow before the cell is borrowed for writing at the end.
    auto stored = (*layout)->borrow();
    if (stored->has_value() && !truncation_width && answers_from_cell(**stored, wrap_width)) return *(*stored)->size;
  }

  TextRun style_run;
  std::span<const TextRun> runs = effective_runs(runs_, style, text_.view(), style_run);
  TruncatedText shaped{text_, std::nullopt};
  if (truncation_width) {
    const TextOverflow& overflow = *style.text_overflow;
    TruncateFrom mode = truncate_from(overflow.kind);
    LineWrapperHandle wrapper = text_system.text_system()->line_wrapper(style.font(), font_size_);
    if (style.line_clamp && wrap_width) {
      TruncatedText first =
          wrapper->truncate_lines(text_, *wrap_width, *style.line_clamp, overflow.ellipsis.view(), runs, mode);
      // At least one line is allowed, so a clamp of 0 still leaves room for the ellipsis.
      TruncationLimit limit{std::max<size_t>(*style.line_clamp, 1), *wrap_width};
      shaped = truncate_to_fit(text_, runs, first, overflow.ellipsis.view(), mode, limit, font_size_, text_system);
    } else {
      // The whole text is shaped without wrapping first, and it is cut only if some paragraph is
      // wider than the limit.
      WrappedLines unwrapped = text_system.shape_text(text_, font_size_, runs, std::nullopt, std::nullopt);
      bool fits = std::all_of(unwrapped.begin(), unwrapped.end(), [&](const WrappedLine& line) {
        return line.layout->unwrapped_layout->width <= *truncation_width;
      });
      if (!fits) {
        TruncatedText first = wrapper->truncate_line(text_, *truncation_width, overflow.ellipsis.view(), runs, mode);
        TruncationLimit limit{std::nullopt, *truncation_width};
        shaped = truncate_to_fit(text_, runs, first, overflow.ellipsis.view(), mode, limit, font_size_, text_system);
      }
    }
  }

  // A cut can bring its own runs, since the old lengths no longer match the shorter text. The span
  // points into `shaped`, which must live until shaping is done.
  std::span<const TextRun> shaped_runs = shaped.runs ? std::span<const TextRun>(*shaped.runs) : runs;
  std::optional<size_t> line_clamp;
  if (style.line_clamp) line_clamp = static_cast<size_t>(*style.line_clamp);
  // The clamp is passed on even when nothing was cut, so it bounds the lines of a text without an
  // overflow style too.
  WrappedLines lines = text_system.shape_text(shaped.text, font_size_, shaped_runs, wrap_width, line_clamp);
  Size<Pixels> size = measured_size(lines, line_height_);

  auto cell = (*layout)->borrow_mut();
  *cell = TextMeasurement{wrap_width.has_value(),
                          wrap_width.value_or(Pixels(0)),
                          truncation_width.has_value(),
                          truncation_width.value_or(Pixels(0)),
                          shaped.text.view().size(),
                          std::move(lines),
                          size,
                          false,
                          {},
                          line_height_};
  return size;
}

// Empties the shared cell, so the next measure has nothing to answer from and shapes again.
void TextMeasure::discard_layout() {
  auto layout = layout_.borrow_mut();
  *(*layout)->borrow_mut() = std::nullopt;
}

LayoutId request_text_layout(Window& window, std::shared_ptr<TextMeasure> measure, App& app) {
  // The engine is moved out of the window for the length of the call, which is itself handed the
  // window. A request made meanwhile finds the slot empty and stops the program; the engine must
  // be put back before returning, or the next text would stop the same way.
  std::unique_ptr<LayoutEngine> engine = std::move(window.layout_engine_slot());
  if (!engine) base::fatal("a text asked for its layout while the window's layout engine was taken");
  LayoutId node = engine->request_measured_layout(window.path_hashes().top(), std::move(measure),
                                                  window.rem_size().value, window.scale_factor(), &window, &app);
  window.layout_engine_slot() = std::move(engine);
  return node;
}

}  // namespace brix

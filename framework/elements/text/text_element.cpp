/*
 * Turns a string and its optional styling into a measured, prepainted and painted text.
 * request_layout repairs the string's UTF-8, settles the runs and hands both to a TextMeasure; the
 * TextLayout it returns is a handle shared with that measure, and prepaint and paint work on the
 * same handle, so the three run in that order. Runs given outright are checked against the text
 * when they are set, while highlights become runs only at layout, once the window's text style is
 * known.
 */
#include "framework/elements/text/text_element.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/panic.h"
#include "framework/elements/text/text_measure.h"
#include "framework/elements/text/text_paint.h"
#include "framework/elements/text/text_prepaint.h"
#include "framework/text_system/utf8.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// Text is shaped with the window's text system: only a window draws it.
Window& text_window(ElementWindow& window) { return drawing_window(window, "a text"); }

TextRun highlighted_run(const TextStyle& style, const HighlightStyle& highlight, size_t len) {
  TextRun run = style.to_run(len);
  if (highlight.color) run.color = Hsla::blend(run.color, *highlight.color);
  if (highlight.font_weight) run.font.weight = *highlight.font_weight;
  if (highlight.font_style) run.font.style = *highlight.font_style;
  if (highlight.underline) run.underline = highlight.underline;
  if (highlight.strikethrough) run.strikethrough = highlight.strikethrough;
  if (highlight.background_color) run.background_color = highlight.background_color;
  // Fading comes after the blend, so it acts on the final text colour; background, underline and
  // strikethrough keep their own alpha. A fade of 0.75 leaves a quarter of the alpha.
  if (highlight.fade_out) run.color.a *= 1 - std::min(std::max(*highlight.fade_out, 0.0f), 1.0f);
  return run;
}

}  // namespace

void check_text_runs(std::string_view text, std::span<const TextRun> runs) {
  size_t offset = 0;
  for (const TextRun& run : runs) {
    if (run.len == 0) continue;
    size_t end = offset + run.len;
    // `end < offset` catches a length so large that the sum wraps around. The size test stands
    // before the boundary test, so that one sees only offsets within the text.
    if (end > text.size() || end < offset || !is_char_boundary(text, end)) base::fatal("invalid text run");
    offset = end;
  }
  if (offset != text.size()) base::fatal("invalid text run");
}

// The text is repaired before the check because a replacement changes byte offsets: a stray byte
// becomes the three bytes of U+FFFD. Run lengths therefore count bytes of the repaired text.
StyledText&& StyledText::with_runs(std::vector<TextRun> runs) && {
  text_ = with_invalid_utf8_replaced(std::move(text_));
  check_text_runs(text_.view(), runs);
  runs_ = std::move(runs);
  return std::move(*this);
}

std::vector<TextRun> highlighted_runs(std::string_view text, const TextStyle& style,
                                      std::span<const TextHighlight> highlights) {
  std::vector<TextRun> runs;
  size_t at = 0;
  for (const TextHighlight& highlight : highlights) {
    // Clamping to `at` keeps the runs contiguous even for overlapping ranges: 0..4 and 2..6 over
    // eight bytes give runs of 4, 2 and 2.
    size_t start = std::clamp(highlight.start, at, text.size());
    size_t end = std::clamp(highlight.end, start, text.size());
    if (start > at) runs.push_back(style.to_run(start - at));
    if (end > start) runs.push_back(highlighted_run(style, highlight.style, end - start));
    at = end;
  }
  // An empty text still gets one run, of length zero, so the result is never empty.
  if (at < text.size() || runs.empty()) runs.push_back(style.to_run(text.size() - at));
  return runs;
}

std::pair<LayoutId, TextLayout> StyledText::request_layout(const std::optional<GlobalElementId>&,
                                                           ElementWindow& element_window, App& app) {
  Window& window = text_window(element_window);
  text_ = with_invalid_utf8_replaced(std::move(text_));
  // Without runs the text is measured in one run of the style.
  std::vector<TextRun> runs;
  // Explicit runs win; highlights are looked at only without them.
  if (runs_) {
    runs = *runs_;
  } else if (!highlights_.empty()) {
    runs = highlighted_runs(text_.view(), *window.text_style(), highlights_);
  }
  TextLayout layout = new_text_layout();
  auto measure = std::make_shared<TextMeasure>(layout, text_, std::move(runs), window);
  return {request_text_layout(window, std::move(measure), app), layout};
}

std::monostate StyledText::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, TextLayout& layout,
                                    ElementWindow& window, App&) {
  prepaint_text_element(layout, bounds, text_, text_window(window));
  return {};
}

void StyledText::paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, TextLayout& layout, std::monostate&,
                       ElementWindow& window, App&) {
  paint_text_element(layout, text_, text_window(window));
}

}  // namespace brix

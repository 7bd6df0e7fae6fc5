/*
 * Lets a text element take over the layout an earlier one holds when its text would be laid out
 * alike. A comparison comes first and finds the old layout unusable, usable as it is, or usable
 * once its colours and decorations are rebuilt. The adoption then puts the old measurement into
 * this element's cell, repainting its lines from the new runs where the paint differs. Its answer
 * tells the caller whether the previous text stays, sharing that cell, or is to be replaced.
 */
#include <algorithm>
#include <span>

#include "base/log.h"
#include "framework/elements/text/text_measure.h"
#include "framework/geometry/floats.h"
#include "framework/text_system/text_style.h"

namespace brix {

namespace {

bool same_color(const std::optional<Hsla>& a, const std::optional<Hsla>& b) { return a == b; }

bool same_underline(const std::optional<UnderlineStyle>& a, const std::optional<UnderlineStyle>& b) {
  // Two absent styles match and one absent style does not; past this line both can be
  // dereferenced.
  if (!a || !b) return !a && !b;
  return total_order_equal(a->thickness.value, b->thickness.value) && same_color(a->color, b->color) &&
         a->wavy == b->wavy;
}

bool same_strikethrough(const std::optional<StrikethroughStyle>& a, const std::optional<StrikethroughStyle>& b) {
  if (!a || !b) return !a && !b;
  return total_order_equal(a->thickness.value, b->thickness.value) && same_color(a->color, b->color);
}

// Colour, background and decorations alike, every float by its bits. Styles and runs both
// carry these four.
template <class A, class B>
bool paints_alike(const A& a, const B& b) {
  return a.color == b.color && same_color(a.background_color, b.background_color) &&
         same_underline(a.underline, b.underline) && same_strikethrough(a.strikethrough, b.strikethrough);
}

// The index of the first run from `i` on that covers at least one byte.
size_t next_nonempty(std::span<const TextRun> runs, size_t i) {
  while (i < runs.size() && runs[i].len == 0) ++i;
  // Equals runs.size() when only empty runs are left, which ends the caller's loop.
  return i;
}

// The paint of every line again from `runs`, which cover the lines in text order with one
// byte for each line feed between them.
void repaint_lines(WrappedLines& lines, std::span<const TextRun> runs) {
  // All lines are cleared before any is rebuilt, so if the runs end early the remaining lines have
  // no decoration rather than the old one.
  for (WrappedLine& line : lines) line.decoration_runs = DecorationRuns();
  size_t run_ix = 0;
  size_t run_left = runs.empty() ? 0 : runs[0].len;
  auto next_run = [&] {
    while (run_ix < runs.size() && run_left == 0) {
      // Past the last run run_left stays 0, and the bounds check is what ends the loop.
      if (++run_ix < runs.size()) run_left = runs[run_ix].len;
    }
    if (run_ix < runs.size()) return true;
    LOG_WARN("brix::fast::text", "`TextRun`s do not cover the entire shaped text");
    return false;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    WrappedLine& line = lines[i];
    // With runs of 5 and 3 bytes over the lines "aaa" and "bbbb", the first line takes 3 bytes and
    // the line feed 1; the second takes the 1 left of the first run, then all 3 of the next.
    for (size_t left = line.text.view().size(); left > 0;) {
      if (!next_run()) return;
      size_t piece = std::min(run_left, left);
      add_decoration(line.decoration_runs, runs[run_ix], piece);
      left -= piece;
      run_left -= piece;
    }
    if (i + 1 < lines.size()) {
      if (!next_run()) return;
      // next_run() has just made sure that at least one byte is left, so the unsigned count cannot
      // wrap below zero.
      --run_left;
    }
  }
}

}  // namespace

// No value means the old layout cannot serve; otherwise the answer speaks of paint alone.
std::optional<TextMeasure::Paint> TextMeasure::compare(const TextMeasure& previous) const {
  const TextStyle& style = *style_;
  const TextStyle& previous_style = *previous.style_;
  if (text_.view() != previous.text_.view() || font_generation_ != previous.font_generation_ ||
      !(font_size_ == previous.font_size_) || !(line_height_ == previous.line_height_) ||
      style.white_space != previous_style.white_space || style.line_clamp != previous_style.line_clamp ||
      style.text_overflow != previous_style.text_overflow) {
    return std::nullopt;
  }
  // With an overflow setting the style's own font has to match too, even where the runs bring
  // their own fonts.
  if (style.text_overflow && !(style.font() == previous_style.font())) return std::nullopt;
  // Without runs on either side the two styles decide alone. Empty text goes on to the comparison
  // by runs.
  if (runs_.empty() && previous.runs_.empty() && !text_.empty()) {
    if (!(style.font() == previous_style.font())) return std::nullopt;
    return paints_alike(style, previous_style) ? Paint::Same : Paint::Different;
  }
  TextRun style_run;
  TextRun previous_style_run;
  std::span<const TextRun> runs = effective_runs(runs_, style, text_.view(), style_run);
  std::span<const TextRun> previous_runs =
      effective_runs(previous.runs_, previous_style, previous.text_.view(), previous_style_run);
  bool same_paint = true;
  size_t i = next_nonempty(runs, 0);
  size_t j = next_nonempty(previous_runs, 0);
  // Runs are paired after skipping empty ones, so lengths 3, 0, 4 match 3, 4. One run of 7 does
  // not match them, whatever its font.
  for (; i < runs.size() && j < previous_runs.size();
       i = next_nonempty(runs, i + 1), j = next_nonempty(previous_runs, j + 1)) {
    if (runs[i].len != previous_runs[j].len || !(runs[i].font == previous_runs[j].font)) return std::nullopt;
    // A paint difference does not end the walk, because a later pair may still differ in length or
    // font and rule the layout out.
    same_paint = same_paint && paints_alike(runs[i], previous_runs[j]);
  }
  if (i < runs.size() || j < previous_runs.size()) return std::nullopt;
  return same_paint ? Paint::Same : Paint::Different;
}

LayoutAdoption TextMeasure::adopt_previous_layout(MeasuredText& previous_text) {
  auto* previous = dynamic_cast<TextMeasure*>(&previous_text);
  if (!previous) return LayoutAdoption::None;
  std::optional<Paint> paint = compare(*previous);
  // Changed paint is not put on a layout with an overflow setting: repainting counts run bytes
  // against line bytes, and a shortened line might not agree with them.
  if (!paint || (*paint == Paint::Different && style_->text_overflow)) return LayoutAdoption::None;

  auto layout = layout_.borrow_mut();
  auto previous_layout = previous->layout_.borrow_mut();
  TextLayoutState adopted = *(*previous_layout)->borrow();
  // The previous text holds no measurement, so there is nothing to take over.
  if (!adopted) return LayoutAdoption::None;
  // Where the last frame placed the text says nothing of this frame: it must be prepainted
  // again before it paints.
  adopted->prepainted = false;
  if (*paint == Paint::Different) {
    TextRun style_run;
    repaint_lines(adopted->lines, effective_runs(runs_, *style_, text_.view(), style_run));
  }
  *(*layout)->borrow_mut() = std::move(adopted);
  // Returns before the cells are joined, so the previous text keeps its own cell when it is to be
  // replaced.
  if (*paint == Paint::Different) return LayoutAdoption::ReplacePrevious;
  // The previous text measures on, into this element's cell.
  *previous_layout = *layout;
  return LayoutAdoption::KeepPrevious;
}

}  // namespace brix

/*
 * Shortens text to a limit by shaping candidates and measuring the result. truncate_to_fit keeps
 * the first pass if text_fits accepts it, and otherwise bisects on the number of characters kept,
 * building each candidate with truncate_to_char_count. Counts are in characters and become byte
 * offsets just before the text is cut.
 */
#include "framework/text_system/truncation.h"

#include "framework/geometry/floats.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/utf8.h"
#include "framework/text_system/window_text_system.h"

namespace brix {

namespace {

// Equal widths fit: five characters of 6 px fill a 30 px limit exactly.
bool within(Pixels width, Pixels limit) { return !total_order_less(limit.value, width.value); }

// The width of a paragraph's last visual line.
Pixels last_line_width(const WrappedLineLayout& layout) {
  const LineLayout& line = *layout.unwrapped_layout;
  if (layout.wrap_boundaries.empty()) return line.width;
  const WrapBoundary& last = layout.wrap_boundaries.back();
  // The boundary names the glyph that begins the last visual line. If the unwrapped line is 84 px
  // wide and that glyph sits at 60, the last line is 24 px.
  return line.width - line.runs[last.run_ix].glyphs[last.glyph_ix].position.x;
}

}  // namespace

bool text_fits(const SharedString& text, std::span<const TextRun> runs, const TruncationLimit& limit, Pixels font_size,
               WindowTextSystem& text_system) {
  // No wrap width is passed here, so each part between line feeds must fit as a single line.
  if (!limit.max_lines) {
    for (const WrappedLine& line : text_system.shape_text(text, font_size, runs, std::nullopt, std::nullopt)) {
      if (!within(line.layout->unwrapped_layout->width, limit.width)) return false;
    }
    return true;
  }
  WrappedLines lines = text_system.shape_text(text, font_size, runs, limit.width, limit.max_lines);
  size_t visual_lines = 0;
  for (const WrappedLine& line : lines) visual_lines += line.layout->wrap_boundaries.size() + 1;
  if (visual_lines > *limit.max_lines) return false;
  // The line count alone does not show text that overflows a clamped last line, so its width is
  // checked too. There is a last line even for empty text, because shape_text returns at least
  // one.
  return within(last_line_width(*lines.back().layout), limit.width);
}

TruncatedText truncate_to_char_count(const SharedString& full_text, std::span<const TextRun> runs, size_t n,
                                     std::string_view ellipsis, TruncateFrom mode) {
  std::string_view full = full_text.view();
  switch (mode) {
    case TruncateFrom::End:
      return cut_end(trim_end_white_space_and_punctuation(full.substr(0, offset_after_chars(full, n))), ellipsis, runs);
    case TruncateFrom::Start:
      return cut_start(n == 0 ? std::string_view() : full.substr(offset_of_last_chars(full, n)), ellipsis, runs);
    case TruncateFrom::Middle:
      break;
  }
  // The head gets two thirds, rounded up: n = 4 keeps 3 and 1, n = 2 keeps 2 and no tail.
  size_t head_chars = (2 * n + 2) / 3;
  size_t head_end = offset_after_chars(full, head_chars);
  // The maximum stops the tail from repeating the head when n exceeds the text: "abc" with n = 4
  // has a head of 3 and an empty tail.
  size_t tail_start = std::max(head_end, n == head_chars ? full.size() : offset_of_last_chars(full, n - head_chars));
  return cut_middle(full.substr(0, head_end), ellipsis, full.substr(tail_start), tail_start, runs);
}

TruncatedText truncate_to_fit(const SharedString& full_text, std::span<const TextRun> runs,
                              const TruncatedText& first_pass, std::string_view ellipsis, TruncateFrom mode,
                              const TruncationLimit& limit, Pixels font_size, WindowTextSystem& text_system) {
  std::span<const TextRun> first_runs = first_pass.runs ? std::span<const TextRun>(*first_pass.runs) : runs;
  if (text_fits(first_pass.text, first_runs, limit, font_size, text_system)) return first_pass;

  size_t too_many;
  if (first_pass.text == full_text) {
    too_many = char_count(full_text.view());
  } else {
    size_t kept = char_count(first_pass.text.view());
    size_t marks = char_count(ellipsis);
    // The ellipsis is not a kept character: "abcdefg…" has 8 characters, so 7 were kept, and 7 is
    // known to be too many.
    too_many = kept > marks ? kept - marks : 0;
  }
  // `too_many` is a count that did not fit; `fitting` is one that did, or 0. For ten 6 px
  // characters in 30 px, cut at the end, the search tries 5, 2, 3 and 4 and stops at 4.
  size_t fitting = 0;
  while (fitting + 1 < too_many) {
    size_t mid = (fitting + too_many) / 2;
    TruncatedText candidate = truncate_to_char_count(full_text, runs, mid, ellipsis, mode);
    if (text_fits(candidate.text, *candidate.runs, limit, font_size, text_system)) {
      fitting = mid;
    } else {
      too_many = mid;
    }
  }
  // A count of 0 is returned without being shaped, so the ellipsis alone may be wider than the
  // limit.
  return truncate_to_char_count(full_text, runs, fitting, ellipsis, mode);
}

}  // namespace brix

/*
 * Wraps and truncates text by summing the cached widths of single characters. Wrapping feeds
 * characters and inline elements, in byte order, through a state machine that remembers the last
 * usable break and the paragraph's indent. Truncation first searches for a cut offset, then joins
 * the kept text with the suffix and rebuilds the style runs so that their lengths match the new
 * text. Both draw on the same width caches, which a handle passes back to the text system when it
 * is destroyed.
 */
#include "framework/text_system/line_wrapper.h"

#include <algorithm>
#include <cmath>

#include "framework/geometry/floats.h"
#include "framework/text_system/line_breaks.h"
#include "framework/text_system/platform_text_system.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/unicode_chars.h"
#include "framework/text_system/utf8.h"

namespace brix {

namespace {

// Caps how many leading spaces of a paragraph are repeated as indent on its wrapped lines.
constexpr size_t kMaxIndent = 256;
// The share of the room a middle cut gives the head: the float nearest to 2/3.
constexpr float kMiddleHeadShare = 0.6666667f;

// The limit itself is still allowed: a line exactly as wide as its room does not wrap.
bool exceeds(float value, float limit) { return total_order_less(limit, value); }

// The state of wrapping one paragraph, one character at a time.
class WrapState {
 public:
  explicit WrapState(float space_width) : space_width_(space_width) {}

  size_t line_start() const { return line_start_; }
  float line_width() const { return line_width_; }

  // A line feed at `offset`: the next line begins after it, as a new paragraph.
  void line_feed(size_t offset) {
    // A line feed takes one byte. The indent and the break candidate are dropped too, so the new
    // paragraph measures its own and never wraps at an offset of the previous one.
    line_start_ = offset + 1;
    line_width_ = 0;
    seen_non_space_ = false;
    candidate_.reset();
    indent_.reset();
  }

  // One character; answers the boundary when the line wraps because of it.
  std::optional<Boundary> step(size_t offset, bool is_space, float width, bool is_break, float wrap_width) {
    // Recorded before this character's width is added, since the character would move to the next
    // line. Breaks within the leading spaces are ignored, so a line is not wrapped between its
    // indent and its first word.
    if (is_break && seen_non_space_) candidate_ = Candidate{offset, line_width_};
    if (!is_space && !seen_non_space_) {
      seen_non_space_ = true;
      first_non_space_ = offset;
    }
    line_width_ += width;
    // The character that starts a line never wraps it, so one wider than the whole room still gets
    // a line and the offsets keep advancing.
    if (!exceeds(line_width_, wrap_width) || line_start_ >= offset) return std::nullopt;
    // Taken once per paragraph, while `line_start_` still lies at or before the first non-space;
    // later lines reuse it. Measuring again after a wrap would subtract a larger offset from a
    // smaller one.
    if (!indent_ && seen_non_space_) indent_ = std::min(first_non_space_ - line_start_, kMaxIndent);
    // Wraps at the remembered break and keeps the width of what follows it. With characters 10
    // wide, room for 50 and a break at offset 3 (30 before it), the character at 5 brings the line
    // to 60: the next line starts at 3 and is already 30 wide.
    if (candidate_ && candidate_->offset > line_start_) {
      line_start_ = candidate_->offset;
      line_width_ -= candidate_->width_before;
      candidate_.reset();
    } else {
      // Without a usable break the word is split right before this character, which then is the
      // new line's whole width.
      line_start_ = offset;
      line_width_ = width;
    }
    // The indent takes up room on the new line, so it counts towards the next wrap.
    if (indent_) line_width_ += static_cast<float>(*indent_) * space_width_;
    return Boundary{line_start_, indent_.value_or(0)};
  }

 private:
  struct Candidate {
    size_t offset;
    float width_before;
  };

  float space_width_;
  size_t line_start_ = 0;
  float line_width_ = 0;
  bool seen_non_space_ = false;
  size_t first_non_space_ = 0;
  std::optional<Candidate> candidate_;
  std::optional<size_t> indent_;
};

// Answers, in increasing offsets, whether an offset is a break opportunity.
class BreakCursor {
 public:
  explicit BreakCursor(const std::vector<size_t>& breaks) : breaks_(breaks) {}
  // `next_` only moves forward, so a whole pass over the text is linear. The breaks must be
  // sorted, and asking for a smaller offset than before would miss breaks already passed.
  bool at(size_t offset) {
    while (next_ < breaks_.size() && breaks_[next_] < offset) ++next_;
    return next_ < breaks_.size() && breaks_[next_] == offset;
  }

 private:
  // Held by reference: the vector must outlive the cursor and not be refilled while it is in use.
  const std::vector<size_t>& breaks_;
  size_t next_ = 0;
};

// Empty text counts as white space, so a line feed at the very end of a text leaves nothing to
// show.
bool only_white_space(std::string_view text) {
  for (Utf8Walk walk(text); !walk.done();) {
    if (!is_white_space(walk.next())) return false;
  }
  return true;
}

}  // namespace

LineWrapper::LineWrapper(std::shared_ptr<PlatformTextSystem> platform, FontId font_id, Pixels font_size,
                         std::unique_ptr<WidthCaches> caches)
    : platform_(std::move(platform)), font_id_(font_id), font_size_(font_size), caches_(std::move(caches)) {}

LineWrapper::~LineWrapper() = default;
LineWrapper::LineWrapper(LineWrapper&&) noexcept = default;
LineWrapper& LineWrapper::operator=(LineWrapper&&) noexcept = default;

// Needs the caches, so it must not be called after `take_caches` or on a wrapper that was moved
// from.
Pixels LineWrapper::width_for_char(char32_t c) {
  if (c < 0x80) {
    // A separate flag marks measured entries, because 0 is also a valid width.
    if (!caches_->ascii_known[c]) {
      caches_->ascii[c] = char_width_uncached(c).value;
      caches_->ascii_known[c] = true;
    }
    return Pixels(caches_->ascii[c]);
  }
  if (!caches_->other.empty()) {
    auto found = caches_->other.find(c);
    if (found != caches_->other.end()) return Pixels(found->second);
  }
  float width = char_width_uncached(c).value;
  caches_->other.emplace(c, width);
  return Pixels(width);
}

Pixels LineWrapper::char_width_uncached(char32_t c) const {
  char bytes[4];
  size_t len = encode_utf8(c, bytes);
  // The run must span all bytes of the encoded character, of which there can be up to four.
  FontRun run{len, font_id_};
  return platform_->layout_line(std::string_view(bytes, len), font_size_, std::span(&run, 1)).width;
}

Pixels LineWrapper::text_width(std::string_view text) {
  float width = 0;
  for (Utf8Walk walk(text); !walk.done();) width += width_for_char(walk.next()).value;
  return Pixels(width);
}

std::vector<Boundary> LineWrapper::wrap_line(std::span<const LineFragment> fragments, Pixels wrap_width,
                                             std::optional<size_t> limit) {
  // The fragments are joined into one string so that breaks are found across their borders. Each
  // fragment adds as many bytes as it takes in the line, which keeps break offsets equal to the
  // offsets counted below.
  scratch_.clear();
  for (const LineFragment& fragment : fragments) {
    std::visit(
        [&](const auto& piece) {
          using Piece = std::decay_t<decltype(piece)>;
          if constexpr (std::is_same_v<Piece, line_fragment::Text>) {
            scratch_.append(piece.text);
          } else {
            // Break analysis sees an inline element as one word of its length.
            scratch_.append(piece.len_utf8, 'a');
          }
        },
        fragment);
  }
  find_line_break_opportunities(scratch_, break_scratch_);
  BreakCursor breaks(break_scratch_);
  WrapState state(width_for_char(' ').value);
  std::vector<Boundary> boundaries;
  // Checked before each fragment and each character, so wrapping stops as soon as the limit is
  // reached. Line feeds add no boundary and do not count towards it.
  auto full = [&] { return limit && boundaries.size() >= *limit; };
  size_t offset = 0;
  for (const LineFragment& fragment : fragments) {
    if (full()) break;
    if (const auto* element = std::get_if<line_fragment::Element>(&fragment)) {
      // An element is stepped as a single non-space character: it can move to the next line but is
      // never split.
      if (auto boundary = state.step(offset, false, element->width.value, breaks.at(offset), wrap_width.value)) {
        boundaries.push_back(*boundary);
      }
      offset += element->len_utf8;
      continue;
    }
    std::string_view text = std::get<line_fragment::Text>(fragment).text;
    for (Utf8Walk walk(text); !walk.done() && !full();) {
      // The walk counts from the start of its fragment, while boundaries and breaks count from the
      // start of the line.
      size_t at = offset + walk.offset();
      char32_t c = walk.next();
      if (c == '\n') {
        state.line_feed(at);
        continue;
      }
      float width = width_for_char(c).value;
      if (auto boundary = state.step(at, c == ' ', width, breaks.at(at), wrap_width.value)) {
        boundaries.push_back(*boundary);
      }
    }
    offset += text.size();
  }
  return boundaries;
}

// Adds up characters from the kept side and remembers the last one before which the suffix still
// fits with strictly less than the full width. With six characters of 10, a suffix of 10 and a
// width of 50, the offsets 0 to 3 are remembered (10 + 30 < 50) but not 4; the sixth character
// brings the sum to 60, so the cut is at 3.
TruncationIndex LineWrapper::truncation_ix(std::string_view text, Pixels width, std::string_view suffix,
                                           TruncateFrom mode) {
  float suffix_width = text_width(suffix).value;
  float text_so_far = 0;
  std::optional<size_t> cut;
  auto visit = [&](size_t start, char32_t c) {
    if (total_order_less(suffix_width + text_so_far, width.value)) cut = start;
    text_so_far += width_for_char(c).value;
    // The sum is rounded down first, so a text of 50.4 still fits a width of 50.
    return exceeds(std::floor(text_so_far), width.value);
  };
  if (mode == TruncateFrom::Start) {
    // `end` is exclusive and steps back one whole character at a time, so the sum holds the width
    // of the text behind the one visited.
    for (size_t end = text.size(); end > 0;) {
      size_t start = previous_char_start(text, end);
      if (visit(start, Utf8Walk(text, start).next())) return {true, cut};
      end = start;
    }
  } else {
    for (Utf8Walk walk(text); !walk.done();) {
      size_t start = walk.offset();
      if (visit(start, walk.next())) return {true, cut};
    }
  }
  return {false, std::nullopt};
}

TruncatedText LineWrapper::truncate_line(const SharedString& text, Pixels width, std::string_view suffix,
                                         std::span<const TextRun> runs, TruncateFrom mode) {
  if (mode == TruncateFrom::Middle) return truncate_middle(text, width, suffix, runs);
  TruncationIndex cut = truncation_ix(text, width, suffix, mode);
  if (!cut.needs_cut) return {text, std::nullopt};
  std::string_view full = text.view();
  // Without an index not even the first character's place left room for the suffix, so the suffix
  // is shown alone, whichever side was to be cut.
  if (!cut.index || mode == TruncateFrom::End) {
    // Trimming keeps the suffix from following a space or a punctuation mark.
    return cut_end(trim_end_white_space_and_punctuation(full.substr(0, cut.index.value_or(0))), suffix, runs);
  }
  // Searching from the end, the remembered character is itself removed, so the tail begins behind
  // it. In an end cut the head stops right before it, which needs no such step.
  size_t tail_start = *cut.index + Utf8Walk(full, *cut.index).peek_length();
  return cut_start(full.substr(tail_start), suffix, runs);
}

TruncatedText LineWrapper::truncate_middle(const SharedString& text, Pixels width, std::string_view suffix,
                                           std::span<const TextRun> runs) {
  std::string_view full = text.view();
  float total = text_width(full).value;
  if (!exceeds(total, width.value)) return {text, std::nullopt};
  float room = width.value - text_width(suffix).value;
  // When the suffix uses up the whole width, it is shown alone.
  if (!total_order_less(0, room)) return cut_end({}, suffix, runs);
  // A width of 100 with a suffix of 10 leaves 90, about 60 for the head and 30 for the tail. The
  // tail gets the remainder, so the two budgets together stay within the room.
  float head_budget = room * kMiddleHeadShare;
  float tail_budget = room - head_budget;

  size_t head_end = 0;
  float head_width = 0;
  for (Utf8Walk walk(full); !walk.done();) {
    float w = width_for_char(walk.next()).value;
    if (exceeds(head_width + w, head_budget)) break;
    head_width += w;
    // After `next` the walk stands behind the character, so `head_end` is an exclusive end on a
    // character boundary.
    head_end = walk.offset();
  }
  size_t tail_start = full.size();
  float tail_width = 0;
  while (tail_start > 0) {
    size_t start = previous_char_start(full, tail_start);
    float w = width_for_char(Utf8Walk(full, start).next()).value;
    if (exceeds(tail_width + w, tail_budget)) break;
    tail_width += w;
    tail_start = start;
  }
  // The suffix needs removed text between head and tail to stand for; if they meet, it is shown
  // alone.
  if (head_end >= tail_start) return cut_end({}, suffix, runs);
  return cut_middle(full.substr(0, head_end), suffix, full.substr(tail_start), tail_start, runs);
}

TruncatedText LineWrapper::truncate_lines(const SharedString& text, Pixels width, size_t max_lines,
                                          std::string_view suffix, std::span<const TextRun> runs, TruncateFrom mode) {
  // The lines are budgeted as one long line: three lines of 100 allow 300, and zero lines allow no
  // width at all.
  if (max_lines <= 1) return truncate_line(text, width * static_cast<float>(max_lines), suffix, runs, mode);
  switch (mode) {
    case TruncateFrom::Start:
      return truncate_line(text, width * static_cast<float>(max_lines), suffix, runs, mode);
    case TruncateFrom::Middle:
      return truncate_line(text, width, suffix, runs, mode);
    case TruncateFrom::End:
      break;
  }
  return truncate_end_of_lines(text, width, max_lines, suffix, runs);
}

// Works in two passes: the first wraps the lines before the last allowed one to find where that
// one starts, the second measures the last line and finds its cut. It expects `max_lines` to be at
// least 2; smaller counts are handled by the caller.
TruncatedText LineWrapper::truncate_end_of_lines(const SharedString& text, Pixels width, size_t max_lines,
                                                 std::string_view suffix, std::span<const TextRun> runs) {
  std::string_view full = text.view();
  float suffix_width = text_width(suffix).value;
  float space_width = width_for_char(' ').value;
  find_line_break_opportunities(full, break_scratch_);
  BreakCursor breaks(break_scratch_);
  WrapState state(space_width);
  size_t line = 0;
  size_t last_line_start = 0;
  float last_line_width = 0;
  for (Utf8Walk walk(full); !walk.done() && line + 1 < max_lines;) {
    size_t at = walk.offset();
    char32_t c = walk.next();
    if (c == '\n') {
      state.line_feed(at);
      ++line;
      last_line_start = at + 1;
      last_line_width = 0;
      continue;
    }
    float w = width_for_char(c).value;
    if (auto boundary = state.step(at, c == ' ', w, breaks.at(at), width.value)) {
      ++line;
      // The last line is walked again from its start, with the indent it begins with.
      last_line_start = boundary->ix;
      last_line_width = static_cast<float>(boundary->next_indent) * space_width;
    }
  }
  // The text ended before the last allowed line began, so nothing has to go.
  if (line + 1 < max_lines) return {text, std::nullopt};

  // The last allowed line does not wrap: it is cut where the suffix still fits.
  size_t cut = last_line_start;
  float line_width = last_line_width;
  bool overflows = false;
  for (Utf8Walk walk(full, last_line_start); !walk.done() && !overflows;) {
    char32_t c = walk.next();
    if (c == '\n') {
      // A line feed on the last line would start one line too many, but that only matters if
      // something visible follows it.
      overflows = !only_white_space(full.substr(walk.offset()));
      continue;
    }
    line_width += width_for_char(c).value;
    overflows = exceeds(line_width, width.value);
    // The cut trails the line: it moves on only while the suffix would fit too. With a width of 50
    // and characters and suffix of 10, it stops after the fourth character; the fifth still fits
    // without the suffix, and the sixth makes the line overflow.
    if (!overflows && !exceeds(suffix_width + line_width, width.value)) cut = walk.offset();
  }
  if (!overflows) return {text, std::nullopt};
  return cut_end(trim_end_white_space_and_punctuation(full.substr(0, cut)), suffix, runs);
}

namespace {

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

}  // namespace

// Uses up the head's length run by run; the first run that reaches past the head keeps its share
// and takes the suffix, and later runs are dropped. With runs of 5 and 5, a head of 7 and a suffix
// of 3, the second run becomes 2 + 3, and the total of 10 matches the new text. A head ending
// exactly at a run's end gives the suffix to the next run.
TruncatedText cut_end(std::string_view head, std::string_view suffix, std::span<const TextRun> runs) {
  std::vector<TextRun> cut;
  size_t h = head.size();
  for (const TextRun& run : runs) {
    if (h >= run.len) {
      h -= run.len;
      cut.push_back(run);
      continue;
    }
    cut.push_back(run);
    cut.back().len = h + suffix.size();
    h = 0;
    return {SharedString(joined({head, suffix})), std::move(cut)};
  }
  // The head took every run: the suffix joins the last.
  if (!cut.empty()) cut.back().len += h + suffix.size();
  return {SharedString(joined({head, suffix})), std::move(cut)};
}

// Mirrors `cut_end` from the back. With runs of 5 and 5, a tail of 7 and a suffix of 3, the last
// run stays whole and the first becomes 2 + 3.
TruncatedText cut_start(std::string_view tail, std::string_view suffix, std::span<const TextRun> runs) {
  std::vector<TextRun> cut;
  size_t t = tail.size();
  size_t first = runs.size();
  while (first > 0) {
    const TextRun& run = runs[first - 1];
    --first;
    if (t >= run.len) {
      t -= run.len;
      continue;
    }
    cut.push_back(run);
    cut.back().len = t + suffix.size();
    t = 0;
    // `first` was already stepped down to the shortened run, so the untouched runs begin one after
    // it.
    cut.insert(cut.end(), runs.begin() + static_cast<ptrdiff_t>(first) + 1, runs.end());
    return {SharedString(joined({suffix, tail})), std::move(cut)};
  }
  // The tail took every run, so all are kept and the suffix joins the first.
  cut.assign(runs.begin(), runs.end());
  if (!cut.empty()) cut.front().len += t + suffix.size();
  return {SharedString(joined({suffix, tail})), std::move(cut)};
}

// Goes over the runs twice, once for head and suffix and once for the tail, so a run that spans
// the removed part appears in both. A single run of 10 with a head of 4, a suffix of 3 and a tail
// from 8 becomes runs of 7 and 2, matching the 9 bytes shown.
TruncatedText cut_middle(std::string_view head, std::string_view suffix, std::string_view tail, size_t tail_start,
                         std::span<const TextRun> runs) {
  std::vector<TextRun> cut;
  size_t start = 0;
  bool suffix_placed = false;
  for (const TextRun& run : runs) {
    size_t end = start + run.len;
    if (end <= head.size()) {
      cut.push_back(run);
    } else {
      cut.push_back(run);
      // Earlier runs all ended within the head, so `start` is at most its size and the subtraction
      // cannot wrap around.
      cut.back().len = head.size() - start + suffix.size();
      suffix_placed = true;
      break;
    }
    start = end;
  }
  if (!suffix_placed) {
    // The runs ended no later than the head, so the last one is stretched over the suffix.
    if (!cut.empty()) {
      cut.back().len += suffix.size();
    } else if (!runs.empty()) {
      cut.push_back(runs.front());
      cut.back().len = suffix.size();
    }
  }
  start = 0;
  for (const TextRun& run : runs) {
    size_t end = start + run.len;
    // Runs that end at or before the tail's start have no bytes in it; the one that crosses the
    // start keeps only its part behind it.
    if (end > tail_start) {
      cut.push_back(run);
      if (start < tail_start) cut.back().len = end - tail_start;
    }
    start = end;
  }
  return {SharedString(joined({head, suffix, tail})), std::move(cut)};
}

LineWrapperHandle::LineWrapperHandle(std::shared_ptr<TextSystem> text_system, LineWrapper wrapper)
    : text_system_(std::move(text_system)), wrapper_(std::move(wrapper)) {}

LineWrapperHandle::~LineWrapperHandle() {
  if (!text_system_) return;  // moved from
  std::unique_ptr<LineWrapper::WidthCaches> caches = wrapper_.take_caches();
  // The caches are handed back under their font and size, because the widths hold only for that
  // pair.
  if (caches) text_system_->return_wrapper_caches(wrapper_.font_id(), wrapper_.font_size(), std::move(caches));
}

}  // namespace brix

/*
 * Edits one line of UTF-8 text with a selection, a composing range and an undo history, all
 * counted in bytes. Incoming text passes through `clean_line_text`, and positions are clamped to
 * the start of a code point, so edits do not split one. Insertions and deletions end in `replace`,
 * which has `remember` save a snapshot before the value changes. Moving the caret or selecting
 * resets `last_edit_`, which ends the run of typing or deleting that one undo takes back.
 * Composing writes to the value directly, with one snapshot when it begins.
 */
#include "kit/input/text_edit.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace brix_kit {

namespace {

// The longest undo history kept; older edits are forgotten first.
constexpr size_t kHistoryLimit = 100;

// Bytes after the first in a UTF-8 sequence have the top bits 10, so skipping them leads to the
// start of a code point.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at the front of `text`, 0 when it is not one.
size_t valid_sequence_length(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so `text` must not be empty.
  unsigned char lead = byte(0);
  // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong forms, and
  // leads above 0xF4 would pass U+10FFFF.
  size_t length = lead < 0x80                    ? 1
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(i))) return 0;
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  if (lead == 0xE0 && byte(1) < 0xA0) return 0;
  // ED A0 80 would decode to U+D800, the first surrogate.
  if (lead == 0xED && byte(1) >= 0xA0) return 0;
  if (lead == 0xF0 && byte(1) < 0x90) return 0;
  if (lead == 0xF4 && byte(1) >= 0x90) return 0;
  return length;
}

// Expects a sequence already found valid. E2 80 A8 gives 0x2000 | 0 | 0x28, which is U+2028.
uint32_t decode(std::string_view sequence) {
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(sequence[i])); };
  switch (sequence.size()) {
    case 1:
      return byte(0);
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

enum class CharClass { space, word, mark };

// `index` must be below the size. Bytes from 0x80 up count as word, so accented letters do not
// break a word, while "a.b" is three runs.
CharClass class_of(std::string_view value, size_t index) {
  unsigned char c = static_cast<unsigned char>(value[index]);
  if (c == ' ') return CharClass::space;
  if (c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
    return CharClass::word;
  }
  return CharClass::mark;
}

}  // namespace

std::string clean_line_text(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t length = valid_sequence_length(text.substr(i));
    if (length == 0) {
      // This is U+FFFD. It takes three bytes and may stand for a single one, so the result can
      // outgrow the space reserved above.
      clean += "\xEF\xBF\xBD";
      ++i;
      // The rest of a broken sequence stands for the one replacement.
      while (i < text.size() && is_continuation(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
    std::string_view sequence = text.substr(i, length);
    uint32_t code = decode(sequence);
    i += length;
    if (code == '\t' || code == '\n' || code == '\r' || code == 0x2028 || code == 0x2029) {
      // A pasted pair of CR LF is one break.
      if (code == '\r' && i < text.size() && text[i] == '\n') ++i;
      // A space keeps the words on both sides of a break or tab apart.
      clean += ' ';
    } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
      // Other control characters vanish without a space.
      continue;
    } else {
      clean += sequence;
    }
  }
  return clean;
}

void TextEdit::set_value(std::string_view text) {
  value_ = clean_line_text(text);
  anchor_ = head_ = value_.size();
  marked_.reset();
  // The old snapshots go too, so undo cannot bring back a value from before this one.
  history_.clear();
  last_edit_ = EditKind::other;
}

TextEdit::Range TextEdit::selection() const { return {std::min(anchor_, head_), std::max(anchor_, head_)}; }

// The view points into `value_` and holds only until the next edit; copy it to keep it.
std::string_view TextEdit::selected_text() const {
  Range range = selection();
  return std::string_view(value_).substr(range.start, range.end - range.start);
}

// Moves an offset inside a code point back to its start: in a value of one two-byte letter, 1
// becomes 0. The value's size is a valid offset and stays.
size_t TextEdit::clamp(size_t index) const {
  index = std::min(index, value_.size());
  while (index > 0 && index < value_.size() && is_continuation(static_cast<unsigned char>(value_[index]))) --index;
  return index;
}

void TextEdit::select(size_t anchor, size_t head) {
  anchor_ = clamp(anchor);
  head_ = clamp(head);
  last_edit_ = EditKind::other;
}

void TextEdit::select_word_at(size_t index) {
  index = clamp(index);
  // An empty value has no character for `class_of` to read below.
  if (value_.empty()) return select(0, 0);
  // No character stands at the end, so the one before it decides, and a double click past the text
  // selects the last run.
  if (index == value_.size()) index = previous_boundary(index);
  CharClass kind = class_of(value_, index);
  size_t start = index;
  while (start > 0) {
    size_t before = previous_boundary(start);
    if (class_of(value_, before) != kind) break;
    start = before;
  }
  size_t end = index;
  while (end < value_.size() && class_of(value_, end) == kind) end = next_boundary(end);
  // A run of spaces is selected like a word: index 3 in "foo  bar" gives 3..5.
  select(start, end);
}

size_t TextEdit::previous_boundary(size_t index) const {
  if (index == 0) return 0;
  --index;
  while (index > 0 && is_continuation(static_cast<unsigned char>(value_[index]))) --index;
  return index;
}

size_t TextEdit::next_boundary(size_t index) const {
  if (index >= value_.size()) return value_.size();
  ++index;
  while (index < value_.size() && is_continuation(static_cast<unsigned char>(value_[index]))) ++index;
  return index;
}

// Skips spaces, then one run of a single class. In "ab cd  " it goes from 7 over the spaces to 5,
// then to 3.
size_t TextEdit::previous_word(size_t index) const {
  while (index > 0 && class_of(value_, previous_boundary(index)) == CharClass::space) index = previous_boundary(index);
  if (index == 0) return 0;
  CharClass kind = class_of(value_, previous_boundary(index));
  while (index > 0 && class_of(value_, previous_boundary(index)) == kind) index = previous_boundary(index);
  return index;
}

// Stops at the end of a run, not at the start of the next: in "ab cd" it goes from 0 to 2, and
// from 2 to 5.
size_t TextEdit::next_word(size_t index) const {
  while (index < value_.size() && class_of(value_, index) == CharClass::space) index = next_boundary(index);
  if (index == value_.size()) return index;
  CharClass kind = class_of(value_, index);
  while (index < value_.size() && class_of(value_, index) == kind) index = next_boundary(index);
  return index;
}

void TextEdit::move_to(size_t index, bool extend) {
  head_ = clamp(index);
  if (!extend) anchor_ = head_;
  last_edit_ = EditKind::other;
}

void TextEdit::move_left(bool extend, bool by_word) {
  Range range = selection();
  // A plain Left only collapses the selection: 2..5 leaves the caret at 2. With Shift or Ctrl the
  // move starts from the head instead.
  if (!extend && !range.empty() && !by_word) return move_to(range.start, false);
  move_to(by_word ? previous_word(head_) : previous_boundary(head_), extend);
}

void TextEdit::move_right(bool extend, bool by_word) {
  Range range = selection();
  if (!extend && !range.empty() && !by_word) return move_to(range.end, false);
  move_to(by_word ? next_word(head_) : next_boundary(head_), extend);
}

// Must run before the value changes, since it saves the state undo returns to. Within a run it
// adds nothing, as the snapshot from the run's start is the one wanted.
void TextEdit::remember(EditKind kind) {
  // A run of typing, or of deleting, is taken back at once.
  if (kind != EditKind::other && kind == last_edit_ && !history_.empty()) return;
  if (history_.size() == kHistoryLimit) history_.erase(history_.begin());
  history_.push_back({value_, anchor_, head_});
  last_edit_ = kind;
}

// Expects text already cleaned, and returns whether the value changed.
bool TextEdit::replace(Range range, std::string_view clean, EditKind kind) {
  range = {clamp(range.start), clamp(range.end)};
  if (range.end < range.start) std::swap(range.start, range.end);
  if (range.empty() && clean.empty()) return false;
  // Putting the same text over itself, such as "a" over a selected "a", moves the caret but takes
  // no undo step.
  if (value_.compare(range.start, range.end - range.start, clean) == 0) {
    anchor_ = head_ = range.start + clean.size();
    return false;
  }
  remember(kind);
  value_.replace(range.start, range.end - range.start, clean);
  anchor_ = head_ = range.start + clean.size();
  return true;
}

bool TextEdit::insert(std::string_view text, std::optional<Range> range) {
  std::string clean = clean_line_text(text);
  // A given range comes first, then the composing text, so that a commit replaces it, and then the
  // selection.
  Range target = range ? *range : marked_ ? *marked_ : selection();
  marked_.reset();
  bool word_break = clean.find(' ') != std::string::npos;
  // Up to four bytes, enough for any one code point, count as typing, and a space breaks the run.
  // After typing "ab cd" letter by letter, undo gives "ab ", then "ab", then the text before.
  bool changed = replace(target, clean, clean.size() <= 4 && !word_break ? EditKind::typing : EditKind::other);
  // Ends the run even when `replace` returned without calling `remember`.
  if (word_break) last_edit_ = EditKind::other;
  return changed;
}

bool TextEdit::backspace() {
  Range range = selection();
  // At the start of the value the range stays empty, and `replace` returns false.
  if (range.empty()) range.start = previous_boundary(range.start);
  return replace(range, {}, EditKind::deleting);
}

bool TextEdit::delete_forward() {
  Range range = selection();
  if (range.empty()) range.end = next_boundary(range.end);
  return replace(range, {}, EditKind::deleting);
}

void TextEdit::set_marked(std::string_view text, std::optional<Range> range, std::optional<Range> selected_in_text) {
  std::string clean = clean_line_text(text);
  Range target = range ? *range : marked_ ? *marked_ : selection();
  target = {clamp(target.start), clamp(target.end)};
  if (target.end < target.start) std::swap(target.start, target.end);
  // Only the first call of a composition saves a snapshot, so one undo takes back all of it.
  // `marked_` must be tested before it is set below.
  if (!marked_) remember(EditKind::other);
  value_.replace(target.start, target.end - target.start, clean);
  if (clean.empty()) {
    marked_.reset();
  } else {
    marked_ = Range{target.start, target.start + clean.size()};
  }
  size_t caret = target.start + clean.size();
  // These offsets count from the start of the new text: 1..2 in text placed at 5 becomes 6..7. A
  // range reaching past the cleaned text is ignored, and the caret goes to its end.
  if (selected_in_text && selected_in_text->end <= clean.size()) {
    anchor_ = clamp(target.start + selected_in_text->start);
    head_ = clamp(target.start + selected_in_text->end);
  } else {
    anchor_ = head_ = caret;
  }
  last_edit_ = EditKind::other;
}

// Takes the composing text out of the value and leaves the caret where it began.
void TextEdit::cancel_marked() {
  if (!marked_) return;
  Range range = *marked_;
  marked_.reset();
  value_.erase(range.start, range.end - range.start);
  anchor_ = head_ = range.start;
}

bool TextEdit::undo() {
  // The composing range belongs to the value about to be replaced, so it cannot outlive it.
  marked_.reset();
  if (history_.empty()) return false;
  Snapshot last = std::move(history_.back());
  history_.pop_back();
  value_ = std::move(last.value);
  anchor_ = clamp(last.anchor);
  head_ = clamp(last.head);
  // Without this, typing after an undo could join a run whose snapshot was just removed and save
  // none of its own.
  last_edit_ = EditKind::other;
  return true;
}

}  // namespace brix_kit

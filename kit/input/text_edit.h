#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brix_kit {

// A single-line value being edited: the text, the caret and selection, the text an input
// method is composing, and the undo history. Every byte offset it hands out or keeps lies on
// a character boundary inside the value, and the value is always valid UTF-8 without control
// characters, whatever was typed, pasted or composed.
class TextEdit {
 public:
  struct Range {
    size_t start = 0;
    size_t end = 0;
    bool empty() const { return start == end; }
    friend bool operator==(const Range&, const Range&) = default;
  };

  const std::string& value() const { return value_; }
  // Replaces the whole value, caret at its end; the history starts again.
  void set_value(std::string_view text);

  // The selection in text order; the caret is its head, where extending moves from.
  Range selection() const;
  size_t caret() const { return head_; }
  size_t anchor() const { return anchor_; }
  bool reversed() const { return head_ < anchor_; }
  std::string_view selected_text() const;
  void select(size_t anchor, size_t head);
  void select_all() { select(0, value_.size()); }
  // The word (or the run of spaces or of other marks) around the byte.
  void select_word_at(size_t index);

  // Replaces the selection (or `range`) with the text, caret after it, and returns whether the
  // value changed.
  bool insert(std::string_view text, std::optional<Range> range = std::nullopt);
  bool backspace();
  bool delete_forward();
  // Moves the caret a character or a word; `extend` keeps the anchor. Without it, a selection
  // collapses to the side the caret moves to.
  void move_left(bool extend, bool by_word);
  void move_right(bool extend, bool by_word);
  void move_home(bool extend) { move_to(0, extend); }
  void move_end(bool extend) { move_to(value_.size(), extend); }

  // The input method's composition: shown in the value, replaced by the next composition or
  // by its committed text, dropped when cancelled.
  std::optional<Range> marked() const { return marked_; }
  void set_marked(std::string_view text, std::optional<Range> range, std::optional<Range> selected_in_text);
  void unmark() { marked_.reset(); }
  // Drops the composition's text from the value, as when it is cancelled.
  void cancel_marked();

  // Takes back the last edit; typing in a run counts as one. False when nothing is left.
  bool undo();

  // The offset snapped to the nearest character boundary at or before it, inside the value.
  size_t clamp(size_t index) const;

 private:
  struct Snapshot {
    std::string value;
    size_t anchor = 0;
    size_t head = 0;
  };
  enum class EditKind { typing, deleting, other };

  void move_to(size_t index, bool extend);
  size_t previous_boundary(size_t index) const;
  size_t next_boundary(size_t index) const;
  size_t previous_word(size_t index) const;
  size_t next_word(size_t index) const;
  void remember(EditKind kind);
  bool replace(Range range, std::string_view clean, EditKind kind);

  std::string value_;
  size_t anchor_ = 0;
  size_t head_ = 0;
  std::optional<Range> marked_;
  std::vector<Snapshot> history_;
  EditKind last_edit_ = EditKind::other;
};

// The text as one line of valid UTF-8: invalid sequences become U+FFFD, line breaks and tabs
// become spaces, other control characters go.
std::string clean_line_text(std::string_view text);

}  // namespace brix_kit

/*
 * Turns key presses, mouse positions and input method calls into operations on an input's
 * `TextEdit`. Insertions, deletions and undo report through `edited`, which restarts the caret and
 * emits Change only if the value changed; moving the caret calls `restart_blink` alone. Mouse
 * offsets and text bounds are worked out from the shared `InputGeometry`, so they need a line laid
 * out by an earlier frame. `press_input` has to come before `drag_input`, because it stores the
 * unit and the origin that the drag extends from.
 */
#include "kit/input/input_editing.h"

#include <algorithm>
#include <string>
#include <utility>

#include "framework/app/app.h"
#include "framework/platform/platform.h"
#include "framework/window/window.h"

namespace brix_kit {

namespace {

using Range = TextEdit::Range;

std::optional<Range> edit_range(std::optional<brix::TextRange> range) {
  if (!range) return std::nullopt;
  return Range{range->start, range->end};
}

// Takes the first text entry and passes over entries of other kinds. Without any text the result
// is nullopt, and the paste inserts nothing.
std::optional<std::string> clipboard_text(brix::App& app) {
  std::optional<brix::ClipboardContent> content = app.platform().read_from_clipboard();
  if (!content) return std::nullopt;
  for (const brix::ClipboardEntry& entry : content->entries) {
    if (const auto* text = std::get_if<brix::ClipboardString>(&entry)) return text->text;
  }
  return std::nullopt;
}

void copy_selection(const TextEdit& edit, brix::App& app) {
  // Without this, copying with nothing selected would overwrite the clipboard with empty text.
  if (edit.selection().empty()) return;
  app.platform().write_to_clipboard(
      brix::ClipboardContent{{brix::ClipboardString{std::string(edit.selected_text()), std::nullopt}}});
}

// Keys with the secondary modifier (Ctrl on this platform) alone.
bool apply_command_key(const std::string& key, InputState& input, brix::Context<InputState>& cx) {
  TextEdit& edit = input.edit_mut();
  if (key == "a") {
    edit.select_all();
    input.restart_blink(cx);
  } else if (key == "c") {
    copy_selection(edit, cx.app());
  } else if (key == "x") {
    copy_selection(edit, cx.app());
    // Cutting is copying, then inserting nothing over the selection. With no selection the insert
    // is skipped and `edited` gets false, so no Change goes out.
    input.edited(!edit.selection().empty() && edit.insert({}), cx);
  } else if (key == "v") {
    std::optional<std::string> text = clipboard_text(cx.app());
    if (text) input.edited(edit.insert(*text), cx);
  } else if (key == "z") {
    input.edited(edit.undo(), cx);
  } else {
    // False sends the key back to `apply_input_key`, which still has to try it as a movement or
    // deletion, as with Ctrl+Left.
    return false;
  }
  return true;
}

}  // namespace

// Takes the first glyph at or past `index`, which relies on glyph indices rising along the line.
// With glyphs at bytes 0, 1 and 4, index 2 gives the x of the glyph at 4, and index 5 gives the
// line's full width.
brix::Pixels x_for_index(const brix::LineLayout& layout, size_t index) {
  for (const brix::ShapedRun& run : layout.runs) {
    for (const brix::ShapedGlyph& glyph : run.glyphs) {
      if (glyph.index >= index) return glyph.position.x;
    }
  }
  return layout.width;
}

size_t index_at_window_x(const InputGeometry& geometry, brix::Pixels x) {
  if (!geometry.layout) return 0;
  // Takes the line's place and scroll out of the point: x 130 on a line starting at 100 and
  // scrolled by 20 is 50 within the layout.
  brix::Pixels local = x - geometry.line_bounds().origin.x + geometry.scroll_x;
  return geometry.layout->closest_index_for_x(local);
}

bool apply_input_key(const brix::Keystroke& keystroke, InputState& input, brix::Context<InputState>& cx) {
  const brix::Modifiers& held = keystroke.modifiers;
  const std::string& key = keystroke.key;
  TextEdit& edit = input.edit_mut();
  // False leaves combinations with these modifiers to other key listeners.
  if (held.alt || held.platform || held.function) return false;
  if (key == "enter") {
    cx.emit(InputEvent(input_event::PressEnter{held.control}));
    return true;
  }
  // While an input method composes, its keys are its own.
  if (edit.marked()) return false;
  if (held.control && !held.shift && apply_command_key(key, input, cx)) return true;
  bool by_word = held.control;
  bool extend = held.shift;
  if (key == "left") {
    edit.move_left(extend, by_word);
  } else if (key == "right") {
    edit.move_right(extend, by_word);
  } else if (key == "home") {
    edit.move_home(extend);
  } else if (key == "end") {
    edit.move_end(extend);
  } else if (key == "backspace" && !extend) {
    // Ctrl+Backspace first selects back to the start of the word, and `backspace` then deletes
    // that selection. A selection already there is deleted as it stands. The move also resets the
    // edit kind, so the deletion gets an undo step of its own.
    if (by_word && edit.selection().empty()) edit.move_left(true, true);
    input.edited(edit.backspace(), cx);
    // Returns here because `edited` has already restarted the blink.
    return true;
  } else if (key == "delete" && !extend) {
    if (by_word && edit.selection().empty()) edit.move_right(true, true);
    input.edited(edit.delete_forward(), cx);
    return true;
  } else if ((key == "up" || key == "down") && input.number_mode() && !held.any()) {
    // Only the event goes out; the value stays as it is. With a modifier held, Up and Down are not
    // taken.
    cx.emit(InputEvent(input_event::Step{key == "up" ? StepDirection::increase : StepDirection::decrease}));
    return true;
  } else {
    return false;
  }
  input.restart_blink(cx);
  return true;
}

void press_input(InputState& input, brix::Pixels x, uint64_t click_count, bool extend, brix::Context<InputState>& cx) {
  TextEdit& edit = input.edit_mut();
  size_t index = index_at_window_x(*input.geometry(), x);
  // Clicks past the third start again at the caret.
  uint64_t unit = (click_count - 1) % 3 + 1;
  // A fourth click counts as (4 - 1) % 3 + 1 = 1, a plain caret press again. Shift matters for
  // this unit alone.
  if (unit == 1 && extend) {
    edit.select(edit.anchor(), index);
  } else if (unit == 1) {
    edit.select(index, index);
  } else if (unit == 2) {
    edit.select_word_at(index);
  } else {
    edit.select_all();
  }
  input.drag_clicks = unit;
  // Read after the selection is made, so that on a double click it spans the whole word, which the
  // drag must keep selected.
  input.drag_origin = edit.selection();
  input.restart_blink(cx);
}

void drag_input(InputState& input, brix::Pixels x, brix::Context<InputState>& cx) {
  // Empty when no press has started a drag, or when losing the focus ended it.
  if (!input.drag_clicks) return;
  TextEdit& edit = input.edit_mut();
  size_t index = index_at_window_x(*input.geometry(), x);
  Range origin = input.drag_origin;
  if (*input.drag_clicks == 1) {
    edit.select(origin.start, index);
  } else if (*input.drag_clicks == 2) {
    edit.select_word_at(index);
    Range word = edit.selection();
    if (word.start < origin.start) {
      // Dragging left anchors at the far end of the first word, so that word stays selected. From
      // a word at 6..11 to one at 0..5, the anchor is 11 and the head 0; dragging right anchors at
      // 6 instead.
      edit.select(origin.end, word.start);
    } else {
      edit.select(origin.start, std::max(word.end, origin.end));
    }
  } else {
    // After a triple click the whole value is selected, so there is nothing to extend.
    return;
  }
  input.restart_blink(cx);
}

std::optional<brix::TextSelection> InputTextHandler::selected_text_range(bool, brix::Window&, brix::App& app) {
  std::optional<brix::Entity<InputState>> state = state_.upgrade();
  if (!state) return std::nullopt;
  const TextEdit& edit = app.read_entity(*state).edit();
  Range range = edit.selection();
  // `selection()` puts its ends in order, so `reversed()` goes along to carry the direction.
  return brix::TextSelection{{range.start, range.end}, edit.reversed()};
}

std::optional<brix::TextRange> InputTextHandler::marked_text_range(brix::Window&, brix::App& app) {
  std::optional<brix::Entity<InputState>> state = state_.upgrade();
  if (!state) return std::nullopt;
  std::optional<Range> marked = app.read_entity(*state).edit().marked();
  if (!marked) return std::nullopt;
  return brix::TextRange{marked->start, marked->end};
}

void InputTextHandler::replace_text_in_range(std::optional<brix::TextRange> range, std::string_view text, brix::Window&,
                                             brix::App& app) {
  std::optional<brix::Entity<InputState>> state = state_.upgrade();
  if (!state) return;
  app.update_entity(*state, [&](InputState& input, brix::Context<InputState>& cx) {
    // Without a range, `insert` falls back to the composing text and then to the selection.
    input.edited(input.edit_mut().insert(text, edit_range(range)), cx);
  });
}

void InputTextHandler::replace_and_mark_text_in_range(std::optional<brix::TextRange> range, std::string_view text,
                                                      std::optional<brix::TextRange> new_selected, brix::Window&,
                                                      brix::App& app) {
  std::optional<brix::Entity<InputState>> state = state_.upgrade();
  if (!state) return;
  app.update_entity(*state, [&](InputState& input, brix::Context<InputState>& cx) {
    // The composing text goes into the value at once, but `edited` is not called, so no Change is
    // emitted for it.
    input.edit_mut().set_marked(text, edit_range(range), edit_range(new_selected));
    input.restart_blink(cx);
  });
}

std::optional<brix::Bounds<brix::Pixels>> InputTextHandler::bounds_for_range(brix::TextRange range, brix::Window&,
                                                                             brix::App& app) {
  std::optional<brix::Entity<InputState>> state = state_.upgrade();
  if (!state) return std::nullopt;
  const InputState& input = app.read_entity(*state);
  const InputGeometry& geometry = *input.geometry();
  if (!geometry.layout) return std::nullopt;
  size_t start = input.edit().clamp(range.start);
  // A range whose end lies before its start shrinks to an empty one, which keeps the width from
  // going negative. An empty range gives a rectangle of zero width at the caret's place.
  size_t end = input.edit().clamp(std::max(range.start, range.end));
  const brix::Bounds<brix::Pixels> line = geometry.line_bounds();
  // The reverse of `index_at_window_x`: 50 within the layout, on a line at 100 scrolled by 20, is
  // 130 in the window.
  brix::Pixels left = line.origin.x - geometry.scroll_x + x_for_index(*geometry.layout, start);
  brix::Pixels right = line.origin.x - geometry.scroll_x + x_for_index(*geometry.layout, end);
  return brix::Bounds<brix::Pixels>{{left, line.origin.y}, {right - left, line.size.height}};
}

bool InputTextHandler::accepts_text_input(brix::Window&, brix::App&) { return state_.upgrade().has_value(); }

}  // namespace brix_kit

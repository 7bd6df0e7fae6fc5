/*
 * Exercises TextInput from end to end in a test window: keys, mouse events, clipboard content and
 * input method calls go in, and the tests check the state's value, selection and geometry and the
 * events it emitted. InputFixture owns the window, the state entity, a second focus target and the
 * event log. A test focuses the input first, since the native input handler is there only while
 * the input has the focus, and then acts on it. Mouse positions come from the geometry recorded by
 * drawing, so a draw must come before they are computed.
 */
#include "kit/input/text_input.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/context.h"
#include "framework/window/window.h"
#include "kit/testing/control_window.h"

namespace brix_kit {
namespace {

using testing::ControlWindow;

// An input (a number input when asked) in a window with a button-like box beside it that
// takes the focus away, and the events the input emitted.
struct InputFixture {
  // The render callback captures `this` and reads `state` and `disabled` at each draw, so a test
  // can change them and draw again.
  explicit InputFixture(bool number = false)
      : window([this, number](brix::Window& window, brix::App& app) -> brix::AnyElement {
          brix::Div row = brix::div();
          // The window exists before the state, which needs it for its construction, so a draw in
          // between gets an empty row.
          if (!state) return brix::AnyElement(std::move(row));
          brix::AnyElement input = number ? number_input("amount", *state).render(window, app)
                                          : TextInput("name", *state).disabled(disabled).render(window, app);
          brix::Div other = brix::div().id("other").track_focus(*other_focus);
          other.style().size.width = brix::Length::pixels(40);
          other.style().size.height = brix::Length::pixels(20);
          return brix::AnyElement(std::move(row).child(std::move(input)).child(brix::AnyElement(std::move(other))));
        }) {
    window.in_window([&](brix::Window& w, brix::App& app) {
      // The order matters: the render callback uses `other_focus` as soon as `state` is set, and
      // the subscription needs the entity. Number mode is set before subscribing, so the log
      // starts after that setup.
      other_focus.emplace(w.focus_map());
      state = app.new_entity<InputState>([&](brix::Context<InputState>& cx) { return InputState(w, cx); });
      app.update_entity(*state,
                        [&](InputState& input, brix::Context<InputState>& cx) { input.set_number_mode(number, cx); });
      subscription = app.subscribe<InputEvent>(
          *state, [this](brix::Entity<InputState>, const InputEvent& event, brix::App&) { events.push_back(event); });
    });
    window.draw();
  }

  // The App goes with the window: nothing of it may outlive it.
  ~InputFixture() {
    subscription = brix::Subscription();
    state.reset();
    other_focus.reset();
  }

  const InputState& input() {
    brix::AppMut app = window.test.borrow();
    return app->read_entity(*state);
  }
  std::string value() { return input().value(); }
  TextEdit::Range selection() { return input().edit().selection(); }
  // The line's left edge and the x of the point past the value.
  float line_left() { return input().geometry()->line_bounds().origin.x.value; }
  float line_right() {
    // One pixel inside the right edge of the line, so a press there still hits the input. It lies
    // past the text only as long as the value is shorter than the line.
    const InputGeometry& geometry = *input().geometry();
    return (geometry.line_bounds().origin.x + geometry.line_bounds().size.width).value - 1;
  }
  float line_y() {
    const InputGeometry& geometry = *input().geometry();
    return (geometry.line_bounds().origin.y + geometry.line_bounds().size.height * 0.5f).value;
  }
  // What the platform types (or an input method commits) into the focused field.
  void type(std::string_view text) {
    ASSERT_TRUE(window.native->input_handler) << "a focused input takes text";
    // No range is given, so the text replaces the composition if there is one, or else the
    // selection, or goes in at the caret.
    window.native->input_handler->replace_text_in_range(std::nullopt, text);
    window.draw();
  }
  void compose(std::string_view text) {
    ASSERT_TRUE(window.native->input_handler);
    // Marks the text as a composition instead of committing it; a further call replaces the
    // earlier marked text.
    window.native->input_handler->replace_and_mark_text_in_range(std::nullopt, text, std::nullopt);
    window.draw();
  }
  // Clicks 1 px inside the left edge, which also places the caret, so a test that has typed
  // something should not expect it to stay at the end.
  void focus_input() { window.click(line_left() + 1, line_y()); }
  void focus_other() {
    window.in_window([&](brix::Window& w, brix::App&) { w.focus(*other_focus); });
    window.draw();
    window.draw();
  }
  int count_changes() const {
    int n = 0;
    for (const InputEvent& e : events) n += std::holds_alternative<input_event::Change>(e);
    return n;
  }

  std::optional<brix::Entity<InputState>> state;
  std::optional<brix::FocusHandle> other_focus;
  bool disabled = false;
  std::vector<InputEvent> events;
  brix::Subscription subscription;
  // Declared last, so it is built after the members its render callback reads and destroyed before
  // them. That is why the destructor must let go of the subscription and the handles itself.
  ControlWindow window;
};

TEST(TextInputTest, AClickFocusesTheInputAndTypingEditsItsValue) {
  InputFixture f;
  EXPECT_EQ(f.window.native->input_handler, nullptr) << "no text goes to an input without the focus";
  f.focus_input();
  f.window.draw();
  // The whole log is compared, so the extra draw must not report the focus a second time.
  EXPECT_EQ(f.events, (std::vector<InputEvent>{input_event::Focus{}}));
  f.type("hello");
  f.type(" world");
  EXPECT_EQ(f.value(), "hello world");
  EXPECT_EQ(f.count_changes(), 2);
  f.window.key("backspace");
  // After the plain backspace the value is "hello worl"; the word deletion takes "worl" and leaves
  // the space before it.
  f.window.key("ctrl-backspace");
  EXPECT_EQ(f.value(), "hello ");
  f.window.key("home");
  f.window.key("delete");
  EXPECT_EQ(f.value(), "ello ");
  f.focus_other();
  EXPECT_TRUE(std::holds_alternative<input_event::Blur>(f.events.back()));
  EXPECT_EQ(f.window.native->input_handler, nullptr);
}

TEST(TextInputTest, TheKeyboardSelectsAndUndoTakesEditsBack) {
  InputFixture f;
  f.focus_input();
  f.type("abc");
  f.window.key("shift-left");
  f.window.key("shift-left");
  EXPECT_EQ(f.selection(), (TextEdit::Range{1, 3}));
  f.type("X");
  EXPECT_EQ(f.value(), "aX");
  f.window.key("ctrl-a");
  EXPECT_EQ(f.selection(), (TextEdit::Range{0, 2}));
  // The selection made by shift-home collapses when end is pressed without shift, leaving an empty
  // range at 2.
  f.window.key("shift-home");
  f.window.key("end");
  EXPECT_EQ(f.selection(), (TextEdit::Range{2, 2}));
  f.window.key("ctrl-z");
  EXPECT_EQ(f.value(), "abc");
  f.window.key("ctrl-z");
  EXPECT_EQ(f.value(), "");
  // Two typed texts and two undos make four changes; moving the caret or the selection adds none.
  EXPECT_EQ(f.count_changes(), 4);
}

TEST(TextInputTest, EnterReportsTheSecondaryModifier) {
  InputFixture f;
  f.focus_input();
  // Drops the Focus event of the click, so the comparison below sees only the Enter presses.
  f.events.clear();
  f.window.key("enter");
  f.window.key("ctrl-enter");
  EXPECT_EQ(f.events, (std::vector<InputEvent>{input_event::PressEnter{false}, input_event::PressEnter{true}}));
}

TEST(TextInputTest, CopyCutAndPasteGoThroughTheClipboard) {
  InputFixture f;
  f.focus_input();
  f.type("feed address");
  // Starting from the end at 12, the head goes to 5 and then to 4. The word move without shift
  // drops the selection and lands at 0, and the last key selects 0 to 4, without the space. Had it
  // stopped at 4, the copy would not be "feed".
  f.window.key("ctrl-shift-left");
  f.window.key("shift-left");
  f.window.key("ctrl-left");
  f.window.key("ctrl-shift-right");
  f.window.key("ctrl-c");
  auto clipboard = [&]() -> std::string {
    std::optional<brix::ClipboardContent> content = f.window.test.platform->read_from_clipboard();
    if (!content || content->entries.empty()) return "<none>";
    return std::get<brix::ClipboardString>(content->entries[0]).text;
  };
  EXPECT_EQ(clipboard(), "feed");
  f.window.key("ctrl-x");
  EXPECT_EQ(f.value(), " address");
  f.window.key("end");
  f.window.key("ctrl-v");
  EXPECT_EQ(f.value(), " addressfeed");

  struct Case {
    std::string pasted;
    std::string value;
  };
  // Select all comes before each paste, so a case does not depend on the one before. The CR LF at
  // the end turns into a single trailing space, which stays, and the lone \xff and \xc3 become one
  // U+FFFD each.
  for (const Case& c : {Case{"line one\nline two\r\n", "line one line two "}, Case{"\x1b[31mred\x07", "[31mred"},
                        Case{"bad \xff\xc3 bytes", "bad \xef\xbf\xbd\xef\xbf\xbd bytes"}}) {
    f.window.key("ctrl-a");
    f.window.test.platform->write_to_clipboard({{brix::ClipboardString{c.pasted, std::nullopt}}});
    f.window.key("ctrl-v");
    EXPECT_EQ(f.value(), c.value);
    EXPECT_EQ(f.input().edit().caret(), c.value.size());
  }
}

TEST(TextInputTest, AMegabytePasteStaysOneValidLine) {
  InputFixture f;
  f.focus_input();
  std::string big(1 << 20, 'x');
  // Puts 1049 lone line feeds into 1048576 bytes, at 0, 1000 and so on up to 1048000. Each becomes
  // one space, so the size must come out unchanged.
  for (size_t i = 0; i < big.size(); i += 1000) big[i] = '\n';
  f.window.test.platform->write_to_clipboard({{brix::ClipboardString{big, std::nullopt}}});
  f.window.key("ctrl-v");
  EXPECT_EQ(f.value().size(), big.size());
  EXPECT_EQ(f.value().find('\n'), std::string::npos);
  EXPECT_EQ(f.input().edit().caret(), big.size());
  EXPECT_GT(f.input().geometry()->scroll_x.value, 0) << "the line scrolls to keep the caret in view";
  f.window.key("home");
  EXPECT_EQ(f.input().geometry()->scroll_x.value, 0);
}

TEST(TextInputTest, TheMouseSelectsByCharacterWordAndWhole) {
  InputFixture f;
  f.focus_input();
  f.type("alpha beta");
  float y = f.line_y();
  // The last field is the click count, which chooses between placing the caret, taking a word and
  // taking everything. The positions come from the line, not the text, so the right one lies past
  // "beta" and maps to offset 10.
  f.window.input(brix::MouseDownEvent{brix::MouseButton::Left, {brix::Pixels(f.line_left()), brix::Pixels(y)}, {}, 1});
  EXPECT_EQ(f.selection(), (TextEdit::Range{0, 0}));
  f.window.input(brix::MouseMoveEvent{{brix::Pixels(f.line_right()), brix::Pixels(y)}, brix::MouseButton::Left, {}});
  EXPECT_EQ(f.selection(), (TextEdit::Range{0, 10})) << "a drag extends the selection";
  // Ends the drag, so the next press starts a new selection.
  f.window.release(f.line_right(), y);
  f.window.input(brix::MouseDownEvent{brix::MouseButton::Left, {brix::Pixels(f.line_right()), brix::Pixels(y)}, {}, 2});
  EXPECT_EQ(f.selection(), (TextEdit::Range{6, 10})) << "a double click takes the word";
  f.window.release(f.line_right(), y);
  f.window.input(brix::MouseDownEvent{brix::MouseButton::Left, {brix::Pixels(f.line_left()), brix::Pixels(y)}, {}, 3});
  EXPECT_EQ(f.selection(), (TextEdit::Range{0, 10})) << "a triple click takes it all";
  f.window.release(f.line_left(), y);
  // A plain click sets the anchor at 0; the shift-click at the right then moves only the head.
  f.window.input(brix::MouseDownEvent{brix::MouseButton::Left, {brix::Pixels(f.line_left()), brix::Pixels(y)}, {}, 1});
  f.window.input(brix::MouseDownEvent{
      brix::MouseButton::Left, {brix::Pixels(f.line_right()), brix::Pixels(y)}, {.shift = true}, 1});
  EXPECT_EQ(f.selection(), (TextEdit::Range{0, 10})) << "shift-click extends from the anchor";
}

TEST(TextInputTest, ACompositionShowsUntilCommittedAndGoesWhenCancelled) {
  InputFixture f;
  f.focus_input();
  f.type("ab");
  f.compose("n");
  f.compose("ni");
  EXPECT_EQ(f.value(), "abni");
  std::optional<brix::TextRange> marked = f.window.native->input_handler->marked_text_range();
  // "ab" fills bytes 0 and 1, so the two composed letters are 2 to 4. The second composition
  // replaced "n" instead of following it.
  EXPECT_EQ(marked, (brix::TextRange{2, 4}));
  std::optional<brix::Bounds<brix::Pixels>> at = f.window.native->input_handler->bounds_for_range(*marked);
  ASSERT_TRUE(at) << "the candidate window is placed at the composition";
  // The composition is drawn after "ab", so its box must start to the right of the line's own
  // edge.
  EXPECT_GT(at->origin.x.value, f.line_left());
  EXPECT_GT(at->size.width.value, 0);
  f.window.key("left");
  EXPECT_EQ(f.value(), "abni") << "keys belong to the input method while it composes";
  // The commit replaces "ni", which also shows that the left key neither ended the composition nor
  // moved it.
  f.type("\xe4\xbd\xa0");
  EXPECT_EQ(f.value(), "ab\xe4\xbd\xa0");
  EXPECT_EQ(f.window.native->input_handler->marked_text_range(), std::nullopt);

  f.compose("hao");
  f.focus_other();
  EXPECT_EQ(f.value(), "ab\xe4\xbd\xa0") << "a composition the focus leaves is cancelled";
  EXPECT_LE(f.input().edit().caret(), f.value().size());
}

TEST(TextInputTest, TheCaretBlinksAndRestartsOnEveryEdit) {
  InputFixture f;
  f.focus_input();
  EXPECT_TRUE(f.input().caret_visible());
  // The caret switches every 500 ms: hidden at 500, shown at 1000, hidden again at 1500, when the
  // typing brings it back.
  f.window.advance(std::chrono::milliseconds(500));
  EXPECT_FALSE(f.input().caret_visible());
  f.window.advance(std::chrono::milliseconds(500));
  EXPECT_TRUE(f.input().caret_visible());
  f.window.advance(std::chrono::milliseconds(500));
  f.type("a");
  EXPECT_TRUE(f.input().caret_visible()) << "an edit shows the caret at once";
  // 400 ms is short of the 500 ms after which a freshly started caret hides.
  f.window.advance(std::chrono::milliseconds(400));
  EXPECT_TRUE(f.input().caret_visible()) << "and its blinking starts again from the edit";
  f.focus_other();
  f.window.advance(std::chrono::milliseconds(2000));
  EXPECT_TRUE(f.input().caret_visible()) << "an input without the focus does not blink";
}

TEST(TextInputTest, ADisabledInputTakesNeitherFocusNorText) {
  InputFixture f;
  f.disabled = true;
  // The fixture drew the input enabled, so this draw is needed for the flag to take effect before
  // the click.
  f.window.draw();
  f.window.click(f.line_left() + 1, f.line_y());
  EXPECT_EQ(f.window.native->input_handler, nullptr);
  EXPECT_TRUE(f.events.empty());
}

TEST(TextInputTest, ANumberInputStepsByItsControlsAndTheArrowKeys) {
  InputFixture f(true);
  f.focus_input();
  f.events.clear();
  f.window.key("up");
  f.window.key("down");
  // The step column is 20 px wide and stands next to the line, so 12 px further right falls inside
  // it. Its buttons are 13 px high each, so 6 px above or below the middle hits one or the other.
  float right = f.line_right();
  float y = f.line_y();
  // The controls stand right of the value, the increase one above the decrease one.
  f.window.click(right + 12, y - 6);
  f.window.click(right + 12, y + 6);
  // The keys come first, then the clicks. The exact list also shows that pressing a control emits
  // no Blur, Focus or Change.
  EXPECT_EQ(f.events, (std::vector<InputEvent>{
                          input_event::Step{StepDirection::increase}, input_event::Step{StepDirection::decrease},
                          input_event::Step{StepDirection::increase}, input_event::Step{StepDirection::decrease}}));
}

TEST(TextInputTest, SetValueReplacesTheTextWithoutAChangeEvent) {
  InputFixture f;
  f.window.in_window([&](brix::Window& w, brix::App& app) {
    app.update_entity(*f.state, [&](InputState& input, brix::Context<InputState>& cx) {
      input.set_placeholder("Preset name");
      input.set_value("kept", w, cx);
      // Setting a value must not take the focus. The call to focus() shows in is_focused at once,
      // before any draw.
      EXPECT_FALSE(input.is_focused(w));
      input.focus(w);
      EXPECT_TRUE(input.is_focused(w));
    });
  });
  f.window.draw();
  f.window.draw();
  EXPECT_EQ(f.value(), "kept");
  EXPECT_EQ(f.input().placeholder(), "Preset name");
  EXPECT_EQ(f.count_changes(), 0);
  // The one event comes from focus(); neither the placeholder nor the value set from code is
  // reported, so an owner can set a value without hearing back about its own change.
  EXPECT_EQ(f.events, (std::vector<InputEvent>{input_event::Focus{}}));
}

}  // namespace
}  // namespace brix_kit

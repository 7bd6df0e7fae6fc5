/*
 * Pins down the editing rules of TextEdit and clean_line_text without a window. Apart from the
 * cleaning table, a test sets a value, drives one instance through a series of calls and compares
 * the value, caret, selection or marked range along the way, so later checks rest on the state
 * that earlier calls left. Offsets here count bytes, not characters, and non-ASCII letters are
 * written as their UTF-8 bytes.
 */
#include "kit/input/text_edit.h"

#include <string>

#include <gtest/gtest.h>

namespace brix_kit {
namespace {

TEST(TextEditTest, CleanLineTextKeepsOneLineOfValidUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  for (const Case& c : {
           // The rows fix how much input one replacement covers: \xff and \xfe give one U+FFFD
           // each, while a cut-off sequence, the overlong \xc0\xaf and the three-byte surrogate
           // give a single one. A CR LF pair becomes one space, and the two-byte control U+0085
           // vanishes.
           Case{"plain", "plain"},
           Case{"a\r\nb\nc\td", "a b c d"},
           Case{"a\x01\x1b[2Jb\x7f", "a[2Jb"},
           Case{"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
           Case{"x\xff\xfey", "x\xef\xbf\xbd\xef\xbf\xbdy"},
           Case{"x\xe2\x82", "x\xef\xbf\xbd"},
           Case{"\xc0\xaf", "\xef\xbf\xbd"},
           Case{"\xed\xa0\x80z", "\xef\xbf\xbdz"},
           Case{"\xc2\x85next", "next"},
       }) {
    EXPECT_EQ(clean_line_text(c.in), c.out) << c.in;
  }
}

TEST(TextEditTest, TypingReplacesTheSelectionAndMovesTheCaret) {
  TextEdit edit;
  edit.set_value("hello world");
  edit.select(0, 5);
  EXPECT_EQ(edit.selected_text(), "hello");
  EXPECT_TRUE(edit.insert("bye"));
  EXPECT_EQ(edit.value(), "bye world");
  EXPECT_EQ(edit.caret(), 3u);
  EXPECT_TRUE(edit.backspace());
  EXPECT_EQ(edit.value(), "by world");
  edit.move_home(false);
  EXPECT_TRUE(edit.delete_forward());
  EXPECT_EQ(edit.value(), "y world");
  EXPECT_FALSE(edit.backspace()) << "nothing before the caret";
}

TEST(TextEditTest, TheCaretStepsOverWholeCharactersAndWords) {
  TextEdit edit;
  // Byte layout: a at 0, e acute at 1 to 2, the space at 3, b at 4, the hyphen at 5, c at 6, and
  // the end at 7.
  edit.set_value("a\xc3\xa9 b-c");
  edit.move_home(false);
  edit.move_right(false, false);
  edit.move_right(false, false);
  EXPECT_EQ(edit.caret(), 3u) << "the two bytes of e acute are one step";
  edit.move_left(true, false);
  EXPECT_EQ(edit.selected_text(), "\xc3\xa9");
  EXPECT_TRUE(edit.reversed());
  edit.move_left(false, false);
  EXPECT_EQ(edit.caret(), 1u) << "an arrow collapses the selection to its side";
  edit.move_end(false);
  edit.move_left(false, true);
  EXPECT_EQ(edit.caret(), 6u);
  edit.move_left(false, true);
  EXPECT_EQ(edit.caret(), 5u);
  edit.move_home(false);
  edit.move_right(true, true);
  EXPECT_EQ(edit.selected_text(), "a\xc3\xa9");
  edit.select(2, 2);
  EXPECT_EQ(edit.caret(), 1u) << "an offset inside a character snaps back to its start";
  edit.select(0, 99);
  EXPECT_EQ(edit.caret(), edit.value().size());
}

TEST(TextEditTest, ADoubleClickWordIsItsRunOfOneKind) {
  TextEdit edit;
  edit.set_value("feeds/thumb.json  now");
  struct Case {
    size_t at;
    std::string word;
  };
  // Offset 21 is the end of the value, with no byte after it, and still takes the last run. A
  // slash or dot ends a word.
  for (const Case& c : {Case{0, "feeds"}, Case{7, "thumb"}, Case{5, "/"}, Case{16, "  "}, Case{21, "now"}}) {
    edit.select_word_at(c.at);
    EXPECT_EQ(edit.selected_text(), c.word) << c.at;
  }
}

TEST(TextEditTest, UndoTakesBackARunOfTypingAtOnce) {
  TextEdit edit;
  edit.set_value("ab");
  EXPECT_FALSE(edit.undo()) << "setting the value starts the history again";
  edit.insert("c");
  edit.insert("d");
  // A multi-character insert does not join the typing run before it, and the two backspaces form a
  // run of their own, so three undos lead back to "ab".
  edit.insert(" pasted text");
  edit.backspace();
  edit.backspace();
  EXPECT_EQ(edit.value(), "abcd pasted te");
  EXPECT_TRUE(edit.undo());
  EXPECT_EQ(edit.value(), "abcd pasted text");
  EXPECT_TRUE(edit.undo());
  EXPECT_EQ(edit.value(), "abcd");
  EXPECT_TRUE(edit.undo());
  EXPECT_EQ(edit.value(), "ab");
  EXPECT_EQ(edit.caret(), 2u);
  EXPECT_FALSE(edit.undo());
}

TEST(TextEditTest, ACompositionShowsInTheValueUntilCommittedOrCancelled) {
  TextEdit edit;
  edit.set_value("ab");
  edit.select(1, 1);
  // The selection counts from the start of the composed text: 1 + 2 puts the caret at 3.
  edit.set_marked("ni", std::nullopt, TextEdit::Range{2, 2});
  EXPECT_EQ(edit.value(), "anib");
  EXPECT_EQ(edit.marked(), (TextEdit::Range{1, 3}));
  EXPECT_EQ(edit.caret(), 3u);
  edit.set_marked("\xe4\xbd\xa0", std::nullopt, std::nullopt);
  EXPECT_EQ(edit.value(),
            "a\xe4\xbd\xa0"
            "b")
      << "the next composition replaces the last";
  EXPECT_TRUE(edit.insert("\xe4\xbd\xa0\xe5\xa5\xbd"));
  EXPECT_EQ(edit.value(),
            "a\xe4\xbd\xa0\xe5\xa5\xbd"
            "b");
  EXPECT_EQ(edit.marked(), std::nullopt);

  edit.set_value("ab");
  edit.select(1, 1);
  edit.set_marked("xyz", std::nullopt, TextEdit::Range{9, 99});
  EXPECT_EQ(edit.caret(), 4u) << "a selection outside the composition puts the caret at its end";
  edit.cancel_marked();
  EXPECT_EQ(edit.value(), "ab");
  EXPECT_EQ(edit.caret(), 1u);
  // This range is reversed as well as too long, and it ends up covering both letters.
  edit.set_marked("\xff", TextEdit::Range{7, 0}, std::nullopt);
  EXPECT_EQ(edit.value(), "\xef\xbf\xbd") << "a range past the value is held inside it";
  EXPECT_LE(edit.caret(), edit.value().size());
}

}  // namespace
}  // namespace brix_kit

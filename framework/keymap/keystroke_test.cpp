/*
 * Checks the keystroke text grammar from both sides: tables of texts with the modifiers, key and
 * typed text they must parse to, and texts that must be refused with their source in the error.
 * Parsed bindings are then matched against typed keystrokes built by hand. The last tests cover
 * sequences, their equality and hashes, and the round trip from keystroke to text and back.
 */
#include "framework/keymap/keystroke.h"

#include <gtest/gtest.h>

namespace brix {
namespace {

// One letter per modifier, in any order; an empty text means none.
Modifiers mods(std::string_view flags) {
  Modifiers m;
  for (char c : flags) {
    if (c == 'c') m.control = true;
    if (c == 'a') m.alt = true;
    if (c == 's') m.shift = true;
    if (c == 'p') m.platform = true;
    if (c == 'f') m.function = true;
  }
  return m;
}

// The rows pair spellings with results that are easy to get wrong: "Ctrl-A" gains shift from the
// capital, "CTRL-ALT-F5" does not, and repeated or synonymous modifiers such as "win-cmd-super-x"
// collapse into one flag. Texts of modifiers alone turn one of them into the key, so "alt-ctrl" is
// the key "control" with alt held.
TEST(KeystrokeTest, ParsesTheTextGrammar) {
  struct Case {
    std::string_view source;
    std::string_view flags;  // c a s p f
    std::string_view key;
    std::optional<std::string_view> key_char = std::nullopt;
  };
  for (const Case& c : {
           Case{"ctrl-a", "c", "a"},
           Case{"Ctrl-A", "cs", "a"},
           Case{"Tab", "", "tab"},
           Case{"shift-Tab", "s", "tab"},
           Case{"-", "", "-"},
           Case{"ctrl--", "c", "-"},
           Case{"ctrl-shift", "c", "shift"},
           Case{"alt", "", "alt"},
           Case{"ctrl-alt-shift-fn", "caf", "shift"},
           Case{"win-cmd-super-x", "p", "x"},
           Case{"CTRL-ALT-F5", "ca", "f5"},
           Case{"shift-ctrl-shift-enter", "cs", "enter"},
           Case{"fn", "", "function"},
           Case{"super", "", "platform"},
           Case{"alt-ctrl", "a", "control"},
           Case{"A->b", "", "A", "b"},
           Case{"shift-1->!", "s", "1", "!"},
           Case{"!", "", "!"},
           Case{"é", "", "é"},
       }) {
    base::Result<Keystroke> parsed = Keystroke::parse(c.source);
    // Stops the test on a failed parse, since the lines below read the parsed value.
    ASSERT_TRUE(parsed.ok()) << c.source << ": " << parsed.error().to_string();
    EXPECT_EQ(parsed->modifiers, mods(c.flags)) << c.source;
    EXPECT_EQ(parsed->key, c.key) << c.source;
    // Stays without a value for rows that give none, so those also check that no typed text was
    // made up.
    std::optional<std::string> key_char;
    if (c.key_char) key_char = std::string(*c.key_char);
    EXPECT_EQ(parsed->key_char, key_char) << c.source;
  }
}

// The texts fail for different reasons: nothing at all, an empty component in the middle, a key
// that is not last, no key after the modifier, "secondary" without a meaning, and an arrow with no
// text after it.
TEST(KeystrokeTest, MalformedTextFailsWithTheWholeSource) {
  for (std::string_view source : {"", "a--b", "a-b", "ctrl-", "secondary-a", "ctrl-a-b", "a->"}) {
    base::Result<Keystroke> parsed = Keystroke::parse(source);
    ASSERT_FALSE(parsed.ok()) << source << " parsed as " << keystroke_text(*parsed);
    const InvalidKeystrokeError* error = parsed.error().kind<InvalidKeystrokeError>();
    ASSERT_NE(error, nullptr) << source;
    // The error carries the full text, not just the component that failed.
    EXPECT_EQ(error->keystroke, source);
  }
}

// The same word sets a different flag depending on the argument, and it is recognised in any case.
TEST(KeystrokeTest, SecondaryMeansWhatTheCallerSays) {
  base::Result<Keystroke> platform = Keystroke::parse("secondary-a", SecondaryModifier::Platform);
  ASSERT_TRUE(platform.ok());
  EXPECT_EQ(platform->modifiers, mods("p"));
  base::Result<Keystroke> control = Keystroke::parse("Secondary-a", SecondaryModifier::Control);
  ASSERT_TRUE(control.ok());
  EXPECT_EQ(control->modifiers, mods("c"));
}

TEST(KeystrokeTest, TypedKeystrokesMatchBoundOnesByKeyOrByTypedText) {
  // Its typed text differs from its key, so it can match either way: as "!" or as "shift-1". It
  // does not match "shift-!", because matching by text needs a bound keystroke without modifiers.
  const Keystroke shift_one{.key = "1", .modifiers = mods("s"), .key_char = "!"};
  // Typed text and key are the same here, so only modifiers and key decide. "A" is bound as
  // shift-a and does not match.
  const Keystroke plain_a{.key = "a", .modifiers = {}, .key_char = "a"};
  const Keystroke ctrl_a{.key = "a", .modifiers = mods("c"), .key_char = std::nullopt};
  struct Case {
    // A reference is enough because the keystrokes above outlive the table.
    const Keystroke& typed;
    std::string_view bound;
    bool matches;
  };
  for (const Case& c : {
           Case{shift_one, "!", true},
           Case{shift_one, "shift-1", true},
           Case{shift_one, "1", false},
           Case{shift_one, "shift-!", false},
           Case{plain_a, "a", true},
           Case{plain_a, "shift-a", false},
           Case{plain_a, "A", false},
           Case{ctrl_a, "ctrl-a", true},
           Case{ctrl_a, "a", false},
           Case{ctrl_a, "ctrl-alt-a", false},
       }) {
    BindingKeystroke bound = BindingKeystroke::from(Keystroke::parse(c.bound).take());
    EXPECT_EQ(Keystroke::matches_typed(c.typed, bound), c.matches) << keystroke_text(c.typed) << " vs " << c.bound;
  }
}

TEST(KeystrokeTest, BindingSequencesSplitAtUnicodeWhiteSpace) {
  // The separators are an ideographic space followed by a tab, with blanks at both ends; none of
  // them may produce an empty piece.
  base::Result<std::vector<BindingKeystroke>> sequence = parse_binding_keystrokes(" ctrl-k\u3000\tctrl-S  ");
  ASSERT_TRUE(sequence.ok());
  ASSERT_EQ(sequence->size(), 2u);
  EXPECT_EQ(keystrokes_text(std::span<const BindingKeystroke>(*sequence)), "ctrl-k ctrl-shift-s");
  // The capital S was already turned into shift and "s" before the display fields were copied.
  EXPECT_EQ((*sequence)[1].display_key, "s");
  EXPECT_EQ((*sequence)[1].display_modifiers, mods("cs"));

  base::Result<std::vector<BindingKeystroke>> failed = parse_binding_keystrokes("ctrl-k a--b ctrl-s");
  ASSERT_FALSE(failed.ok());
  // Only the failing piece is reported, not the whole sequence, and the valid ctrl-s after it does
  // not matter.
  EXPECT_EQ(failed.error().kind<InvalidKeystrokeError>()->keystroke, "a--b");
}

TEST(KeystrokeTest, SequencesAreEqualAndHashEquallyOnlyWithEveryFieldEqual) {
  auto sequence = [](std::string_view text) { return parse_binding_keystrokes(text).take(); };
  std::vector<BindingKeystroke> a = sequence("ctrl-k ctrl-s");
  EXPECT_EQ(a, sequence("ctrl-k  ctrl-s"));
  // The seed is part of the hash; both sides use 2, the length of the sequence.
  EXPECT_EQ(hash_keystrokes(a, a.size()), hash_keystrokes(sequence("ctrl-k ctrl-s"), 2));
  std::vector<BindingKeystroke> shown_differently = a;
  // Changes only how the binding is shown; typed input would match both sequences alike, yet they
  // must count as different.
  shown_differently[1].display_key = "S";
  EXPECT_NE(a, shown_differently);
  EXPECT_NE(hash_keystrokes(a, 2), hash_keystrokes(shown_differently, 2));
  EXPECT_NE(a, sequence("ctrl-k"));
  EXPECT_NE(a, sequence("ctrl-k ctrl-s->s"));
  // The letters are the same in the same order and only the boundary moves, so this fails if the
  // hash simply joins the keys.
  EXPECT_NE(hash_keystrokes(sequence("ab c"), 2), hash_keystrokes(sequence("a bc"), 2));
}

// Compares keystrokes rather than texts, since the written form may order modifiers differently
// from the source.
TEST(KeystrokeTest, TheTextFormParsesBackToTheSameKeystroke) {
  for (std::string_view source :
       {"ctrl-shift-a", "alt-win-fn-f5", "ctrl--", "-", "shift", "ctrl-shift", "a->b", "shift-1->!", "enter"}) {
    Keystroke keystroke = Keystroke::parse(source).take();
    std::string text = keystroke_text(keystroke);
    base::Result<Keystroke> again = Keystroke::parse(text);
    ASSERT_TRUE(again.ok()) << source << " -> " << text;
    EXPECT_EQ(*again, keystroke) << source << " -> " << text;
  }
  EXPECT_EQ(keystroke_text(Keystroke::parse("Shift-Ctrl-A").take()), "ctrl-shift-a");
  // The formatter gives the same text as keystroke_text, without an arrow when the typed text
  // equals the key.
  EXPECT_EQ(fmt::format("{}", Keystroke{.key = "a", .modifiers = {}, .key_char = "a"}), "a");
}

}  // namespace
}  // namespace brix

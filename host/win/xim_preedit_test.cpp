#include "host/win/xim_preedit.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/win/utf_text.h"
#include "host/win/x11_input_method.h"

namespace host::win::detail {
namespace {

struct Shown {
  std::u16string text;
  std::vector<uint8_t> attributes;
  int32_t cursor;
};

TEST(XimPreeditTest, DrawingAndCaretMessagesBuildTheComposition) {
  constexpr uint8_t I = attr_input, T = attr_target_converted;
  const uint32_t underline = 0x2, reverse = XimPreedit::kReverse;
  struct Step {
    const char* name;
    std::function<void(XimPreedit&)> apply;
    std::optional<Shown> shown;  // none: no composition left
  };
  const Step steps[] = {
      {"typing inserts at the start",
       [&](XimPreedit& p) { p.draw(2, 0, 0, 0, U"ni", std::vector<uint32_t>{underline, underline}); },
       Shown{u"ni", {I, I}, 2}},
      {"more typing is appended",
       [&](XimPreedit& p) { p.draw(5, 2, 0, XimPreedit::kNoFeedback, U"hao", {}); },
       Shown{u"nihao", {I, I, I, I, I}, 5}},
      {"conversion replaces the whole text, a character outside the BMP counting once",
       [&](XimPreedit& p) { p.draw(1, 0, 5, 0, U"你\U0001F600", std::vector<uint32_t>{reverse, underline}); },
       Shown{u"你\U0001F600", {T, I, I}, 1}},
      {"the caret moves to the end, after both units of the last character",
       [&](XimPreedit& p) { p.move_caret(0, XimPreedit::kLineEnd); }, Shown{u"你\U0001F600", {T, I, I}, 3}},
      {"an absolute caret past the end stays at the end",
       [&](XimPreedit& p) { p.move_caret(40, XimPreedit::kAbsolutePosition); },
       Shown{u"你\U0001F600", {T, I, I}, 3}},
      {"backward by one character",
       [&](XimPreedit& p) { p.move_caret(0, XimPreedit::kBackwardChar); }, Shown{u"你\U0001F600", {T, I, I}, 1}},
      {"a deletion past the end deletes up to the end",
       [&](XimPreedit& p) { p.draw(9, 1, 9, XimPreedit::kNoString, U"ignored", {}); }, Shown{u"你", {T}, 1}},
      {"deleting everything leaves no composition",
       [&](XimPreedit& p) { p.draw(0, 0, 1, XimPreedit::kNoString, U"", {}); }, std::nullopt},
      {"a change that starts past the end is appended",
       [&](XimPreedit& p) { p.draw(0, 7, 3, 0, U"a", {}); }, Shown{u"a", {I}, 0}},
      {"clearing", [&](XimPreedit& p) { p.clear(); }, std::nullopt},
  };
  XimPreedit preedit;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply(preedit);
    std::optional<Composition> c = preedit.composition();
    ASSERT_EQ(c.has_value(), step.shown.has_value());
    if (!c) continue;
    EXPECT_EQ(c->text, step.shown->text);
    EXPECT_EQ(c->attributes, step.shown->attributes);
    EXPECT_EQ(c->cursor, step.shown->cursor);
  }
}

TEST(XimPreeditTest, OnlyAnImModifierWithANameChoosesAServer) {
  struct Case {
    const char* xmodifiers;
    std::optional<std::string> server;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"@im=fcitx", "fcitx"},
      {"@im=ibus@other=1", "ibus"},
      {"@other=1@im=fcitx", "fcitx"},
      {"@im=", std::nullopt},
      {"@im=none", std::nullopt},
      {"@im", std::nullopt},
      {"im=fcitx", std::nullopt},
      {"@@@=@im=@", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xmodifiers ? c.xmodifiers : "(unset)");
    EXPECT_EQ(input_method_server(c.xmodifiers), c.server);
  }
}

TEST(UtfTextTest, BrokenUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(utf8_to_utf16("a\xC3\xA9\xF0\x9F\x98\x80"), u"aé\U0001F600");
  EXPECT_EQ(utf8_to_code_points("\xE4\xBD"), U"\uFFFD");        // cut short
  EXPECT_EQ(utf8_to_code_points("\xFF" "b"), U"\uFFFDb");       // no such lead byte
  EXPECT_EQ(utf8_to_code_points("\xED\xA0\x80"), U"\uFFFD");    // a surrogate
  EXPECT_EQ(utf8_to_code_points("\xF4\x90\x80\x80"), U"\uFFFD");  // past U+10FFFF
  // Written in more bytes than needed: NUL, "/" and U+FFFF, each taken as one broken character.
  EXPECT_EQ(utf8_to_code_points("\xC0\x80" "a"), U"\uFFFDa");
  EXPECT_EQ(utf8_to_code_points("\xE0\x80\xAF"), U"\uFFFD");
  EXPECT_EQ(utf8_to_code_points("\xF0\x8F\xBF\xBF"), U"\uFFFD");
  EXPECT_EQ(utf8_to_code_points("\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80"), U"\u0080\u0800\U00010000");
}

}  // namespace
}  // namespace host::win::detail

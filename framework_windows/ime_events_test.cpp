#include "framework_windows/ime_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework_windows/testing/window_fixture.h"
#include "host/win/input_method.h"
#include "host/win/messages.h"

namespace brix_windows {
namespace {

namespace win = host::win;

// A text field with its caret at unit 2, drawn at (10.5, 20.25) in a line 16 pixels high;
// it records what it is given as "text" or "marked text [caret]".
struct TextField : brix::PlatformInputHandler {
  std::vector<std::string>* given;
  explicit TextField(std::vector<std::string>* out) : given(out) {}
  std::optional<brix::TextSelection> selected_text_range(bool) override { return brix::TextSelection{{2, 2}}; }
  std::optional<brix::TextRange> marked_text_range() override { return std::nullopt; }
  void replace_text_in_range(std::optional<brix::TextRange>, std::string_view text) override {
    given->emplace_back(text);
  }
  void replace_and_mark_text_in_range(std::optional<brix::TextRange>, std::string_view text,
                                      std::optional<brix::TextRange> caret) override {
    given->push_back("marked " + std::string(text) +
                     (caret ? " [" + std::to_string(caret->start) + "," + std::to_string(caret->end) + "]" : " [none]"));
  }
  std::optional<brix::Bounds<brix::Pixels>> bounds_for_range(brix::TextRange) override {
    return brix::Bounds<brix::Pixels>{{brix::Pixels(10.5f), brix::Pixels(20.25f)}, {brix::Pixels(1), brix::Pixels(16)}};
  }
  bool accepts_text_input() override { return true; }
};

class ImeEventsTest : public BrixWindowsWindowTest {
 protected:
  WindowsWindow& open_with_text_field() {
    WindowsWindow& w = open(request());
    w.state()->input_handler = std::make_unique<TextField>(&given);
    return w;
  }
  std::vector<std::string> given;
};

win::Composition typing(std::u16string text, std::vector<uint8_t> attributes, std::optional<int32_t> cursor) {
  return win::Composition{std::move(text), std::move(attributes), cursor};
}

TEST_F(ImeEventsTest, AStartingCompositionPutsTheCandidatesAtTheCaret) {
  WindowsWindow& w = open_with_text_field();
  w.state()->scale_factor = 1.5f;
  ASSERT_TRUE(win::ime_update(w.state()->hwnd, {.composition = typing(u"n", {win::attr_input}, 1)}).ok());
  // x = int(10.5 x 1.5); y = int(20.25 x 1.5) + int(16 x 1.5) / 2.
  EXPECT_EQ(win::ime_candidate_position(w.state()->hwnd), (win::Point{15, 42}));
  EXPECT_EQ(given, std::vector<std::string>{"marked n [1,1]"});
}

TEST_F(ImeEventsTest, CompositionsAreMarkedAndCommittedTextIsTyped) {
  WindowsWindow& w = open_with_text_field();
  win::WindowHandle hwnd = w.state()->hwnd;
  using win::attr_converted, win::attr_input, win::attr_target_converted;
  struct Case {
    const char* what;
    win::ImeUpdate update;
    std::vector<std::string> given;
  };
  const Case cases[] = {
      {"typing", {.composition = typing(u"ni", {attr_input, attr_input}, 2)}, {"marked ni [2,2]"}},
      {"converted: the caret goes to the end",
       {.composition = typing(u"\u4F60", {attr_converted}, 1)}, {"marked \u4F60 [1,1]"}},
      {"a cursor inside converted text goes to the end",
       {.composition = typing(u"\u4F60\u597D", {attr_target_converted, attr_target_converted}, 0)},
       {"marked \u4F60\u597D [2,2]"}},
      {"no cursor reported", {.composition = typing(u"ha", {attr_input, attr_input}, std::nullopt)},
       {"marked ha [none]"}},
      {"committed and a new composition: the commit comes first",
       {.result = u"\u4F60", .composition = typing(u"hao", {attr_input, attr_input, attr_input}, 3)},
       {"\u4F60", "marked hao [3,3]"}},
      {"committed, composition over", {.result = u"\u597D"}, {"\u597D"}},
      {"an unpaired surrogate is replaced", {.result = std::u16string(1, u'\xD83D')}, {"\uFFFD"}},
      {"composing again", {.composition = typing(u"x", {attr_input}, 1)}, {"marked x [1,1]"}},
      {"cancelled: the composition is cleared", {}, {""}},
      {"nothing composing: nothing to clear", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    given.clear();
    ASSERT_TRUE(win::ime_update(hwnd, c.update).ok());
    EXPECT_EQ(given, c.given);
  }
}

TEST_F(ImeEventsTest, WithoutATextFieldCompositionsGoToTheDefaultProcessing) {
  WindowsWindow& w = open(request());
  win::WindowHandle hwnd = w.state()->hwnd;
  ASSERT_TRUE(win::ime_update(hwnd, {.composition = typing(u"a", {win::attr_input}, 1)}).ok());
  EXPECT_EQ(send(w, win::msg::ime_start_composition), 0);  // answered, with nothing to place
  EXPECT_FALSE(win::ime_candidate_position(hwnd));
  EXPECT_FALSE(handle_ime_message(*w.state(), win::msg::ime_composition, 0, win::gcs::composition));
  EXPECT_FALSE(handle_ime_message(*w.state(), win::msg::ime_composition, 0, win::gcs::result));
  EXPECT_FALSE(handle_ime_message(*w.state(), win::msg::ime_composition, 0, 0));
}

}  // namespace
}  // namespace brix_windows

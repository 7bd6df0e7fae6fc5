#include "framework_windows/keyboard_events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "framework_windows/testing/window_fixture.h"
#include "framework_windows/utf16.h"
#include "host/win/keyboard.h"
#include "host/win/messages.h"
#include "host/win/xkb_keyboard.h"

namespace brix_windows {
namespace {

namespace vk = host::win::vk;
namespace detail = host::win::detail;

// Holds keys down for one scope, as the keyboard and this thread's last input message see them.
class HeldKeys {
 public:
  explicit HeldKeys(std::vector<uint32_t> keys) : keys_(std::move(keys)) {
    for (uint32_t k : keys_) detail::set_key_down(k, true);
    detail::sync_key_state(detail::live_keyboard_state());
  }
  ~HeldKeys() {
    for (uint32_t k : keys_) detail::set_key_down(k, false);
    detail::sync_key_state(detail::live_keyboard_state());
  }

 private:
  std::vector<uint32_t> keys_;
};

// Switches the process's keyboard to a layout of the default rules for one scope.
class Layout {
 public:
  explicit Layout(const char* name) {
    setenv("XKB_DEFAULT_LAYOUT", name, 1);
    auto made = detail::XkbKeyboard::from_default_rules();
    EXPECT_TRUE(made.ok());
    if (made.ok()) detail::set_keyboard(std::move(made).take());
  }
  ~Layout() {
    unsetenv("XKB_DEFAULT_LAYOUT");
    auto made = detail::XkbKeyboard::from_default_rules();
    if (made.ok()) detail::set_keyboard(std::move(made).take());
  }
};

std::string describe(const std::optional<KeystrokeFromKey>& k) {
  if (!k) return "none";
  const brix::Keystroke& s = k->keystroke;
  return std::string(s.modifiers.control ? "ctrl-" : "") + (s.modifiers.alt ? "alt-" : "") +
         (s.modifiers.shift ? "shift-" : "") + s.key + " [" + s.key_char.value_or("") + "]" +
         (k->character_from_modifiers ? " from modifiers" : "");
}

brix::Modifiers held_modifiers(bool control, bool alt, bool shift) {
  return brix::Modifiers{.control = control, .alt = alt, .shift = shift};
}

TEST(KeystrokeFromKeyTest, NamesKeysAsTheKeymapsWriteThem) {
  Layout us("us");
  struct Case {
    uint32_t vk;
    bool control, alt, shift;
    const char* expected;
  };
  const Case cases[] = {
      {'A', false, false, false, "a [a]"},
      {'A', false, false, true, "shift-a [A]"},
      {'1', false, false, true, "! [!]"},
      {vk::oem_2, false, false, true, "? [?]"},
      {'A', true, false, false, "ctrl-a []"},
      {vk::f1 + 12, false, false, false, "f13 []"},
      {vk::browser_back, false, false, false, "back []"},
      {vk::enter, false, false, false, "enter []"},
      {vk::space, false, false, false, "space [ ]"},
      {vk::delete_key, false, false, false, "delete []"},
      {vk::apps, false, false, false, "menu []"},
      {vk::oem_minus, false, false, false, "- [-]"},
      {0xFF, false, false, false, "none"},  // no key of the layout gives it
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> keys;
    if (c.control) keys.push_back(vk::control);
    if (c.alt) keys.push_back(vk::menu);
    if (c.shift) keys.push_back(vk::shift);
    // Held as this thread's last input message saw them, which an earlier test may have set.
    HeldKeys held(std::move(keys));
    std::optional<KeystrokeFromKey> k = keystroke_from_key(c.vk, 0, held_modifiers(c.control, c.alt, c.shift));
    EXPECT_EQ(describe(k), c.expected) << "vk " << c.vk;
  }
}

TEST(KeystrokeFromKeyTest, ADeadKeyAndAltGrTextComeFromModifiers) {
  Layout german("de");
  uint32_t dead = 0;
  for (uint32_t v = 1; v < 0xFF && !dead; ++v) {
    std::u16string out;
    if (host::win::to_unicode(v, 0, host::win::KeyboardState{}, out) < 0) dead = v;
  }
  ASSERT_NE(dead, 0u) << "the German layout has dead keys";
  std::optional<KeystrokeFromKey> accent = keystroke_from_key(dead, 0, {});
  ASSERT_TRUE(accent);
  EXPECT_TRUE(accent->character_from_modifiers) << describe(accent) << " vk " << dead;
  EXPECT_TRUE(accent->keystroke.key_char.has_value());

  HeldKeys altgr({vk::control, vk::menu, vk::right_menu});
  std::optional<KeystrokeFromKey> euro = keystroke_from_key('E', 0, held_modifiers(true, true, false));
  ASSERT_TRUE(euro);
  EXPECT_EQ(euro->keystroke.key_char, "\u20ac");
  EXPECT_TRUE(euro->character_from_modifiers);
}

class KeyboardEventsTest : public BrixWindowsWindowTest {
 protected:
  WindowsWindow& open_listening() {
    WindowsWindow& w = open(request());
    w.on_input([this](brix::PlatformInputEvent e) -> std::optional<brix::DispatchEventResult> {
      events.push_back(std::move(e));
      return brix::DispatchEventResult{false, false};
    });
    return w;
  }
  std::vector<brix::PlatformInputEvent> events;
};

TEST_F(KeyboardEventsTest, ModifierKeysReportOnlyChanges) {
  WindowsWindow& w = open_listening();
  NativeWindowState& s = *w.state();
  {
    HeldKeys shift({vk::shift});
    EXPECT_FALSE(handle_key_down(s, vk::shift, msg::key_lparam(0, false, false)).propagate);
    EXPECT_TRUE(handle_key_down(s, vk::shift, msg::key_lparam(0, true, false)).propagate);  // auto-repeat
  }
  EXPECT_EQ(send(w, msg::key_up, vk::shift, msg::key_lparam(0, true, true)), 0);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(std::get<brix::ModifiersChangedEvent>(events[0]).modifiers.shift);
  EXPECT_FALSE(std::get<brix::ModifiersChangedEvent>(events[1]).modifiers.shift);

  events.clear();
  auto set_caps_lock = [](bool on) {
    detail::set_key_toggled(vk::capital, on);
    detail::sync_key_state(detail::live_keyboard_state());
  };
  set_caps_lock(true);
  handle_key_down(s, vk::capital, msg::key_lparam(0, false, false));
  EXPECT_EQ(send(w, msg::key_up, vk::capital, msg::key_lparam(0, true, true)), 1);  // no change, no event
  set_caps_lock(false);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::get<brix::ModifiersChangedEvent>(events[0]).capslock);

  events.clear();
  EXPECT_TRUE(handle_key_down(s, vk::packet, 0).propagate);
  EXPECT_TRUE(events.empty());
}

TEST_F(KeyboardEventsTest, AKeyDownCarriesItsRepeatFlag) {
  WindowsWindow& w = open_listening();
  KeyDownAnswer answer = handle_key_down(*w.state(), 'A', msg::key_lparam(0, true, false));
  EXPECT_TRUE(answer.handled);
  EXPECT_FALSE(answer.propagate);
  ASSERT_EQ(events.size(), 1u);
  const auto& key = std::get<brix::KeyDownEvent>(events[0]);
  EXPECT_TRUE(key.is_held);
  EXPECT_EQ(key.keystroke.key, "a");
}

struct RecordingInputHandler : brix::PlatformInputHandler {
  std::vector<std::string>* inserted;
  explicit RecordingInputHandler(std::vector<std::string>* out) : inserted(out) {}
  std::optional<brix::TextSelection> selected_text_range(bool) override { return std::nullopt; }
  std::optional<brix::TextRange> marked_text_range() override { return std::nullopt; }
  void replace_text_in_range(std::optional<brix::TextRange>, std::string_view text) override {
    inserted->emplace_back(text);
  }
  void replace_and_mark_text_in_range(std::optional<brix::TextRange>, std::string_view text,
                                      std::optional<brix::TextRange>) override {
    inserted->push_back("marked " + std::string(text));
  }
  std::optional<brix::Bounds<brix::Pixels>> bounds_for_range(brix::TextRange) override { return std::nullopt; }
  bool accepts_text_input() override { return true; }
};

TEST_F(KeyboardEventsTest, CharactersPairSurrogatesAndSkipControls) {
  WindowsWindow& w = open_listening();
  std::vector<std::string> inserted;
  w.state()->input_handler = std::make_unique<RecordingInputHandler>(&inserted);
  auto default_result = [&](uint64_t unit) {
    return host::win::default_window_proc(w.state()->hwnd, msg::character, unit, 0);
  };
  EXPECT_EQ(send(w, msg::character, 0xD83D), default_result(0xD83D));
  EXPECT_EQ(send(w, msg::character, 0xDE00), 0);
  EXPECT_EQ(send(w, msg::character, 0xDE00), default_result(0xDE00));  // alone: warned, nothing typed
  EXPECT_EQ(send(w, msg::character, 0x0D), default_result(0x0D));
  EXPECT_EQ(send(w, msg::character, 0x85), default_result(0x85));
  EXPECT_EQ(send(w, msg::character, 0xD83D), default_result(0xD83D));
  EXPECT_EQ(send(w, msg::character, u'\u00e9'), 0);  // a high surrogate followed by anything else is dropped
  EXPECT_EQ(inserted, (std::vector<std::string>{"\U0001F600", "\u00e9"}));
  EXPECT_NE(w.state()->input_handler, nullptr);
}

TEST(Utf16Test, DecodesPairsAndReplacesUnpairedOnlyWhenAsked) {
  EXPECT_EQ(utf8_from_utf16(u"a\u00e9\u20ac\U0001F600"), "a\u00e9\u20ac\U0001F600");
  EXPECT_FALSE(utf8_from_utf16(std::u16string(1, char16_t(0xD800))));
  EXPECT_EQ(utf8_from_utf16(std::u16string{char16_t(0xDC00), u'x'}, true), "\uFFFDx");
  EXPECT_EQ(first_code_point("\U0001F600!"), U'\U0001F600');
}

}  // namespace
}  // namespace brix_windows

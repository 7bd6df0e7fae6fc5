#include "framework_windows/keyboard_mapper.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "framework/testing/log_capture.h"
#include "host/win/keyboard.h"

namespace brix_windows {
namespace {

namespace vk = host::win::vk;

brix::Keystroke keystroke(std::string key, bool control, bool shift) {
  return brix::Keystroke{.key = std::move(key), .modifiers = {.control = control, .shift = shift}};
}

TEST(KeyboardMapperTest, TheUsLayoutsTablesNameItsPunctuationAndDigits) {
  // The keyboard of the default rules: the US layout.
  auto mapper = build_keyboard_mapper();
  const KeyboardMapperTables& t = mapper->tables();
  EXPECT_EQ(t.key_to_vk.at("/"), (std::pair<uint16_t, bool>{vk::oem_2, false}));
  EXPECT_EQ(t.key_to_vk.at("?"), (std::pair<uint16_t, bool>{vk::oem_2, true}));
  EXPECT_EQ(t.key_to_vk.at("!"), (std::pair<uint16_t, bool>{'1', true}));
  EXPECT_EQ(t.vk_to_key.at('7'), "7");
  EXPECT_EQ(t.vk_to_shifted_key.at('7'), "&");
  EXPECT_EQ(t.vk_to_key.at(vk::oem_3), "`");
  EXPECT_EQ(t.vk_to_shifted_key.at(vk::oem_3), "~");
}

// A layout whose '/' key types ':' unshifted and has nothing shifted, and whose '2' types '"'
// shifted (as some European layouts do).
KeyboardMapperTables odd_layout() {
  KeyboardMapperTables t;
  t.key_to_vk = {{":", {vk::oem_2, false}}, {"2", {'2', false}}, {"\"", {'2', true}}, {"/", {'7', true}}};
  t.vk_to_key = {{vk::oem_2, ":"}, {'2', "2"}, {'7', "7"}};
  t.vk_to_shifted_key = {{'2', "\""}, {'7', "/"}};
  return t;
}

TEST(KeyboardMapperTest, KeyEquivalentsFollowTheLayoutOrTheUsTable) {
  WindowsKeyboardMapper mapper(odd_layout());
  struct Case {
    const char* key;
    bool shift;
    bool use_us_table;
    const char* mapped_key;
    bool mapped_shift;
    const char* layout_key;
    bool layout_shift;
    const char* log;  // the line logged, if any, as "LEVEL message"
  };
  const Case cases[] = {
      // The layout's own keys.
      {"/", false, false, "/", false, "7", true, nullptr},
      {"\"", false, false, "\"", false, "2", true, nullptr},
      {"2", true, false, "\"", false, "2", true, nullptr},  // shift-2 is the shifted key
      {"a", false, false, "a", false, "a", false, nullptr},  // letters are not mapped
      // The US layout's places: ctrl-/ sits where the US '/' is.
      {"/", false, true, ":", false, ":", false, nullptr},
      {"@", false, true, "\"", false, "2", true, nullptr},
      {"a", false, true, "a", false, "a", false, nullptr},
      {"?", false, true, "?", false, "?", false,
       "ERROR Failed to map keystroke ctrl-? with virtual key '191' to a shifted key"},
      {"@", true, true, "\"", false, "2", true,
       "WARN Keystroke 'ctrl-shift-@' has both shift and a shifted key, this is likely a bug"},
      {"-", false, true, "-", false, "-", false,
       "ERROR Failed to map key equivalent 'ctrl--' to a valid key"},
  };
  auto& log = brix::testing::LogCapture::installed();
  log.take();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.use_us_table ? " us" : ""));
    brix::KeyEquivalent mapped = mapper.map_key_equivalent(keystroke(c.key, true, c.shift), c.use_us_table);
    EXPECT_EQ(mapped.keystroke.key, c.mapped_key);
    EXPECT_EQ(mapped.keystroke.modifiers.shift, c.mapped_shift);
    EXPECT_TRUE(mapped.keystroke.modifiers.control);
    EXPECT_EQ(mapped.layout_key, c.layout_key);
    EXPECT_EQ(mapped.layout_modifiers.shift, c.layout_shift);
    EXPECT_TRUE(mapped.layout_modifiers.control);
    std::vector<std::string> lines;
    for (const auto& line : log.take()) {
      EXPECT_EQ(line.target, "brix_windows::keyboard");
      lines.push_back(std::string(base::log::level_name(line.level)) + " " + line.message);
    }
    if (c.log) EXPECT_EQ(lines, std::vector<std::string>{c.log});
    else EXPECT_TRUE(lines.empty());
  }
}

}  // namespace
}  // namespace brix_windows

/*
 * Checks switch_setting against a table of texts, then env_value and env_switch against the live
 * environment. Each row of the table goes through three switches with different lists, so it shows
 * what one text does under each of them.
 */
#include "base/env_switch.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace base {
namespace {

// The texts of the program's three kinds of switch: on only for "1" or "true"; off only for
// "0"; and on for "1", off for "0", the caller's default otherwise.
std::optional<bool> on_for_one_or_true(std::optional<std::string_view> value) {
  // With no off texts the result is true or nothing, so "0" leaves the caller's default in place.
  return switch_setting(value, {"1", "true"}, {});
}
std::optional<bool> off_for_zero(std::optional<std::string_view> value) { return switch_setting(value, {}, {"0"}); }
std::optional<bool> one_or_zero(std::optional<std::string_view> value) { return switch_setting(value, {"1"}, {"0"}); }

// Labels a failed row; the quotes keep an empty value apart from an unset variable.
std::string shown(std::optional<std::string_view> value) {
  return value ? "\"" + std::string(*value) + "\"" : "(unset)";
}

TEST(EnvSwitchTest, OnlyTheTextsASwitchNamesSetIt) {
  struct Case {
    std::optional<std::string_view> value;
    std::optional<bool> one_or_true, zero_off, one_zero;
  };
  constexpr std::optional<bool> none;
  // The row for "0" reads none, false, false: the first switch does not name it, the other two
  // name it for off. The bytes c3 28 are not valid UTF-8, and are compared like any other text.
  const Case cases[] = {
      {"1", true, none, true},     {"true", true, none, none},     {"0", none, false, false},
      {"TRUE", none, none, none},  {"True", none, none, none},     {"yes", none, none, none},
      {"false", none, none, none}, {"01", none, none, none},       {"00", none, none, none},
      {" 1", none, none, none},    {"1 ", none, none, none},       {"", none, none, none},
      {"\xff", none, none, none},  {"\xc3\x28", none, none, none}, {std::nullopt, none, none, none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(on_for_one_or_true(c.value), c.one_or_true) << shown(c.value);
    EXPECT_EQ(off_for_zero(c.value), c.zero_off) << shown(c.value);
    EXPECT_EQ(one_or_zero(c.value), c.one_zero) << shown(c.value);
  }
}

TEST(EnvSwitchTest, TheVariableIsReadAsTheEnvironmentHoldsItNow) {
  constexpr const char* kVariable = "KIVORA_ENV_SWITCH_TEST";
  ::unsetenv(kVariable);
  EXPECT_EQ(env_value(kVariable), std::nullopt);
  EXPECT_EQ(env_switch(kVariable, {"1"}, {"0"}), std::nullopt);
  ::setenv(kVariable, "1", 1);
  EXPECT_EQ(env_value(kVariable), "1");
  EXPECT_EQ(env_switch(kVariable, {"1"}, {"0"}), true);
  ::setenv(kVariable, "0", 1);
  EXPECT_EQ(env_switch(kVariable, {"1"}, {"0"}), false);
  ::setenv(kVariable, "", 1);
  // An empty variable is set, but its text is in neither list, so the switch gets nothing, just as
  // when the variable is unset.
  EXPECT_EQ(env_switch(kVariable, {"1"}, {"0"}), std::nullopt);
  ::unsetenv(kVariable);
}

}  // namespace
}  // namespace base

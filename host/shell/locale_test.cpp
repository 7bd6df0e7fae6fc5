/*
 * Runs the locale lookup over a table of the three variables, where null stands for an unset one.
 */
#include "host/shell/locale.h"

#include <gtest/gtest.h>

#include "host/shell/testing/scoped_env.h"

namespace host::shell {
namespace {

using testing::ScopedEnv;

// The rows cover precedence, empty values being passed over, and the cutting of codeset and
// modifier. In the row with "POSIX" and "ja_JP" the name is empty: LC_MESSAGES has a value, so
// LANG is not consulted.
TEST(LocaleTest, FirstSetVariableGivesTheLocaleName) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* name;
  } cases[] = {
      {nullptr, nullptr, "zh_CN.UTF-8", "zh-CN"},
      {nullptr, "ja_JP.eucJP@mod", "en_US.UTF-8", "ja-JP"},
      {"de_DE@euro", "ja_JP", "en_US", "de-DE"},
      {"", "", "sr_RS@latin", "sr-RS"},
      {nullptr, nullptr, "C.UTF-8", ""},
      {nullptr, "POSIX", "ja_JP", ""},
      {nullptr, nullptr, nullptr, ""},
  };
  auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
  for (const auto& c : cases) {
    ScopedEnv all("LC_ALL", value(c.lc_all));
    ScopedEnv messages("LC_MESSAGES", value(c.lc_messages));
    ScopedEnv lang("LANG", value(c.lang));
    EXPECT_EQ(user_locale_name(), c.name) << (c.lang ? c.lang : "(unset)");
  }
}

}  // namespace
}  // namespace host::shell

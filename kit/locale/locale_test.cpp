/*
 * Checks the kit's translations through a real App global, with a fresh TestApp for each case. The
 * cases cover the known languages, the fallback to English, keys that are not in the table, and
 * how often observers of the global hear a change.
 */
#include "kit/locale/locale.h"

#include <gtest/gtest.h>

#include "framework/testing/test_app.h"

namespace brix_kit {
namespace {

using brix::App;
using brix::testing::TestApp;

TEST(LocaleTest, TranslatesThePlaceholderInEachLanguage) {
  struct Case {
    std::string_view code;
    std::string_view placeholder;
  };
  // "fr" is not a known code, so it must give the same text as "en".
  const Case cases[] = {
      {"en", "Select…"}, {"zh-CN", "请选择…"}, {"ja", "選択してください…"}, {"fr", "Select…"}, {"", "Select…"}};
  for (const Case& c : cases) {
    TestApp test;
    brix::AppMut app = test.borrow();
    app->update([&](App& app) {
      set_locale(app, c.code);
      EXPECT_EQ(translate(app, "Select.placeholder"), c.placeholder) << c.code;
    });
  }
}

TEST(LocaleTest, StartsInEnglishAndShowsAnUnknownKeyAsItself) {
  TestApp test;
  brix::AppMut app = test.borrow();
  app->update([](App& app) {
    EXPECT_EQ(locale(app), "en");
    EXPECT_EQ(translate(app, "TitleBar.close"), "Close");
    // The key matches no row of the table, so it comes back unchanged.
    EXPECT_EQ(translate(app, "No.such.key"), "No.such.key");
  });
}

TEST(LocaleTest, ASecondSetToTheSameLanguageNotifiesNobody) {
  TestApp test;
  brix::AppMut app = test.borrow();
  int heard = 0;
  brix::Subscription observing = app->observe_global<KitLocale>([&](App&) { ++heard; });
  app->update([](App& app) { set_locale(app, "ja"); });
  app->update([](App& app) { set_locale(app, "ja"); });
  // The first call finds no stored language and writes "ja", which counts once; the second finds
  // "ja" already there and returns before writing.
  EXPECT_EQ(heard, 1);
  app->update([](App& app) { EXPECT_EQ(translate(app, "TitleBar.close"), "閉じる"); });
}

}  // namespace
}  // namespace brix_kit

#include "src/core/i18n/translate.h"

#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "host/shell/testing/scoped_env.h"
#include "src/core/i18n/catalogue.h"
#include "src/core/i18n/embedded_catalogues.h"

namespace kivora::i18n {
namespace {

using enum Language;

struct Texts {
  const char* english;
  const char* chinese;
  const char* japanese;
};

TEST(TranslateTest, TextsOfEveryLanguage) {
  const Texts cases[] = {
      {"kivora settings", "kivora 设置", "kivora 設定"},
      {"Refresh now", "立即刷新", "今すぐ更新"},
      {"Updating…", "正在更新…", "更新中…"},
      {"Not updated yet", "尚未更新", "まだ更新されていません"},
      {"Least shown first", "最少显示优先", "表示回数の少ない順"},
      {"Newest to oldest", "从新到旧", "新しい順"},
      {"Random", "随机", "ランダム"},
      {"On", "开", "オン"},
      {"Off", "关", "オフ"},
      {"Only the installed app updates itself", "只有安装版应用会自动更新", "インストール版のアプリのみ自動更新されます"},
      {"Checking for updates…", "正在检查更新…", "更新を確認しています…"},
      {"You're up to date", "已是最新版本", "最新の状態です"},
      {"Couldn't check for updates", "无法检查更新", "更新を確認できませんでした"},
      {"Enter a valid http:// or https:// feed URL.", "请输入有效的 http:// 或 https:// 订阅源地址。",
       "有効な http:// または https:// のフィード URL を入力してください。"},
      {"No images found in this feed.", "此订阅源中没有找到图片。", "このフィードに画像が見つかりませんでした。"},
      {"RSS feed", "RSS 订阅源", "RSS フィード"},
      {"JSON channel", "JSON 频道", "JSON チャンネル"},
      {"Read article", "阅读文章", "記事を読む"},
      {"Free · 0 pt", "免费 · 0 积分", "無料 · 0 pt"},
      {"Start at login", "登录时启动", "ログイン時に起動"},
      // Not in the catalogues: shown in English.
      {"Quit", "Quit", "Quit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tr(English, c.english), c.english);
    EXPECT_EQ(tr(SimplifiedChinese, c.english), c.chinese);
    EXPECT_EQ(tr(Japanese, c.english), c.japanese);
    EXPECT_EQ(tr(uint8_t{0}, c.english), c.english);
    EXPECT_EQ(tr(uint8_t{1}, c.english), c.chinese);
    EXPECT_EQ(tr(uint8_t{2}, c.english), c.japanese);
    EXPECT_EQ(tr(uint8_t{7}, c.english), c.english);
  }
}

TEST(TranslateTest, EnglishAndMissingTextsAreTheSourceItself) {
  std::string_view source = "Some text nobody translated";
  EXPECT_EQ(tr(English, source).data(), source.data());
  EXPECT_EQ(tr(Japanese, source).data(), source.data());
}

TEST(TranslateFormatTest, FillsThePlaceholdersOfTheTranslationInOrder) {
  const Texts cases[] = {
      {"Imported RSS feed: Daily shots (12 wallpapers)", "已导入RSS 订阅源：Daily shots（12 张壁纸）",
       "RSS フィードをインポートしました：Daily shots（壁紙 12 枚）"},
  };
  for (const auto& c : cases) {
    for (auto [language, expected] : {std::pair{English, c.english}, std::pair{SimplifiedChinese, c.chinese},
                                      std::pair{Japanese, c.japanese}}) {
      EXPECT_EQ(tr_format(language, "Imported {}: {} ({} wallpapers)", tr(language, "RSS feed"), "Daily shots", 12),
                expected);
    }
  }
  EXPECT_EQ(tr_format(Japanese, "Downloading version {} ({}%)", "0.1.11", 40),
            "バージョン 0.1.11 をダウンロード中（40%）");
  EXPECT_EQ(tr_format(uint8_t{1}, "Sources: {} of {} subscribed", 3, 8), "来源：已订阅 3，共 8");
  EXPECT_EQ(tr_format(Japanese, "Sources: {} of {} subscribed", 3, 8), "ソース：3 / 8 件を購読中");
  EXPECT_EQ(tr_format(English, "Last update {}: {} of {} feeds OK", "08:05", 4, 5), "Last update 08:05: 4 of 5 feeds OK");
}

TEST(TranslateFormatTest, SurplusArgumentsAreIgnoredAndMissingOnesLeavePlaceholders) {
  EXPECT_EQ(tr_format(English, "{} / {} channels", 2), "2 / {} channels");
  EXPECT_EQ(tr_format(SimplifiedChinese, "{} / {} channels", 2), "2 / {} 个频道");
  EXPECT_EQ(tr_format(English, "Version {}", "0.1.10", "extra"), "Version 0.1.10");
  EXPECT_EQ(tr_format(English, "No placeholder", 1), "No placeholder");
  EXPECT_EQ(tr_format(English, "{}{}", "{}", "x"), "{}x") << "an argument's own braces are not placeholders";
}

size_t placeholders(std::string_view text) {
  size_t count = 0;
  for (size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++count;
  return count;
}

TEST(EmbeddedCataloguesTest, BothTranslateTheSameTextsAndKeepTheirPlaceholders) {
  Catalogue chinese = parse_po_catalogue(kSimplifiedChineseCatalogue);
  Catalogue japanese = parse_po_catalogue(kJapaneseCatalogue);
  EXPECT_NE(kSimplifiedChineseCatalogue.find("\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: zh-CN\\n\"\n"),
            std::string_view::npos);
  EXPECT_NE(kJapaneseCatalogue.find("\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: ja\\n\"\n"),
            std::string_view::npos);

  // Every entry made it into the map: no msgid was lost to a parsing slip.
  const std::regex msgid_line("^msgid \"(.+)\"$", std::regex::multiline);
  std::string text(kJapaneseCatalogue);
  std::set<std::string> listed;
  for (std::sregex_iterator it(text.begin(), text.end(), msgid_line), end; it != end; ++it) listed.insert((*it)[1]);
  EXPECT_EQ(japanese.size(), listed.size());
  EXPECT_GT(japanese.size(), 150u);

  ASSERT_EQ(chinese.size(), japanese.size());
  for (const auto& [source, translation] : chinese) {
    ASSERT_TRUE(japanese.contains(source)) << source;
    EXPECT_EQ(placeholders(translation), placeholders(source)) << source;
    EXPECT_EQ(placeholders(japanese.at(source)), placeholders(source)) << source;
  }
}

TEST(LanguageTest, CodesAndTheDefaultFromTheLocale) {
  for (Language language : {English, SimplifiedChinese, Japanese}) {
    EXPECT_EQ(language_from_code(language_code(language)), language);
  }
  EXPECT_EQ(language_code(SimplifiedChinese), "zh-CN");
  EXPECT_EQ(language_from_code("zh"), std::nullopt);

  const std::pair<const char*, Language> locales[] = {
      {"zh-CN", SimplifiedChinese}, {"ZH-TW", SimplifiedChinese}, {"zh", SimplifiedChinese},
      {"ja-JP", Japanese},          {"Ja", Japanese},              {"en-GB", English},
      {"z", English},               {"", English},                 {"jv-ID", English},
  };
  for (const auto& [locale, language] : locales) EXPECT_EQ(language_for_locale(locale), language) << locale;

  host::shell::testing::ScopedEnv all("LC_ALL", std::nullopt);
  host::shell::testing::ScopedEnv messages("LC_MESSAGES", std::nullopt);
  host::shell::testing::ScopedEnv lang("LANG", "ja_JP.UTF-8");
  EXPECT_EQ(default_language(), Japanese);
}

}  // namespace
}  // namespace kivora::i18n

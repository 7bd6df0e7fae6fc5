#include <gtest/gtest.h>

#include <fmt/format.h>

#include "src/core/config/config.h"
#include "src/core/config/selection_test_support.h"
#include "lib/json/json.h"

namespace kivora {
namespace {

using host::shell::testing::ScopedEnv;

const std::string kDefaultDocument = fmt::format(R"({{
  "site_url": "{}",
  "language": "en",
  "designer": null,
  "subscriptions": [],
  "source_memory": "global",
  "selected_sources": null,
  "designer_subscriptions": {{}},
  "profiles": [],
  "active_profile": "",
  "refresh_minutes": 5,
  "concurrency": 6,
  "rotate_minutes": 3,
  "strategy": "least_shown",
  "news_hours": 24,
  "show_widget": true,
  "show_hotspots": true,
  "hotspot_mode": "always",
  "hotspot_seconds": 10,
  "custom_desktop_overrides": {{}},
  "custom_only_mode": false,
  "external_feeds": [],
  "external_only_mode": false,
  "send_telemetry": true,
  "widget_position": null
}})",
                                                 deployment::site_url);

Config read(std::string_view document) {
  ScopedEnv locale("LC_ALL", "en_US.UTF-8");
  auto config = json::json_read_document<Config>(document);
  EXPECT_TRUE(config.ok()) << document << ": " << config.error().to_string();
  return config.ok() ? std::move(config).take() : Config{};
}

std::string read_error(std::string_view document) {
  auto config = json::json_read_document<Config>(document);
  return config.ok() ? "read" : config.error().to_string();
}

TEST(ConfigJsonTest, DefaultRecordIsWrittenWithAll24KeysInOrder) {
  EXPECT_EQ(json::json_write_pretty(testing::english_config()), kDefaultDocument);
}

TEST(ConfigJsonTest, DefaultLanguageFollowsTheLocale) {
  struct Case {
    const char* locale;
    Language language;
  } cases[] = {{"zh_TW.UTF-8", Language::SimplifiedChinese}, {"ZH", Language::SimplifiedChinese},
               {"ja_JP.UTF-8", Language::Japanese},          {"de_DE.UTF-8", Language::English},
               {"C", Language::English},                     {"z", Language::English}};
  for (const Case& c : cases) {
    ScopedEnv locale("LC_ALL", c.locale);
    EXPECT_EQ(Config{}.language, c.language) << c.locale;
  }
}

TEST(ConfigJsonTest, EmptyObjectAndEmptyArrayReadAsTheDefaults) {
  EXPECT_EQ(read("{}"), testing::english_config());
  EXPECT_EQ(read("[]"), testing::english_config());
}

TEST(ConfigJsonTest, FilledRecordIsWrittenAsIndentedJson) {
  Config config = testing::english_config();
  config.site_url = "https://example.test";
  config.language = Language::Japanese;
  config.designer = "ada";
  config.subscriptions = {"a1", "a3"};
  config.source_memory = SourceMemory::PerDesigner;
  config.selected_sources = std::vector<std::string>{};
  config.designer_subscriptions = {{"ada", {"a1"}}};
  config.profiles = {SourceProfile{"default", "", std::nullopt, {}}};
  config.active_profile = "default";
  config.strategy = Strategy::Random;
  config.hotspot_mode = HotspotMode::NewsPopup;
  config.custom_desktop_overrides = {{"combo", false}};
  config.external_feeds = {ExternalFeedSource{"f1", "https://feed.test/a.xml", ExternalFeedKind::Rss, "A \"feed\"",
                                              true, {}, {"k"}}};
  config.widget_position = std::array<float, 2>{0.25f, 1.0f};

  EXPECT_EQ(json::json_write_pretty(config), R"({
  "site_url": "https://example.test",
  "language": "ja",
  "designer": "ada",
  "subscriptions": [
    "a1",
    "a3"
  ],
  "source_memory": "per_designer",
  "selected_sources": [],
  "designer_subscriptions": {
    "ada": [
      "a1"
    ]
  },
  "profiles": [
    {
      "id": "default",
      "name": "",
      "selected_sources": null,
      "designer_subscriptions": {}
    }
  ],
  "active_profile": "default",
  "refresh_minutes": 5,
  "concurrency": 6,
  "rotate_minutes": 3,
  "strategy": "random",
  "news_hours": 24,
  "show_widget": true,
  "show_hotspots": true,
  "hotspot_mode": "news_popup",
  "hotspot_seconds": 10,
  "custom_desktop_overrides": {
    "combo": false
  },
  "custom_only_mode": false,
  "external_feeds": [
    {
      "id": "f1",
      "url": "https://feed.test/a.xml",
      "kind": "rss",
      "title": "A \"feed\"",
      "enabled": true,
      "selected_channels": [],
      "known_channels": [
        "k"
      ]
    }
  ],
  "external_only_mode": false,
  "send_telemetry": true,
  "widget_position": [
    0.25,
    1.0
  ]
})");
}

TEST(ConfigJsonTest, WrittenRecordReadsBackTheSame) {
  Config config = testing::english_config();
  config.designer = "ada";
  config.selected_sources = std::vector<std::string>{"news", "tech"};
  config.designer_subscriptions = {{"ada", {"a1", "a3"}}, {"bo", {}}, {"cy", {"c1"}}};
  config.profiles = {SourceProfile{"default", "", std::nullopt, {{"x", {"1"}}, {"y", {}}}},
                     SourceProfile{"p", "Mine", std::vector<std::string>{}, {}}};
  config.custom_desktop_overrides = {{"a", true}, {"b", false}, {"c", true}};
  config.external_feeds = {ExternalFeedSource{"b", "https://b.test", ExternalFeedKind::Bundle, "B", true, {"x"}, {}}};
  config.refresh_minutes = 4294967295u;
  config.widget_position = std::array<float, 2>{0.1f, 0.7f};
  EXPECT_EQ(read(json::json_write_pretty(config)), config);
}

TEST(ConfigJsonTest, AcceptedForms) {
  EXPECT_EQ(read(R"({"strategy":{"random":null}})").strategy, Strategy::Random);
  EXPECT_EQ(read(R"({"language":"zh-CN"})").language, Language::SimplifiedChinese);
  EXPECT_EQ(read(R"({"unknown":{"deep":[1,2,{"x":null}]},"news_hours":9})").news_hours, 9u);
  EXPECT_EQ(read(R"({"refresh_minutes":4294967295})").refresh_minutes, 4294967295u);
  EXPECT_EQ(read(R"({"designer":null})").designer, std::nullopt);

  EXPECT_EQ(read(R"({"selected_sources":[]})").selected_sources, std::vector<std::string>{});
  EXPECT_EQ(read(R"({"selected_sources":null})").selected_sources, std::nullopt);

  auto position = read(R"({"widget_position":[0.25,1]})").widget_position;
  ASSERT_TRUE(position.has_value());
  EXPECT_EQ((*position)[0], 0.25f);
  EXPECT_EQ((*position)[1], 1.0f);
  EXPECT_EQ(read(R"({"widget_position":null})").widget_position, std::nullopt);

  Config maps = read(R"({"designer_subscriptions":{"a":["1"],"a":["2"]},"custom_desktop_overrides":{"c":true,"c":false}})");
  EXPECT_EQ(maps.designer_subscriptions, (DesignerSubscriptions{{"a", {"2"}}}));
  EXPECT_EQ(maps.custom_desktop_overrides, (std::unordered_map<std::string, bool>{{"c", false}}));

  // The array form: the values in key order, defaults for the rest.
  Config array = read(R"(["https://x.test","ja",null,["s"]])");
  EXPECT_EQ(array.site_url, "https://x.test");
  EXPECT_EQ(array.language, Language::Japanese);
  EXPECT_EQ(array.subscriptions, std::vector<std::string>{"s"});
  EXPECT_EQ(array.refresh_minutes, 5u);
}

TEST(ConfigJsonTest, FeedSourceAndPresetForms) {
  Config config = read(R"({"external_feeds":[{},{"kind":{"bundle":null},"enabled":true}],
                           "profiles":[["a","b"],{"selected_sources":[],"designer_subscriptions":{"d":["1"],"d":["2"]}}]})");
  ASSERT_EQ(config.external_feeds.size(), 2u);
  EXPECT_EQ(config.external_feeds[0], ExternalFeedSource{});
  EXPECT_EQ(config.external_feeds[0].kind, ExternalFeedKind::Channel);
  EXPECT_FALSE(config.external_feeds[0].enabled);
  EXPECT_EQ(config.external_feeds[1].kind, ExternalFeedKind::Bundle);
  ASSERT_EQ(config.profiles.size(), 2u);
  EXPECT_EQ(config.profiles[0], (SourceProfile{"a", "b", std::nullopt, {}}));
  EXPECT_EQ(config.profiles[1], (SourceProfile{"", "", std::vector<std::string>{}, {{"d", {"2"}}}}));
}

TEST(ConfigJsonTest, UsableFeeds) {
  struct Case {
    ExternalFeedKind kind;
    bool enabled;
    std::vector<std::string> selected;
    bool usable;
  } cases[] = {
      {ExternalFeedKind::Bundle, true, {}, false},   {ExternalFeedKind::Bundle, true, {"c"}, true},
      {ExternalFeedKind::Bundle, false, {"c"}, false}, {ExternalFeedKind::Rss, true, {}, true},
      {ExternalFeedKind::Channel, true, {}, true},   {ExternalFeedKind::Channel, false, {}, false},
  };
  for (const Case& c : cases) {
    ExternalFeedSource feed;
    feed.kind = c.kind;
    feed.enabled = c.enabled;
    feed.selected_channels = c.selected;
    EXPECT_EQ(feed.usable(), c.usable) << static_cast<int>(c.kind) << " " << c.enabled;
  }
}

TEST(ConfigJsonTest, RejectedDocuments) {
  struct Case {
    std::string document;
    std::string error;  // the message before " at line"
  } cases[] = {
      {R"({"refresh_minutes":-5})", "invalid value: integer `-5`, expected u32"},
      {R"({"refresh_minutes":5.0})", "invalid type: floating point `5.0`, expected u32"},
      {R"({"refresh_minutes":"5"})", "invalid type: string \"5\", expected u32"},
      {R"({"concurrency":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"news_hours":1e1})", "invalid type: floating point `10.0`, expected u32"},
      {R"({"hotspot_seconds":null})", "invalid type: null, expected u32"},
      {R"({"strategy":"Random"})", "unknown variant `Random`, expected one of `least_shown`, `sequential`, `random`"},
      {R"({"source_memory":"x"})", "unknown variant `x`, expected `global` or `per_designer`"},
      {R"({"language":"EN"})", "unknown variant `EN`, expected one of `en`, `zh-CN`, `ja`"},
      {R"({"language":"en","language":"ja"})", "duplicate field `language`"},
      {R"({"site_url":null})", "invalid type: null, expected a string"},
      {R"({"active_profile":null})", "invalid type: null, expected a string"},
      {R"({"show_widget":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"subscriptions":null})", "invalid type: null, expected a sequence"},
      {R"({"designer_subscriptions":{"a":"x"}})", "invalid type: string \"x\", expected a sequence"},
      {R"({"custom_desktop_overrides":{"a":1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"widget_position":[1]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"widget_position":[1,2,3]})", "trailing characters"},
      {R"({"external_feeds":[{"kind":"RSS"}]})", "unknown variant `RSS`, expected one of `bundle`, `channel`, `rss`"},
      {R"({"external_feeds":[{"enabled":null}]})", "invalid type: null, expected a boolean"},
      {R"({"external_feeds":[{"id":"a","id":"b"}]})", "duplicate field `id`"},
      {R"({"external_feeds":[7]})", "invalid type: integer `7`, expected struct ExternalFeedSource"},
      {R"({"profiles":[{"name":null}]})", "invalid type: null, expected a string"},
      {R"({"profiles":null})", "invalid type: null, expected a sequence"},
      {R"({"profiles":["a"]})", "invalid type: string \"a\", expected struct SourceProfile"},
      {R"({"profiles":[["a","b",null,{},1]]})", "trailing characters"},
      {"\xEF\xBB\xBF{}", "expected value"},
      {"", "EOF while parsing a value"},
      {"5", "invalid type: integer `5`, expected struct Config"},
      {"{} {}", "trailing characters"},
  };
  for (const Case& c : cases) {
    std::string error = read_error(c.document);
    EXPECT_EQ(error.substr(0, error.find(" at line")), c.error) << c.document;
  }
  EXPECT_EQ(read_error(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(read_error("\xEF\xBB\xBF{}"), "expected value at line 1 column 1");
}

TEST(ConfigJsonTest, ArrayFormTakesAtMost24Values) {
  std::string values = R"("https://x.test","en",null,[],"global",null,{},[],"",5,6,3,"least_shown",24,true,true,)"
                       R"("always",10,{},false,[],false,true,null)";
  EXPECT_EQ(read("[" + values + "]"), read("{\"site_url\":\"https://x.test\"}"));
  EXPECT_EQ(read_error("[" + values + ",1]").substr(0, 19), "trailing characters");
}

}  // namespace
}  // namespace kivora

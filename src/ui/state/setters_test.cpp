/*
 * Exercises each setter through the StoreTest fixture and looks at its effects from outside: the
 * JSON text saved, the messages sent and what was posted to the UI. start() builds the context, so
 * files, environment variables and state that a test depends on are prepared before it. sent()
 * hands over only the messages since its last call, which is why loops can expect exactly one per
 * step. In each message the second byte is the ConfigChange kind: 0 for Sources, 1 for Timers, 2
 * for Display and 3 for Concurrency.
 */
#include "src/ui/state/setters.h"

#include <gtest/gtest.h>

#include <functional>

#include "framework/testing/test_app.h"
#include "host/shell/testing/scoped_env.h"
#include "kit/locale/locale.h"
#include "src/ui/state/store_test_support.h"

namespace kivora::ui::state {
namespace {

using testing::StoreTest;

class SettersTest : public StoreTest {};

// `typed` is the raw value given to the setter, `stored` the JSON text expected in the file after
// clamping, and `kind` the second byte of the message.
struct NumberCase {
  const char* key;
  void (*set)(app::AppShared&, int32_t);
  int32_t typed;
  const char* stored;
  uint8_t kind;
};

TEST_F(SettersTest, NumbersAreClampedSavedAndAnnounced) {
  // The values lie just outside, on or well inside the limits: hours of 7 and 49 become 8 and 48,
  // and INT32_MAX seconds become 30.
  const NumberCase cases[] = {
      {"refresh_minutes", set_refresh_minutes, 0, "1", 1},
      {"refresh_minutes", set_refresh_minutes, -5, "1", 1},
      {"refresh_minutes", set_refresh_minutes, 61, "60", 1},
      {"refresh_minutes", set_refresh_minutes, 30, "30", 1},
      {"concurrency", set_concurrency, 100, "16", 3},
      {"concurrency", set_concurrency, 0, "1", 3},
      {"rotate_minutes", set_rotate_minutes, 0, "1", 1},
      {"rotate_minutes", set_rotate_minutes, 60, "60", 1},
      {"news_hours", set_news_hours, 7, "8", 2},
      {"news_hours", set_news_hours, 49, "48", 2},
      {"hotspot_seconds", set_hotspot_seconds, 2, "3", 2},
      {"hotspot_seconds", set_hotspot_seconds, INT32_MAX, "30", 2},
  };
  // One context serves all the cases, so each starts from the value the previous one left.
  app::AppShared& context = start();
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.typed));
    c.set(context, c.typed);
    EXPECT_EQ(saved(c.key), c.stored);
    EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, c.kind}}));
  }
  // The last concurrency case typed 0, so the value in memory must be the clamped 1, matching the
  // file.
  EXPECT_EQ(context.config.copy().concurrency, 1u);
}

// `stored` includes the quotes because it is compared with the raw JSON text of a string value.
struct SelectCase {
  const char* key;
  std::function<void(const std::shared_ptr<app::AppShared>&, std::optional<size_t>)> select;
  size_t index;
  const char* stored;
};

TEST_F(SettersTest, ChoicesMapTheirIndexAndAnIndexPastTheItemsToTheFirst) {
  // Index 2 is valid for strategy, which has three items, but past the end for source_memory,
  // which has two and so falls back to "global".
  const SelectCase cases[] = {
      {"strategy", on_strategy_select, 1, "\"sequential\""},
      {"strategy", on_strategy_select, 2, "\"random\""},
      {"strategy", on_strategy_select, 5, "\"least_shown\""},
      {"source_memory", on_source_memory_select, 1, "\"per_designer\""},
      {"source_memory", on_source_memory_select, 2, "\"global\""},
      {"hotspot_mode", on_hotspot_mode_select, 1, "\"news_popup\""},
      {"hotspot_mode", on_hotspot_mode_select, 7, "\"always\""},
  };
  start();
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.index));
    c.select(shared, c.index);
    EXPECT_EQ(saved(c.key), c.stored);
    EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 2}}));
  }
}

TEST_F(SettersTest, AChoiceWithoutAnIndexOrContextDoesNothing) {
  start();
  on_strategy_select(shared, std::nullopt);
  on_strategy_select(nullptr, 1);
  // "(absent)" stands for a key that was not written, so neither call led to a saved strategy.
  EXPECT_EQ(saved("strategy"), "(absent)");
  EXPECT_TRUE(sent().empty());
}

TEST_F(SettersTest, ALanguageAppliesToTheThemeThenIsSavedAndFollowedByTheTray) {
  start();
  brix::testing::TestApp test;
  brix::AppMut app = test.borrow();
  // Index 9 lies past the three languages and has to end as "en" in the file and in the theme
  // alike.
  const std::pair<size_t, const char*> cases[] = {{1, "zh-CN"}, {2, "ja"}, {9, "en"}};
  for (const auto& [index, code] : cases) {
    SCOPED_TRACE(index);
    app->update([&](brix::App& inner) { on_language_select(shared, index, inner); });
    EXPECT_EQ(saved("language"), std::string("\"") + code + "\"");
    // The locale is set by the theme step, so this shows that it got the mapped language and not
    // the raw index.
    EXPECT_EQ(brix_kit::locale(*app), brix::SharedString(code));
    EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));
  }
  // One tray model is posted per language change; the second, at index 1, belongs to the Japanese
  // case.
  ASSERT_EQ(ui().trays.size(), 3u);
  EXPECT_EQ(ui().trays[1].language, Language::Japanese);
}

TEST_F(SettersTest, TheTraySwitchesSaveAnnounceAndPostTheMenu) {
  app::AppShared& context = start();
  set_show_widget(context, false);
  EXPECT_EQ(saved("show_widget"), "false");
  set_show_hotspots(context, false);
  EXPECT_EQ(saved("show_hotspots"), "false");
  // Read once after both switches, so both Display messages arrive together.
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 2}, {3, 2}}));
  ASSERT_EQ(ui().trays.size(), 2u);
  EXPECT_FALSE(ui().trays[0].show_widget);
  // Each model is a picture of its own moment: the first was posted before the hotspots were
  // switched off.
  EXPECT_TRUE(ui().trays[0].show_hotspots);
  EXPECT_FALSE(ui().trays[1].show_hotspots);
}

TEST_F(SettersTest, TheOnlyModesExcludeEachOther) {
  app::AppShared& context = start();
  // The refused request still goes through change_config, so false is saved and a message is sent.
  set_external_only_mode(context, true);
  EXPECT_EQ(saved("external_only_mode"), "false") << "no feed is imported";
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));

  // The feed is added directly to the configuration, so it causes no message and does not affect
  // the count at the end.
  context.config.lock()->external_feeds.push_back(
      kivora::testing::imported_feed("ext_1", "https://a.example/f", ExternalFeedKind::Channel));
  // Turned on first so that the next call has a mode to switch off.
  set_custom_only_mode(context, true);
  set_external_only_mode(context, true);
  EXPECT_EQ(saved("external_only_mode"), "true");
  EXPECT_EQ(saved("custom_only_mode"), "false");
  set_custom_only_mode(context, true);
  EXPECT_EQ(saved("external_only_mode"), "false");
  set_custom_only_mode(context, false);
  EXPECT_EQ(saved("custom_only_mode"), "false");
  EXPECT_EQ(saved("external_only_mode"), "false") << "turning a mode off never turns the other on";
  // Four setter calls since the last read give four messages, including the one that only turned a
  // mode off.
  EXPECT_EQ(sent().size(), 4u);
}

TEST_F(SettersTest, ACustomSubscriptionsDesktopSwitchIsRemembered) {
  app::AppShared& context = start();
  set_custom_desktop_override(context, "combo-1", false);
  // The object maps the subscription's id to the switch, so an explicit false is stored and not
  // just left out.
  EXPECT_EQ(saved("custom_desktop_overrides"), R"({"combo-1":false})");
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));
}

TEST_F(SettersTest, SwitchingTheUsageReportOffClearsTheCounters) {
  // Every counter starts above zero, so a zero in the saved text can only come from the clearing.
  state.telemetry.rotations = 4;
  state.telemetry.manual_next = 1;
  state.telemetry.widget_expands = 2;
  state.telemetry.article_clicks = 3;
  state.telemetry.sync_ok = 5;
  state.telemetry.sync_fail = 6;
  state.telemetry.dl_fast = 7;
  state.telemetry.dl_medium = 8;
  state.telemetry.dl_slow = 9;
  state.telemetry.source_clicks["news"] = 2;
  // This field is no counter and must survive the clearing.
  state.telemetry.first_seen_day = "2026-01-02";
  app::AppShared& context = start();
  set_send_telemetry(context, true);
  EXPECT_FALSE(std::filesystem::exists(state_file())) << "switching it on changes nothing";
  set_send_telemetry(context, false);
  EXPECT_EQ(saved("send_telemetry"), "false");
  // Both directions change the configuration and are announced; only switching off also writes the
  // state file.
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 2}, {3, 2}}));
  const std::string telemetry = saved_state("telemetry");
  for (const char* counter : {"rotations", "manual_next", "widget_expands", "article_clicks", "sync_ok", "sync_fail",
                              "dl_fast", "dl_medium", "dl_slow"}) {
    // The search includes the key's quotes and the value, so a counter that is missing from the
    // file fails just like one that is not zero.
    EXPECT_NE(telemetry.find(std::string("\"") + counter + "\":0"), std::string::npos)
        << counter << " in " << telemetry;
  }
  EXPECT_NE(telemetry.find("\"source_clicks\":{}"), std::string::npos) << telemetry;
  EXPECT_NE(telemetry.find("\"first_seen_day\":\"2026-01-02\""), std::string::npos) << telemetry;
}

TEST_F(SettersTest, TheAutostartSwitchWritesTheEntryAndPublishesWhatIsStored) {
  base::testing::TempDir home;
  // Both variables point into the temporary directory, so the test writes its entry there and
  // leaves the real login entries of the user alone.
  host::shell::testing::ScopedEnv home_variable{"HOME", home.path().string()};
  host::shell::testing::ScopedEnv config_home{"XDG_CONFIG_HOME", (home / "config").string()};
  app::AppShared& context = start();
  set_autostart(context, true);
  EXPECT_TRUE(std::filesystem::exists(home / "config/autostart/kivora.desktop"));
  ASSERT_EQ(ui().snapshots.size(), 1u);
  EXPECT_TRUE(ui().snapshots[0].autostart) << "read back from the entry as the snapshot is posted";
  set_autostart(context, false);
  EXPECT_FALSE(std::filesystem::exists(home / "config/autostart/kivora.desktop"));
  // Each call publishes one snapshot, so the second shows the state after the removal.
  ASSERT_EQ(ui().snapshots.size(), 2u);
  EXPECT_FALSE(ui().snapshots[1].autostart);
  EXPECT_TRUE(sent().empty()) << "the entry is no setting of config.json";
}

TEST_F(SettersTest, AFailedSaveStillChangesTheValueAndAnnouncesIt) {
  std::filesystem::create_directories(config_file());  // a folder where the file should go
  app::AppShared& context = start();
  set_news_hours(context, 12);
  // The change in memory stands although the write failed, and the message below still goes out,
  // so the running program follows the new value.
  EXPECT_EQ(context.config.copy().news_hours, 12u);
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 2}}));
}

}  // namespace
}  // namespace kivora::ui::state

#include "src/app/tray/menu.h"

#include <gtest/gtest.h>

namespace kivora::tray {
namespace {

using i18n::Language;

struct Row {
  std::string label;
  uint32_t id;
  bool enabled;
  bool checked;
};

std::vector<Row> rows(const TrayMenu& menu) {
  std::vector<Row> out;
  for (const auto& item : menu.items) {
    if (item.separator) out.push_back({"-", 0, false, false});
    else out.push_back({item.label, item.id, item.enabled, item.checked});
  }
  return out;
}

void expect_rows(const TrayMenu& menu, const std::vector<Row>& expected) {
  auto actual = rows(menu);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].label, expected[i].label) << i;
    EXPECT_EQ(actual[i].id, expected[i].id) << i;
    EXPECT_EQ(actual[i].enabled, expected[i].enabled) << i;
    EXPECT_EQ(actual[i].checked, expected[i].checked) << i;
  }
}

app::TrayMenuModel model(Language language, bool updating = false) {
  app::TrayMenuModel m;
  m.language = language;
  m.updating = updating;
  m.show_widget = true;
  m.presets = {{"default", "", true}, {"work", "Work", false}};
  return m;
}

TEST(TrayMenuTest, ItemsIdsAndLabelsInEveryLanguage) {
  expect_rows(build_menu(model(Language::English)), {{"Next wallpaper", 512, true, false},
                                                      {"Refresh now", 513, true, false},
                                                      {"-", 0, false, false},
                                                      {"Show news widget", 514, true, true},
                                                      {"Show hotspots", 515, true, false},
                                                      {"-", 0, false, false},
                                                      {"Settings…", 516, true, false},
                                                      {"Quit", 517, true, false}});
  expect_rows(build_menu(model(Language::SimplifiedChinese)), {{"下一张壁纸", 512, true, false},
                                                               {"立即刷新", 513, true, false},
                                                               {"-", 0, false, false},
                                                               {"显示新闻组件", 514, true, true},
                                                               {"显示注视点", 515, true, false},
                                                               {"-", 0, false, false},
                                                               {"设置…", 516, true, false},
                                                               {"退出", 517, true, false}});
  expect_rows(build_menu(model(Language::Japanese)), {{"次の壁紙", 512, true, false},
                                                      {"今すぐ更新", 513, true, false},
                                                      {"-", 0, false, false},
                                                      {"ニュースウィジェットを表示", 514, true, true},
                                                      {"注目ポイントを表示", 515, true, false},
                                                      {"-", 0, false, false},
                                                      {"設定…", 516, true, false},
                                                      {"終了", 517, true, false}});
}

TEST(TrayMenuTest, WhileARefreshRunsTheSecondItemIsDisabledAndLaterIdsDoNotShift) {
  TrayMenu menu = build_menu(model(Language::English, true));
  EXPECT_EQ(menu.items[1].label, "Updating…");
  EXPECT_FALSE(menu.items[1].enabled);
  EXPECT_EQ(menu.items[1].id, 513u);
  EXPECT_EQ(menu.items.back().id, 517u);
  EXPECT_EQ(command_for(menu, 513), (MenuCommand{TrayAction::refresh_now, {}}));
}

TEST(TrayMenuTest, PresetsShowOnlyWhenEnabledWithTwoOrMore) {
  app::TrayMenuModel m = model(Language::Japanese);
  m.presets_enabled = true;
  m.presets.push_back({"home", "Home", true});
  TrayMenu menu = build_menu(m);
  expect_rows(menu, {{"次の壁紙", 512, true, false},
                     {"今すぐ更新", 513, true, false},
                     {"-", 0, false, false},
                     {"ニュースウィジェットを表示", 514, true, true},
                     {"注目ポイントを表示", 515, true, false},
                     {"ソースプリセット", 0, false, false},
                     {"  デフォルト", 516, true, false},
                     {"  Work", 517, true, false},
                     {"  Home", 518, true, true},  // the last active one
                     {"-", 0, false, false},
                     {"設定…", 519, true, false},
                     {"終了", 520, true, false}});
  EXPECT_EQ(command_for(menu, 517), (MenuCommand{TrayAction::choose_preset, "work"}));

  m.presets.resize(1);
  EXPECT_EQ(build_menu(m).items.size(), 8u);
}

TEST(TrayMenuTest, DismissedOrUnknownIdsRunNothing) {
  TrayMenu menu = build_menu(model(Language::English));
  EXPECT_EQ(command_for(menu, 0), std::nullopt);
  EXPECT_EQ(command_for(menu, 511), std::nullopt);
  EXPECT_EQ(command_for(menu, 518), std::nullopt);
  EXPECT_EQ(command_for(menu, 512), (MenuCommand{TrayAction::next_wallpaper, {}}));
  EXPECT_EQ(command_for(menu, 517), (MenuCommand{TrayAction::quit, {}}));
}

}  // namespace
}  // namespace kivora::tray

#include "src/app/custom_view.h"

#include <gtest/gtest.h>

#include "src/app/app_test_support.h"
#include "src/app/resolution_tier.h"

namespace kivora::app {
namespace {

using namespace testing;

CatalogDesigner catalog_designer(int64_t id, std::string name, bool locked = false) {
  CatalogDesigner made;
  made.id = id;
  made.name = std::move(name);
  made.locked = locked;
  made.capabilities = {{"4:3", {"1K"}}, {"16:9", {"1k", "2K", "4K"}}};
  return made;
}

CatalogSource catalog_source(int64_t id, std::string title, std::optional<double> avg_daily_news = std::nullopt) {
  CatalogSource made;
  made.id = id;
  made.title = std::move(title);
  made.avg_daily_news = avg_daily_news;
  return made;
}

// Designers 3 (locked) and 7; sources 12 (free at 16:9 up to 2K), 13 (2.5 a day), 14 (no
// count), 15 (locked).
CustomCatalog sample_catalog() {
  CustomCatalog catalog;
  catalog.enabled = true;
  catalog.designers = {catalog_designer(3, "locked one", true), catalog_designer(7, "seven")};
  catalog.designers[1].title = "Seven";
  catalog.sources = {catalog_source(12, "Twelve", 1.0), catalog_source(13, "Thirteen", 2.5),
                     catalog_source(14, "Fourteen"), catalog_source(15, "Fifteen", 4.0)};
  catalog.sources[0].group = "world";
  catalog.sources[3].locked = true;
  CatalogGroup world;
  world.name = "world";
  world.title = "World";
  catalog.groups = {world};
  catalog.free_map = {{"12:7:16:9", "2K"}};
  return catalog;
}

std::vector<std::string> texts(const std::vector<Text>& list) {
  std::vector<std::string> out;
  for (const Text& text : list) out.emplace_back(text.view());
  return out;
}

TEST(CustomFormViewTest, ChoicesThatAreNoLongerOfferedMoveToTheDefaults) {
  State state;
  state.custom_catalog = sample_catalog();
  CustomForm form;
  form.designer = 7;
  form.aspect = "3:2";
  form.resolution = "8K";
  const CustomFormView view = build_custom_form(form, state, "/nowhere");
  EXPECT_EQ(texts(view.designer_labels), std::vector<std::string>{"Seven"});
  EXPECT_EQ(view.designer_index, 0u);
  EXPECT_EQ(texts(view.aspect_labels), (std::vector<std::string>{"16:9", "4:3"}));
  EXPECT_EQ(view.aspect_index, 0u);
  EXPECT_EQ(texts(view.resolution_labels), (std::vector<std::string>{"1K (1 pt)", "2K (1 pt)", "4K (3 pt)"}));
  EXPECT_EQ(view.resolution_index, 1u);
  EXPECT_EQ(form.aspect, "16:9");
  EXPECT_EQ(form.resolution, "2K");
  EXPECT_TRUE(view.available);
}

TEST(CustomFormViewTest, TheEstimateCountsTheSelectedSourcesThatAreNotFree) {
  struct Case {
    std::string resolution;
    std::vector<int64_t> selected;
    uint32_t free_count;
    std::string estimate;
  };
  const Case cases[] = {
      {"2K", {12}, 1, "0"},           // free: counted, not billed
      {"4K", {12}, 0, "3.0"},         // 1 a day at 3 points: free only up to 2K
      {"4K", {13}, 0, "7.5"},         // 2.5 a day at 3 points
      {"4K", {14}, 0, "3.0"},         // no count: the unit cost alone
      {"1K", {12, 13, 14, 15}, 1, "3.5"},  // 15 is locked and drops out of the selection
  };
  for (const Case& test : cases) {
    State state;
    state.custom_catalog = sample_catalog();
    CustomForm form;
    form.designer = 7;
    form.aspect = "16:9";
    form.resolution = test.resolution;
    form.selected.insert(test.selected.begin(), test.selected.end());
    const CustomFormView view = build_custom_form(form, state, "/nowhere");
    EXPECT_EQ(view.free_count, test.free_count) << test.resolution;
    EXPECT_EQ(view.cost_label, test.estimate) << test.resolution;
    EXPECT_FALSE(form.selected.contains(15));
  }
}

TEST(CustomFormViewTest, SubscribedSourcesLeaveTheSelectionAndShowAsSubscribed) {
  State state;
  state.custom_catalog = sample_catalog();
  CustomSubscription held = custom_subscription("combo-13");
  held.source_id = 13;
  held.designer_id = 7;
  held.resolution = "2K";
  state.custom_subscriptions = {held};
  CustomForm form;
  form.selected = {12, 13};
  const CustomFormView view = build_custom_form(form, state, "/nowhere");
  ASSERT_EQ(view.sources.size(), 4u);
  EXPECT_EQ(view.sources[0].group_title, "World");
  EXPECT_TRUE(view.sources[0].selected);
  EXPECT_TRUE(view.sources[1].subscribed);
  EXPECT_FALSE(view.sources[1].selected);
  EXPECT_TRUE(view.sources[3].locked);
  EXPECT_EQ(view.selected_count, 1u);
  EXPECT_EQ(form.selected, (base::FxHashSet<int64_t>{12}));
}

TEST(CustomFormViewTest, AFormWithoutChoicesIsEmptyAndOnlyASwitchedOffCatalogueMakesItUnavailable) {
  struct Case {
    const char* name;
    std::optional<CustomCatalog> catalog;
    bool available;
  };
  CustomCatalog switched_off = sample_catalog();
  switched_off.enabled = false;
  CustomCatalog all_locked = sample_catalog();
  all_locked.designers = {catalog_designer(3, "locked one", true)};
  const Case cases[] = {
      {"no catalogue yet", std::nullopt, true},
      {"switched off", switched_off, false},
      {"only locked designers", all_locked, true},
  };
  for (const Case& test : cases) {
    State state;
    state.custom_catalog = test.catalog;
    CustomForm form;
    const CustomFormView view = build_custom_form(form, state, "/nowhere");
    EXPECT_EQ(view.available, test.available) << test.name;
    EXPECT_TRUE(view.designer_labels.empty()) << test.name;
    EXPECT_TRUE(view.sources.empty()) << test.name;
    EXPECT_EQ(view.cost_label, "0") << test.name;
  }
}

TEST(CustomFormViewTest, ResolutionTiersAndCosts) {
  EXPECT_EQ(parse_resolution_tier(" 2k "), 2u);
  EXPECT_EQ(parse_resolution_tier("4K"), 4u);
  EXPECT_EQ(parse_resolution_tier("8K"), 0u);
  EXPECT_EQ(resolution_unit_cost("4k"), 3u);
  EXPECT_EQ(resolution_unit_cost("4KB"), 1u);
  EXPECT_EQ(resolution_unit_cost("2K"), 1u);
}

TEST(CustomSubscriptionRowsTest, RowsCarryTheWholeIdAndWhetherTheSubscriptionFeedsThisDesktop) {
  State state;
  Config config = english_config();
  CustomSubscription paused = custom_subscription("combo-a", "16:9", "paused");
  paused.id = (int64_t{1} << 40) + 5;
  paused.source_title = "Source";
  paused.designer_title = "Designer";
  paused.resolution = "2K";
  CustomSubscription locked = custom_subscription("combo-b", "16:9", "tier_locked");
  config.custom_desktop_overrides["combo-b"] = true;
  CustomSubscription tall = custom_subscription("combo-c", "9:16", "something new");
  state.custom_subscriptions = {paused, locked, tall};
  const std::vector<CustomSubscriptionRow> rows = build_custom_subscription_rows(state, config, "/nowhere");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, paused.id);
  EXPECT_EQ(rows[0].title, "Source · Designer");
  EXPECT_EQ(rows[0].format, "16:9 · 2K");
  EXPECT_EQ(rows[0].status, 1u);
  EXPECT_TRUE(rows[0].on_this_pc);
  EXPECT_FALSE(rows[1].on_this_pc) << "tier_locked wins over the override";
  EXPECT_EQ(rows[2].status, 3u);
  EXPECT_FALSE(rows[2].on_this_pc);
}

}  // namespace
}  // namespace kivora::app

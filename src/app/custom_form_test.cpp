#include "src/app/custom_form.h"

#include <gtest/gtest.h>

#include "src/app/coordinator_test_support.h"

namespace kivora::app {
namespace {

using namespace testing;

CatalogDesigner offering(int64_t id, std::vector<std::string> ratios, bool locked = false) {
  CatalogDesigner made;
  made.id = id;
  made.name = "designer " + std::to_string(id);
  made.locked = locked;
  for (const std::string& ratio : ratios) made.capabilities[ratio] = {"1K", "2K"};
  return made;
}

class CustomFormTest : public CoordinatorTest {
 protected:
  void SetUp() override {
    CoordinatorTest::SetUp();
    CustomCatalog catalog;
    catalog.enabled = true;
    catalog.designers = {offering(1, {"16:9"}, true), offering(2, {"21:9", "16:9"}), offering(3, {"4:3"})};
    CatalogSource source;
    source.id = 40;
    catalog.sources = {source};
    state.custom_catalog = catalog;
    launch();
  }

  CustomForm form() { return shared->custom_form.copy(); }
  std::size_t snapshots() { return ui_messages().snapshots.size(); }
};

TEST_F(CustomFormTest, ChoosingADesignerEmptiesTheTickedSourcesAndKeepsTheFormat) {
  {
    auto live = shared->custom_form.lock();
    live->aspect = "4:3";
    live->resolution = "2K";
    live->selected = {40};
    live->message = "create custom subscriptions";
  }
  choose_custom_designer(shared, 1);
  EXPECT_EQ(form().designer, 3) << "the second eligible designer";
  EXPECT_TRUE(form().selected.empty());
  EXPECT_EQ(form().aspect, "4:3");
  EXPECT_EQ(form().resolution, "2K");
  EXPECT_EQ(form().message, "");
  EXPECT_EQ(ui_messages().snapshots.back().custom_designer_index, 1u);
}

TEST_F(CustomFormTest, AnAspectChosenBeforeAnyDesignerAppliesToTheFirstEligibleOne) {
  choose_custom_aspect(shared, 1);
  EXPECT_EQ(form().aspect, "21:9") << "designer 2 lists 16:9, then 21:9";
  choose_custom_resolution(shared, 0);
  EXPECT_EQ(form().resolution, "1K");
}

TEST_F(CustomFormTest, APositionPastTheListChangesNothingButStillRepublishesAndANegativeOneDoesNothing) {
  toggle_custom_source(shared, 40);
  const std::size_t before = snapshots();
  choose_custom_designer(shared, 7);
  EXPECT_EQ(snapshots(), before + 1);
  EXPECT_EQ(form().designer, 2) << "the view data's default choice stays";
  EXPECT_TRUE(form().selected.contains(40));
  choose_custom_designer(shared, -1);
  choose_custom_aspect(shared, -1);
  EXPECT_EQ(snapshots(), before + 1);
}

TEST_F(CustomFormTest, TickingASourceTwiceLeavesItUnticked) {
  toggle_custom_source(shared, 40);
  EXPECT_TRUE(form().selected.contains(40));
  EXPECT_EQ(ui_messages().snapshots.back().custom_selected_count, 1u);
  toggle_custom_source(shared, 40);
  EXPECT_TRUE(form().selected.empty());
}

}  // namespace
}  // namespace kivora::app

#include "src/app/designer_capabilities/designer_capabilities.h"

#include <gtest/gtest.h>

#include "src/core/service_records/custom_catalog.h"

namespace kivora::app {
namespace {

CatalogDesigner designer_with(std::unordered_map<std::string, std::vector<std::string>> capabilities) {
  CatalogDesigner designer;
  designer.capabilities = std::move(capabilities);
  return designer;
}

TEST(DesignerCapabilitiesTest, AspectRatiosFollowTheCatalogueThenTheCommonList) {
  CatalogDesigner designer = designer_with({{"9:16", {"1K"}}, {"16:9", {"4K", "2K"}}, {"7:3", {"1K"}}, {"1:1", {}}});
  EXPECT_EQ(aspect_ratios_for_designer({"9:16"}, designer), (std::vector<std::string>{"9:16", "16:9", "7:3"}));
  EXPECT_EQ(resolutions_for_designer(designer, "16:9"), (std::vector<std::string>{"2K", "4K"}));

  CatalogDesigner many = designer_with({{"8:1", {"1K"}}, {"2:3", {"1K"}}, {"3:1", {"1K"}}, {"21:9", {"1K"}}, {"4:3", {"1K"}}});
  EXPECT_EQ(aspect_ratios_for_designer({"4:3", "5:4", "4:3"}, many),
            (std::vector<std::string>{"4:3", "21:9", "2:3", "3:1", "8:1"}));
  EXPECT_TRUE(aspect_ratios_for_designer({"16:9"}, CatalogDesigner{}).empty());
}

TEST(DesignerCapabilitiesTest, ResolutionsAreTheKnownTiersInUpperCase) {
  CatalogDesigner designer = designer_with({{"16:9", {"4k", "2K", "8K", "1k ", "2k"}}, {"9:16", {"1K"}}});
  EXPECT_EQ(resolutions_for_designer(designer, "16:9"), (std::vector<std::string>{"2K", "4K"}));
  EXPECT_TRUE(resolutions_for_designer(designer, "16 : 9").empty()) << "the key matches exactly";
  EXPECT_TRUE(resolutions_for_designer(designer, "1:1").empty());
}

}  // namespace
}  // namespace kivora::app

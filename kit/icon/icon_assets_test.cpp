/*
 * Checks the embedded icons as an asset source: a known path loads SVG text, an unknown one
 * succeeds with no value instead of failing, and a folder lists the paths below it.
 */
#include "kit/icon/icon_assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kit/icon/icon_set.h"

namespace brix_kit {
namespace {

TEST(IconAssetsTest, EachEmbeddedIconLoadsUnderItsPathAndNothingElseDoes) {
  std::shared_ptr<brix::AssetSource> assets = icon_assets();
  auto check = assets->load(icons::kCheck);
  ASSERT_TRUE(check.ok() && check->has_value());
  const std::string text((*check)->begin(), (*check)->end());
  EXPECT_NE(text.find("<svg"), std::string::npos) << text;
  // The last of these shows that the folder is part of the path: the bare file name finds nothing.
  for (std::string_view missing : {"icons/no-such.svg", "icons/", "", "check.svg"}) {
    auto none = assets->load(missing);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value()) << missing;
  }
}

TEST(IconAssetsTest, TheFolderListsEveryIconWithOrWithoutItsSlash) {
  std::shared_ptr<brix::AssetSource> assets = icon_assets();
  // The empty folder name stands for the root, so it lists as many paths as the table has icons.
  for (std::string_view folder : {"icons", "icons/", ""}) {
    auto listed = assets->list(folder);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed->size(), embedded_icons().size()) << folder;
    EXPECT_TRUE(std::any_of(listed->begin(), listed->end(),
                            [](const brix::SharedString& path) { return path.view() == icons::kLoader; }))
        << folder;
  }
  auto elsewhere = assets->list("fonts");
  ASSERT_TRUE(elsewhere.ok());
  EXPECT_TRUE(elsewhere->empty());
}

}  // namespace
}  // namespace brix_kit

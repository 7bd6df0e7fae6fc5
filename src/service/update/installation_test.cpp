#include "src/service/update/installation.h"

#include <gtest/gtest.h>

#include "src/service/update/update_test_support.h"

namespace kivora::update {
namespace {

TEST(Installation, TheProgramMustStandInTheAppFolderBesideAMarker) {
  testing::InstallationFolder folder("0.1.10");
  auto found = find_installation(folder.program());
  ASSERT_TRUE(found.ok()) << found.error().to_string();
  EXPECT_EQ(found->root, folder.root());
  EXPECT_EQ(found->version, "0.1.10");

  EXPECT_EQ(find_installation("/usr/bin/kivora").error().to_string(),
            "/usr/bin/kivora is not in the app folder of an installation");
  std::filesystem::remove(folder.root() / kMarkerName);
  EXPECT_EQ(find_installation(folder.program()).error().to_string(),
            "no installation marker at " + (folder.root() / kMarkerName).string());
  std::ofstream(folder.root() / kMarkerName) << R"({"version":"latest"})";
  EXPECT_FALSE(find_installation(folder.program()).ok());
}

TEST(Installation, VersionsCompareByTheirNumbers) {
  EXPECT_LT(*parse_version("0.1.9"), *parse_version("0.1.10"));
  EXPECT_LT(*parse_version("0.1.10"), *parse_version("0.2"));
  EXPECT_EQ(*parse_version("1.0"), *parse_version("1.0.0"));
  for (const char* bad : {"", "1..2", "v1.2", "1.2-beta", "1.", ".1"}) EXPECT_FALSE(parse_version(bad)) << bad;
}

}  // namespace
}  // namespace kivora::update

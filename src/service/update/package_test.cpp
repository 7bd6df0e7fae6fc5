#include "src/service/update/package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "base/testing/temp_dir.h"
#include "src/service/update/update_test_support.h"
#include "tools/demo_service/ustar.h"

namespace kivora::update {
namespace {

namespace fs = std::filesystem;

class PackageTest : public ::testing::Test {
 protected:
  base::testing::TempDir root_;
};

TEST_F(PackageTest, UnpacksFilesAndFoldersWithTheirExecutableBit) {
  const std::string archive = demo::write_ustar(
      {{"kivora", "#!/bin/sh\n", 0755}, {"./share/readme.txt", "hello", 0600}, {"share/icons/", "", 0755}});
  ASSERT_TRUE(unpack_package(archive, root_ / "out").ok());
  EXPECT_EQ(base::testing::read_file(root_ / "out" / "share" / "readme.txt"), "hello");
  struct stat info {};
  ASSERT_EQ(stat((root_ / "out" / "kivora").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  ASSERT_EQ(stat((root_ / "out" / "share" / "readme.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(PackageTest, RefusesNamesOutsideTheFolderLinksAndBrokenArchives) {
  std::string link = demo::write_ustar({{"kivora", "x", 0755}});
  link[156] = '2';  // a symbolic link; the checksum no longer matches either way
  struct Case {
    std::string archive;
    std::string error;
  };
  const std::string good = demo::write_ustar({{"kivora", "x", 0755}});
  const std::vector<Case> cases = {
      {demo::write_ustar({{"../escape", "x", 0644}}), "package entry ../escape: name leaves the folder"},
      {demo::write_ustar({{"a/../../escape", "x", 0644}}), "package entry a/../../escape: name leaves the folder"},
      {demo::write_ustar({{"/etc/escape", "x", 0644}}), "package entry /etc/escape: absolute name"},
      {link, "package header at byte 0: bad checksum"},
      {demo::write_ustar({{"kivora", std::string(2000, 'x'), 0755}}).substr(0, 1000),
       "package entry kivora: cut short"},
      {good.substr(0, 1024), "package ends without its end blocks"},
  };
  for (const Case& c : cases) {
    auto unpacked = unpack_package(c.archive, root_ / "out");
    ASSERT_FALSE(unpacked.ok()) << c.error;
    EXPECT_EQ(unpacked.error().to_string(), c.error);
    EXPECT_FALSE(fs::exists(root_ / "out"));
  }
  EXPECT_FALSE(fs::exists(root_.path().parent_path() / "escape"));
}

TEST_F(PackageTest, AnEntryOfAnotherTypeIsRefused) {
  std::string archive = demo::write_ustar({{"kivora", "x", 0755}});
  archive[156] = '2';
  unsigned sum = 0;
  for (size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(archive[i]);
  const std::string text = fmt::format("{:06o}", sum);
  std::copy(text.begin(), text.end(), archive.begin() + 148);
  auto unpacked = unpack_package(archive, root_ / "out");
  ASSERT_FALSE(unpacked.ok());
  EXPECT_EQ(unpacked.error().to_string(), "package entry kivora: only files and folders are accepted");
}

}  // namespace
}  // namespace kivora::update

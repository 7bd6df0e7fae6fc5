#include "src/core/paths/leftover_temporaries.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace kivora::paths {
namespace {

namespace fs = std::filesystem;
using base::testing::TempDir;
using base::testing::write_file;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LeftoverTemporariesTest, OnlyTheWritersNamesOfOurDocumentsGoAndOnlyInTheDataFolders) {
  TempDir root;
  const AppFolders folders{root / "roaming/kivora", root / "local/kivora/data"};
  fs::create_directories(folders.config_dir);
  fs::create_directories(folders.data_dir / "cache");
  for (const char* name : {"config.json", "config.json.0.tmp", "config.json.12.tmp", "registry.3.tmp",
                           "config.json.invalid.4.tmp", "state.json.1.tmp", "notes.txt.1.tmp"}) {
    write_file(folders.config_dir / name, "x");
  }
  for (const char* name : {"state.json", "state.json.0.tmp", "state.json.18446744073709551615.tmp",
                           "state.json.invalid.2.tmp", "state.json.x.tmp", "state.json..tmp", "state.json.1.tmp.bak",
                           "state.json.1.TMP", "state.json.-1.tmp", "config.json.5.tmp", "other.json.1.tmp"}) {
    write_file(folders.data_dir / name, "x");
  }
  // Not below the data folders, never a folder, and a link goes as a link.
  write_file(folders.data_dir / "cache/state.json.7.tmp", "x");
  fs::create_directories(folders.data_dir / "state.json.8.tmp");
  write_file(root / "elsewhere.txt", "kept");
  fs::create_symlink(root / "elsewhere.txt", folders.data_dir / "state.json.9.tmp");

  EXPECT_EQ(remove_leftover_temporaries(folders), 8u);
  EXPECT_EQ(names_in(folders.config_dir),
            (std::vector<std::string>{"config.json", "notes.txt.1.tmp", "state.json.1.tmp"}));
  EXPECT_EQ(names_in(folders.data_dir),
            (std::vector<std::string>{"cache", "config.json.5.tmp", "other.json.1.tmp", "state.json",
                                      "state.json.-1.tmp", "state.json..tmp", "state.json.1.TMP",
                                      "state.json.1.tmp.bak", "state.json.8.tmp", "state.json.x.tmp"}));
  EXPECT_TRUE(fs::exists(folders.data_dir / "cache/state.json.7.tmp"));
  EXPECT_TRUE(fs::exists(root / "elsewhere.txt"));

  // Nothing to do, and no folders at all.
  EXPECT_EQ(remove_leftover_temporaries(folders), 0u);
  EXPECT_EQ(remove_leftover_temporaries(AppFolders{root / "none", root / "none/data"}), 0u);
}

}  // namespace
}  // namespace kivora::paths

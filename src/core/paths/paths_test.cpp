#include "src/core/paths/paths.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/fresh_process.h"
#include "host/shell/testing/scoped_env.h"

namespace kivora::paths {
namespace {

namespace fs = std::filesystem;
using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;
using host::shell::testing::expect_in_fresh_process;
using host::shell::testing::set_user_folders;

TEST(PathsTest, FoldersSitUnderRoamingAndLocalDataWithoutBeingCreated) {
  expect_in_fresh_process([]() -> std::string {
    TempDir root;
    set_user_folders(root.path());
    const std::pair<fs::path, fs::path> expected[] = {
        {config_file(), root / "roaming/kivora/config.json"},
        {state_file(), root / "local/kivora/data/state.json"},
        {logs_dir(), root / "local/kivora/data/logs"},
        {cache_dir(), root / "local/kivora/data/cache"},
    };
    for (const auto& [got, want] : expected) {
      if (got != want) return "got " + got.string() + ", want " + want.string();
    }
    if (fs::exists(root / "roaming") || fs::exists(root / "local")) return "a folder was created";
    // Resolved once: a later change of the environment changes nothing.
    ::setenv("XDG_DATA_HOME", "/elsewhere", 1);
    if (logs_dir() != root / "local/kivora/data/logs") return "folders resolved twice";
    return "";
  });
}

TEST(PathsTest, NoHomeDirectoryIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ::unsetenv("HOME");
        ::setenv("XDG_CONFIG_HOME", "/tmp/roaming", 1);
        ::setenv("XDG_DATA_HOME", "/tmp/local", 1);
        (void)config_file();
      },
      "no home directory");
}

TEST(PathsTest, FirstWriteOfTheProcessUsesTemporaryNumberZeroThenOne) {
  expect_in_fresh_process([]() -> std::string {
    TempDir root;
    set_user_folders(root.path());
    // A folder in place of the target keeps the temporary file, which shows its name.
    fs::create_directories(config_file());
    auto first = write_file_atomic(config_file(), "first");
    if (first.ok()) return "writing over a folder succeeded";
    if (first.error().outermost() != "rename to " + config_file().string()) {
      return "unexpected error: " + first.error().to_string();
    }
    if (read_file(root / "roaming/kivora/config.json.0.tmp") != "first") return "no config.json.0.tmp";
    fs::create_directories(state_file());
    (void)write_file_atomic(state_file(), "second");
    if (read_file(root / "local/kivora/data/state.json.1.tmp") != "second") return "no state.json.1.tmp";
    return "";
  });
}

// The number the next atomic write will use, found by one failing write.
uint64_t next_temp_number(const TempDir& dir) {
  fs::path folder_target = dir / "probe";
  fs::create_directories(folder_target);
  EXPECT_FALSE(write_file_atomic(folder_target, "").ok());
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name.rfind("probe.", 0) == 0) {
      fs::remove(entry.path());
      return std::stoull(name.substr(6)) + 1;
    }
  }
  ADD_FAILURE() << "no temporary file left";
  return 0;
}

std::vector<std::string> file_names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFileAtomicTest, CreatesMissingFoldersAndReplacesTheTargetLeavingNoTemporaryFile) {
  TempDir dir;
  fs::path target = dir / "a/b/c/config.json";
  ASSERT_TRUE(write_file_atomic(target, "old").ok());
  EXPECT_EQ(read_file(target), "old");
  auto replaced = write_file_atomic(target, std::string("new\0bytes", 9));
  ASSERT_TRUE(replaced.ok()) << replaced.error().to_string();
  EXPECT_EQ(read_file(target), std::string("new\0bytes", 9));
  EXPECT_EQ(file_names_in(dir / "a/b/c"), std::vector<std::string>{"config.json"});
}

TEST(WriteFileAtomicTest, EachFailedStepNamesItselfAndLeavesItsTemporaryFile) {
  TempDir dir;
  uint64_t n = next_temp_number(dir);

  // The target is a folder: the move fails, the temporary file stays.
  fs::create_directories(dir / "state.json");
  auto rename = write_file_atomic(dir / "state.json", "data");
  ASSERT_FALSE(rename.ok());
  EXPECT_EQ(rename.error().outermost(), "rename to " + (dir / "state.json").string());
  EXPECT_EQ(read_file(dir / ("state.json." + std::to_string(n) + ".tmp")), "data");

  // The next temporary name is taken by a folder: the write fails; the one after is free.
  fs::path taken = dir / ("x.json." + std::to_string(n + 1) + ".tmp");
  fs::create_directories(taken);
  auto write = write_file_atomic(dir / "x.json", "data");
  ASSERT_FALSE(write.ok());
  EXPECT_EQ(write.error().to_string(), "write " + taken.string() + ": Is a directory (os error 21)");
  EXPECT_TRUE(write_file_atomic(dir / "x.json", "data").ok()) << "the counter moved on by one";

  // A file where a parent folder should be: the folders cannot be created.
  write_file(dir / "plain", "");
  auto create = write_file_atomic(dir / "plain/sub/file", "data");
  ASSERT_FALSE(create.ok());
  EXPECT_EQ(create.error().outermost(), "create " + (dir / "plain/sub").string());
}

TEST(WriteFileAtomicTest, ConcurrentWritesOfOneTargetNeverShareATemporaryFile) {
  TempDir dir;
  fs::path target = dir / "state.json";
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::string content(4096, static_cast<char>('a' + t));
      for (int i = 0; i < 40; ++i) {
        if (!write_file_atomic(target, content).ok()) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  std::string content = read_file(target);
  ASSERT_EQ(content.size(), 4096u);
  EXPECT_EQ(content, std::string(4096, content[0])) << "one whole write wins";
  EXPECT_EQ(file_names_in(dir.path()), std::vector<std::string>{"state.json"});
}

}  // namespace
}  // namespace kivora::paths

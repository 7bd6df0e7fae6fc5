#include "host/shell/shell_open.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/desktop_peers.h"
#include "host/shell/testing/eventually.h"
#include "host/shell/testing/scoped_env.h"

namespace host::shell {
namespace {

using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;
using testing::ScopedEnv;

// A stand-in "xdg-open" first on PATH that records its arguments, one per line.
class RecordingOpener {
 public:
  RecordingOpener() : path_("PATH", dir_.path().string() + ":" + std::getenv("PATH")) {
    write_file(dir_ / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + (dir_ / "args.tmp").string() +
                                      "\"\nmv \"" + (dir_ / "args.tmp").string() + "\" \"" + (dir_ / "args").string() +
                                      "\"\n");
    ::chmod((dir_ / "xdg-open").c_str(), 0755);
  }

  // What the opener was started with, once it has run.
  std::string arguments() {
    testing::eventually([&] { return std::filesystem::exists(dir_ / "args"); });
    return read_file(dir_ / "args");
  }

  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  ScopedEnv path_;
};

TEST(ShellOpenTest, PassesTheTargetAsOneArgumentWithoutAShell) {
  RecordingOpener opener;
  std::string target = "https://example.test/a b?q=\"x\";$(touch " + (opener.dir() / "ran").string() + ")`id`";
  ASSERT_TRUE(open_with_desktop(target).ok());
  EXPECT_EQ(opener.arguments(), "1\n" + target + "\n");
  EXPECT_FALSE(std::filesystem::exists(opener.dir() / "ran"));
}

TEST(ShellOpenTest, RefusesWhatTheOpenerWouldTakeForAnOption) {
  RecordingOpener opener;
  auto refused = open_with_desktop("--manual");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "refused to open a target that starts with \"-\"");
}

TEST(ShellOpenTest, AMissingOpenerIsAnError) {
  TempDir empty;
  ScopedEnv path("PATH", empty.path().string());
  auto missing = open_with_desktop("https://example.test/");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().outermost(), "start xdg-open");
}

TEST(ShellOpenTest, ShowsAnItemThroughTheFileManagerElseOpensItsFolder) {
  testing::PrivateSessionBus bus;
  RecordingOpener opener;
  ASSERT_TRUE(show_in_file_manager("/srv/my files/a.log").ok());
  EXPECT_EQ(opener.arguments(), "1\n/srv/my files\n") << "no file manager runs";
  testing::RecordingFileManager manager(bus.address());
  ASSERT_TRUE(manager.ready());
  ASSERT_TRUE(show_in_file_manager("/srv/my files/a.log").ok());
  EXPECT_EQ(manager.shown(), std::vector<std::string>{"file:///srv/my%20files/a.log"});
}

TEST(ShellOpenTest, AllowsOnlyExistingPathsInsideTheGivenFolders) {
  TempDir dir;
  std::filesystem::create_directories(dir / "own/logs");
  std::filesystem::create_directories(dir / "other");
  write_file(dir / "own/logs/a.log", "x");
  std::filesystem::create_directory_symlink(dir / "other", dir / "own/escape");
  const std::filesystem::path folders[] = {dir / "own"};
  struct Case {
    std::string path;
    PathKind kind;
    bool allowed;
  };
  const Case cases[] = {
      {(dir / "own").string(), PathKind::folder, true},
      {(dir / "own/logs").string(), PathKind::folder, true},
      {(dir / "own/logs/a.log").string(), PathKind::folder, false},
      {(dir / "own/logs/a.log").string(), PathKind::file_or_folder, true},
      {(dir / "own/escape").string(), PathKind::file_or_folder, false},
      {(dir / "own/logs/../../other").string(), PathKind::folder, false},
      {(dir / "own/missing").string(), PathKind::file_or_folder, false},
      {"own/logs", PathKind::folder, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_inside_folders(c.path, folders, c.kind), c.allowed) << c.path;
}

}  // namespace
}  // namespace host::shell

#include "host/shell/shell_open.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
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

}  // namespace
}  // namespace host::shell

/*
 * Checks the folder lookup against a table of environments, and that the program can name its own
 * executable. Each row sets the three variables for one pass of the loop, so rows don't affect
 * each other.
 */
#include "host/shell/known_folders.h"

#include <gtest/gtest.h>

#include "host/shell/executable_path.h"
#include "host/shell/testing/scoped_env.h"

namespace host::shell {
namespace {

using testing::ScopedEnv;

// The first three fields are the environment, where null means unset and "" means set but empty.
// The last three are the expected folders, where nullopt means that none is found.
struct FolderCase {
  const char* home;
  const char* config_home;
  const char* data_home;
  std::optional<std::string> profile;
  std::optional<std::string> roaming;
  std::optional<std::string> local;
};

TEST(KnownFoldersTest, FollowTheBaseDirectoryVariablesAndFallBackToHome) {
  const FolderCase cases[] = {
      {"/home/ann", nullptr, nullptr, "/home/ann", "/home/ann/.config", "/home/ann/.local/share"},
      {"/home/ann", "/cfg", "/data", "/home/ann", "/cfg", "/data"},
      // Empty and relative values are not folders; $HOME decides.
      {"/home/ann", "", "rel/data", "/home/ann", "/home/ann/.config", "/home/ann/.local/share"},
      // Without $HOME only the variables that are set give a folder.
      {nullptr, "/cfg", nullptr, std::nullopt, "/cfg", std::nullopt},
      {"", nullptr, "/data", std::nullopt, std::nullopt, "/data"},
  };
  for (const auto& c : cases) {
    // Keeps null and "" apart, since the lookup has to cope with both an unset variable and an
    // empty one.
    auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    ScopedEnv home("HOME", value(c.home));
    ScopedEnv config("XDG_CONFIG_HOME", value(c.config_home));
    ScopedEnv data("XDG_DATA_HOME", value(c.data_home));
    // Turns the path into text so that it compares with the table's strings and a failure prints
    // readably.
    auto text = [](std::optional<std::filesystem::path> p) {
      return p ? std::optional<std::string>(p->string()) : std::nullopt;
    };
    SCOPED_TRACE(std::string("HOME=") + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(text(known_folder(KnownFolder::Profile)), c.profile);
    EXPECT_EQ(text(known_folder(KnownFolder::RoamingAppData)), c.roaming);
    EXPECT_EQ(text(known_folder(KnownFolder::LocalAppData)), c.local);
  }
}

TEST(ExecutablePathTest, NamesThisTestProgram) {
  auto path = executable_path();
  ASSERT_TRUE(path.ok()) << path.error().to_string();
  EXPECT_TRUE(path->is_absolute());
  // Tied to the name of the test binary: building these tests under another name makes this fail.
  EXPECT_EQ(path->filename(), "host_shell_tests");
}

}  // namespace
}  // namespace host::shell

// The built program as a user's session runs it: a second start hands off to the first, and
// the end of the session (SIGTERM) quits it with its state saved.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/eventually.h"
#include "kivora_version.h"
#include "src/main/main_test_support.h"

extern char** environ;

namespace kivora {
namespace {

using namespace std::chrono_literals;
using base::testing::read_file;
using host::shell::testing::eventually;
using testing::line_index;
using testing::UserFolders;

// The program started with the folders' environment over the test's own.
pid_t start_program(const UserFolders& folders, const std::filesystem::path& program = KIVORA_PROGRAM) {
  std::vector<std::string> variables = folders.environment();
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

// The exit code, or nothing when the process did not end normally within ten seconds.
std::optional<int> exit_code(pid_t pid, std::chrono::seconds patience = 10s) {
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < give_up) {
    int status = 0;
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

TEST(KivoraProgramTest, ASecondStartHandsOffAndTheSessionEndQuitsTheFirstWithItsStateSaved) {
  UserFolders folders;
  folders.write_config();
  const pid_t first = start_program(folders);
  ASSERT_GT(first, 0);
  // Past start-up: the session end signals are watched from here on.
  ASSERT_TRUE(eventually([&] { return line_index(folders.log_lines(), "INFO  kivora::update: updates off") >= 0; }))
      << ::testing::PrintToString(folders.log_lines());

  const pid_t second = start_program(folders);
  ASSERT_GT(second, 0);
  EXPECT_EQ(exit_code(second), 0);
  EXPECT_NE(line_index(folders.log_lines(), "INFO  kivora: already running; asked it to open settings"), -1);

  ASSERT_EQ(kill(first, SIGTERM), 0);
  EXPECT_EQ(exit_code(first), 0);
  std::vector<std::string> lines = folders.log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(line_index(lines, "INFO  kivora: kivora 0.1.10 starting (brix-kit)"), 0) << ::testing::PrintToString(lines);
  EXPECT_NE(line_index(lines, "INFO  kivora: quit"), -1) << ::testing::PrintToString(lines);
  for (const std::string& line : lines) EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
  // No tray host runs beside the tests: the icon waits for one.
  EXPECT_NE(line_index(lines, "INFO  kivora: tray start: no system tray yet; the icon docks when one starts"), -1);
  EXPECT_NE(read_file(folders.state_file()).find("\"telemetry\""), std::string::npos);
}

// Installed by the install script, the program finds its installation and keeps its updates
// on; it still quits cleanly at the session's end.
TEST(KivoraProgramTest, InstalledByTheScriptTheProgramRunsWithUpdatesOn) {
  UserFolders folders;
  folders.write_config();
  const std::filesystem::path installation = folders.root() / "installation";
  const std::string command =
      std::string(KIVORA_INSTALL_SCRIPT) + " '" + installation.string() + "' '" + KIVORA_PROGRAM + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_file(installation / "kivora-install.json"), R"({"version":")" + std::string(kVersion) + R"("})");
  EXPECT_TRUE(std::filesystem::is_directory(installation / "updates"));

  const pid_t program = start_program(folders, installation / "app" / "kivora");
  ASSERT_GT(program, 0);
  // The launch has run once the tray was tried.
  ASSERT_TRUE(eventually([&] { return line_index(folders.log_lines(), "INFO  kivora: tray start: ") >= 0; }))
      << ::testing::PrintToString(folders.log_lines());
  ASSERT_EQ(kill(program, SIGTERM), 0);
  EXPECT_EQ(exit_code(program), 0);
  std::vector<std::string> lines = folders.log_lines();
  EXPECT_EQ(line_index(lines, "INFO  kivora::update: updates off"), -1) << ::testing::PrintToString(lines);
  EXPECT_NE(line_index(lines, "INFO  kivora: quit"), -1) << ::testing::PrintToString(lines);
}

// A session end that comes while the program is still starting (here while it reads a large
// saved state) waits for the message loop, which ends the program the orderly way; and what a
// save cut short by a kill in an earlier run left behind is gone before the first save.
TEST(KivoraProgramTest, ASessionEndDuringStartUpQuitsInOrderAndLeftoversOfAnInterruptedSaveGo) {
  UserFolders folders;
  folders.write_config();
  std::string state = R"({"etags":{)";
  for (int n = 0; n < 300'000; ++n)
    state += fmt::format(R"({}"https://x.example/feeds/{}.json":"\"{}\"")", n == 0 ? "" : ",", n, n);
  folders.write_state(state + "}}");
  const std::filesystem::path leftover = folders.state_file().parent_path() / "state.json.7.tmp";
  base::testing::write_file(leftover, "{");

  const pid_t program = start_program(folders);
  ASSERT_GT(program, 0);
  ASSERT_TRUE(eventually([&] { return line_index(folders.log_lines(), "INFO  kivora: kivora 0.1.10 starting") >= 0; }));
  ASSERT_EQ(kill(program, SIGTERM), 0);
  // Reading and then saving the large state takes a while in a sanitizer build.
  EXPECT_EQ(exit_code(program, 120s), 0);
  const std::vector<std::string> lines = folders.log_lines();
  EXPECT_NE(line_index(lines, "INFO  kivora: removed 1 temporary files left by an interrupted save"), -1)
      << ::testing::PrintToString(lines);
  EXPECT_NE(line_index(lines, "INFO  kivora: quit"), -1) << ::testing::PrintToString(lines);
  EXPECT_FALSE(std::filesystem::exists(leftover));
}

}  // namespace
}  // namespace kivora

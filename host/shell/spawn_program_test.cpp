#include "host/shell/spawn_program.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace host::shell {
namespace {

// The signal mask a running process holds, as /proc shows it in hexadecimal.
std::string blocked_signals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigBlk:")) return line.substr(line.find_first_not_of(" \t", 7));
  }
  return "";
}

TEST(SpawnProgramTest, TheChildBlocksNoSignalWhileThisThreadHoldsTheSessionEndOnes) {
  sigset_t held, previous;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGINT);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &held, &previous), 0);
  auto child = spawn_program("sleep", {"60"}, {.search_path = true});
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ASSERT_TRUE(child.ok()) << child.error().to_string();

  EXPECT_EQ(blocked_signals(*child), "0000000000000000");
  ::kill(*child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(*child, &status, 0), *child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST(SpawnProgramTest, AProgramThatCannotStartNamesItself) {
  auto missing = spawn_program("/nonexistent/program", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string().rfind("start /nonexistent/program: ", 0), 0u) << missing.error().to_string();
}

}  // namespace
}  // namespace host::shell

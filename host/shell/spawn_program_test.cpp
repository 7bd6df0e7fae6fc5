#include "host/shell/spawn_program.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace host::shell {
namespace {

// A signal set of a running process as /proc shows it in hexadecimal: "SigBlk" (blocked) or
// "SigIgn" (ignored).
std::string signal_set(pid_t pid, std::string_view which) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string key = std::string(which) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return line.substr(line.find_first_not_of(" \t", key.size()));
  }
  return "";
}

void end_child(pid_t child) {
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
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

  EXPECT_EQ(signal_set(*child, "SigBlk"), "0000000000000000");
  end_child(*child);
}

// The program ignores broken pipes (a write to a window server that went away must fail, not
// end it), but what it starts gets the default back: a pipeline in a child still ends when its
// reader does.
TEST(SpawnProgramTest, TheChildDoesNotInheritAnIgnoredBrokenPipe) {
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previous), 0);
  auto child = spawn_program("sleep", {"60"}, {.search_path = true});
  sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(child.ok()) << child.error().to_string();

  const unsigned long ignored = std::stoul(signal_set(*child, "SigIgn"), nullptr, 16);
  EXPECT_EQ(ignored & (1ul << (SIGPIPE - 1)), 0u) << std::hex << ignored;
  end_child(*child);
}

TEST(SpawnProgramTest, AProgramThatCannotStartNamesItself) {
  auto missing = spawn_program("/nonexistent/program", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string().rfind("start /nonexistent/program: ", 0), 0u) << missing.error().to_string();
}

}  // namespace
}  // namespace host::shell

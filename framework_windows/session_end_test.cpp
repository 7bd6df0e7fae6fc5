#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

extern char** environ;

namespace {

// Reads what the child writes until the marker comes, the child closes its output or the
// time is up.
std::string read_until(int fd, const std::string& marker) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (out.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

struct Case {
  const char* argument;
  const char* output;
};

class BrixWindowsSessionEndTest : public ::testing::TestWithParam<Case> {};

TEST_P(BrixWindowsSessionEndTest, ATerminationSignalEndsThePlatformLoopCleanly) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  char* argv[] = {const_cast<char*>(BRIX_WINDOWS_LOOP_HELPER), const_cast<char*>(GetParam().argument), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, BRIX_WINDOWS_LOOP_HELPER, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);

  std::string out = read_until(pipe_fds[0], "ready");
  ASSERT_NE(out.find("ready"), std::string::npos) << out;
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  out += read_until(pipe_fds[0], "never written");
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(out, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    QuitAnswers, BrixWindowsSessionEndTest,
    ::testing::Values(
        // The loop ends; the quit callback runs for the session end and once more after it.
        Case{"app-keeps-running", "ready\nquit callback\nquit callback\nloop ended\n"},
        // The application's quit ran: the process ends at once.
        Case{"app-quits", "ready\nquit callback\n"}));

}  // namespace

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Reads what the child wrote until it closes its output or the time is up.
std::string read_until(int fd, const std::string& marker, std::chrono::milliseconds limit) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + limit;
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

class HostWinSessionEndTest : public ::testing::TestWithParam<int> {};

TEST_P(HostWinSessionEndTest, ASignalEndsTheLoopLikeASessionEnd) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  // Headless: the loop must end the same way without a window system.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>(HOST_WIN_LOOP_HELPER), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, HOST_WIN_LOOP_HELPER, &actions, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);

  std::string out = read_until(pipe_fds[0], "ready", std::chrono::seconds(5));
  ASSERT_NE(out.find("ready"), std::string::npos) << out;
  ASSERT_EQ(kill(pid, GetParam()), 0);
  out += read_until(pipe_fds[0], "quit", std::chrono::seconds(5));
  close(pipe_fds[0]);

  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the loop did not end: " << out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(out, "ready\nsession ending\nquit 0\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, HostWinSessionEndTest, ::testing::Values(SIGTERM, SIGINT));

}  // namespace

#include "src/desktop/platform/single_instance.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/recording_logger.h"
#include "host/shell/testing/scoped_env.h"

extern char** environ;

namespace kivora::platform {
namespace {

using namespace std::chrono_literals;
using base::testing::read_file;
using base::testing::TempDir;
using host::shell::testing::RecordingLogger;
using host::shell::testing::ScopedEnv;

struct ProbeRun {
  int exit_code = -1;
  std::string output;
};

// Starts the program a second time, as far as the single instance goes, and waits for it.
ProbeRun run_probe(const TempDir& scratch) {
  static int runs = 0;
  std::filesystem::path output = scratch / ("probe-" + std::to_string(runs++) + ".out");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char* argv[] = {const_cast<char*>(INSTANCE_PROBE), nullptr};
  pid_t pid = 0;
  ProbeRun run;
  if (posix_spawn(&pid, INSTANCE_PROBE, &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.output = read_file(output);
  return run;
}

// Counts the activations the waiting thread passes on.
struct ActivationCounter {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;

  void activate() {
    std::lock_guard lock(mutex);
    ++count;
    changed.notify_all();
  }
  bool wait_for_at_least(int wanted) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return count >= wanted; });
  }
};

TEST(SingleInstanceTest, ASecondProcessSignalsTheFirstAndEndsWithCodeZero) {
  TempDir runtime;
  ScopedEnv variable("XDG_RUNTIME_DIR", runtime.path().string());
  auto guard = single_instance();
  ASSERT_TRUE(guard.has_value());
  ASSERT_TRUE(guard->lock.has_value());
  ASSERT_TRUE(guard->activation);

  // The waiting thread runs for the rest of the process, as in the program.
  static ActivationCounter counter;
  std::thread(activation_wait_loop, guard->activation, [] { counter.activate(); }).detach();

  for (int i = 0; i < 3; ++i) {
    ProbeRun second = run_probe(runtime);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.output, "already running; asked it to open settings\n");
  }
  EXPECT_TRUE(counter.wait_for_at_least(1)) << "the first instance was asked to open its settings";

  // Another session has its own runtime folder, so its start runs normally.
  TempDir other_session;
  ScopedEnv other("XDG_RUNTIME_DIR", other_session.path().string());
  ProbeRun elsewhere = run_probe(runtime);
  EXPECT_EQ(elsewhere.exit_code, 3);
  EXPECT_EQ(elsewhere.output, "first instance\n");
}

TEST(SingleInstanceTest, AFolderThatCannotBeUsedIsLoggedAndTheProgramRunsOn) {
  TempDir runtime;
  ScopedEnv variable("XDG_RUNTIME_DIR", runtime.path().string());
  std::filesystem::create_directory(runtime / "kivora");
  ::chmod((runtime / "kivora").c_str(), 0777);
  auto& logger = RecordingLogger::installed();
  logger.take_lines();

  auto guard = single_instance();
  ASSERT_TRUE(guard.has_value()) << "only a real second instance stops the program";
  EXPECT_FALSE(guard->lock.has_value());
  EXPECT_FALSE(guard->activation);
  EXPECT_EQ(logger.take_lines(), std::vector<std::string>{"ERROR kivora::platform: single instance: " +
                                                          (runtime / "kivora").string() + ": open to other users"});
  activation_wait_loop(guard->activation, [] { FAIL() << "no activation without an event"; });
}

}  // namespace
}  // namespace kivora::platform

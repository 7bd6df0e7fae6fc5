#include "host/win/window_system.h"

#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/shell/testing/fresh_process.h"
#include "host/shell/testing/recording_logger.h"
#include "host/win/monitors.h"

namespace host::win {
namespace {

// The choice is made once per process, and an earlier test has usually made it already; the
// logger too is the process's first one for good. So the choice is watched in a fresh process,
// whose unreachable display never reaches the tests that follow.
TEST(WindowSystemTest, AnUnreachableDisplayFallsBackToHeadlessAndSaysWhy) {
  host::shell::testing::expect_in_fresh_process([]() -> std::string {
    ::setenv("DISPLAY", ":9876", 1);
    auto& logger = host::shell::testing::RecordingLogger::installed();
    if (window_system() != WindowSystem::headless) return "not headless";
    const std::vector<std::string> lines = logger.take_lines();
    const std::vector<std::string> expected = {
        "WARN host::win: display :9876: cannot connect to the X server; windows stay offscreen"};
    return lines == expected ? "" : "logged " + ::testing::PrintToString(lines);
  });
}

// A thread that asks the window system while another thread replaces it keeps using the back
// end it asked until it is done with it.
TEST(WindowSystemTest, ABackEndInUseOutlivesItsReplacement) {
  ASSERT_TRUE(use_window_system(WindowSystem::headless).ok());
  std::atomic<bool> done{false};
  std::atomic<int> asked{0};
  std::thread asker([&] {
    while (!done) {
      EXPECT_EQ(system_dpi(), 96u);
      asked.fetch_add(1);
    }
  });
  // Until the asker has asked a good many times while the back end kept changing under it.
  bool switched = true;
  for (int replaced = 0; switched && (replaced < 20000 || asked < 20000); ++replaced)
    switched = use_window_system(WindowSystem::headless).ok();
  done = true;
  asker.join();
  EXPECT_TRUE(switched);
}

}  // namespace
}  // namespace host::win

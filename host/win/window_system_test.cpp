#include "host/win/window_system.h"

#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/shell/testing/recording_logger.h"
#include "host/win/monitors.h"

namespace host::win {
namespace {

// The choice is made once per process: this test runs alone in its own, as every test does.
TEST(WindowSystemTest, AnUnreachableDisplayFallsBackToHeadlessAndSaysWhy) {
  ::setenv("DISPLAY", ":9876", 1);
  auto& logger = host::shell::testing::RecordingLogger::installed();
  EXPECT_EQ(window_system(), WindowSystem::headless);
  const std::vector<std::string> lines = logger.take_lines();
  EXPECT_EQ(lines, std::vector<std::string>{
                       "WARN host::win: display :9876: cannot connect to the X server; windows stay offscreen"});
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

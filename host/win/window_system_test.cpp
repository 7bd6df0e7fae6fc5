#include "host/win/window_system.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/shell/testing/recording_logger.h"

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

}  // namespace
}  // namespace host::win

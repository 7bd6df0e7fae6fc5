#include "src/service/update/installer_hook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/log.h"
#include "framework/testing/log_capture.h"

namespace kivora::update {
namespace {

using brix::testing::LogCapture;

TEST(InstallerHookTest, ARestartIntoANewVersionIsLoggedAndNotedForTheUpdater) {
  LogCapture& capture = LogCapture::installed();
  capture.take();
  run_installer_hook({"kivora", "--autostart"});
  EXPECT_FALSE(restarted_after_update()) << "an ordinary start";
  run_installer_hook({"kivora", "--kivora-restarted", "0.2.0-beta.1+7", "--autostart"});
  EXPECT_TRUE(restarted_after_update());
  std::vector<LogCapture::Line> lines = capture.take();
  auto logged = std::find_if(lines.begin(), lines.end(), [](const LogCapture::Line& line) {
    return line.message == "restarted into 0.2.0-beta.1+7";
  });
  ASSERT_NE(logged, lines.end());
  EXPECT_EQ(logged->level, base::log::Level::Info);
  EXPECT_EQ(logged->target, "kivora::update");
}

// In a process of its own: the flag only ever goes from false to true.
TEST(InstallerHookDeathTest, WithInfoLinesFilteredOutTheRestartIsStillNoted) {
  EXPECT_EXIT(
      {
        LogCapture& capture = LogCapture::installed();
        capture.take();
        base::log::set_max_level(base::log::Level::Warn);
        run_installer_hook({"kivora", "--kivora-restarted", "0.1.10"});
        const std::vector<LogCapture::Line> lines = capture.take();
        const bool logged = std::any_of(lines.begin(), lines.end(), [](const LogCapture::Line& line) {
          return line.message.starts_with("restarted into");
        });
        std::exit(restarted_after_update() && !logged ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kivora::update

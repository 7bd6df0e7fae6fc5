#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/shell/testing/piped_child.h"

namespace {

class HostWinSessionEndTest : public ::testing::TestWithParam<int> {};

TEST_P(HostWinSessionEndTest, ASignalEndsTheLoopLikeASessionEnd) {
  // Headless: the loop must end the same way without a window system.
  host::shell::testing::PipedChild child(HOST_WIN_LOOP_HELPER, {}, {"DISPLAY"});
  ASSERT_TRUE(child.started());
  ASSERT_NE(child.read_until("ready").find("ready"), std::string::npos) << child.read_until("ready");
  ASSERT_TRUE(child.signal(GetParam()));
  const std::string out = child.read_until("quit");
  const std::optional<int> status = child.wait_for_end();
  ASSERT_TRUE(status.has_value()) << "the loop did not end: " << out;
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(out, "ready\nsession ending\nquit 0\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, HostWinSessionEndTest, ::testing::Values(SIGTERM, SIGINT));

}  // namespace

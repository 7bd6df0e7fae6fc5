#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/shell/testing/piped_child.h"

namespace {

struct Case {
  const char* argument;
  const char* output;
};

class BrixWindowsSessionEndTest : public ::testing::TestWithParam<Case> {};

TEST_P(BrixWindowsSessionEndTest, ATerminationSignalEndsThePlatformLoopCleanly) {
  host::shell::testing::PipedChild child(BRIX_WINDOWS_LOOP_HELPER, {GetParam().argument});
  ASSERT_TRUE(child.started());
  ASSERT_NE(child.read_until("ready").find("ready"), std::string::npos) << child.read_until("ready");
  ASSERT_TRUE(child.signal(SIGTERM));
  const std::string out = child.read_until("never written");
  const std::optional<int> status = child.wait_for_end();
  ASSERT_TRUE(status.has_value()) << "the loop did not end: " << out;
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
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

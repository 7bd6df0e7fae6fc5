#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "host/shell/testing/piped_child.h"
#include "host/shell/testing/required_peer.h"
#include "host/win/x11_test_support.h"

namespace {

struct Case {
  const char* argument;
  // False: SIGTERM; true: the X server that the platform's window lives on goes away.
  bool server_goes;
  const char* output;
};

class BrixWindowsSessionEndTest : public ::testing::TestWithParam<Case> {};

TEST_P(BrixWindowsSessionEndTest, TheSessionEndingEndsThePlatformLoopCleanly) {
  std::unique_ptr<host::win::testing::PrivateXServer> server;
  if (GetParam().server_goes) {
    server = host::win::testing::PrivateXServer::start();
    KIVORA_REQUIRE_PEER(server, "Xvfb");
  }
  host::shell::testing::PipedChild child(BRIX_WINDOWS_LOOP_HELPER, {GetParam().argument});
  ASSERT_TRUE(child.started());
  ASSERT_NE(child.read_until("ready").find("ready"), std::string::npos) << child.read_until("ready");
  if (server) server.reset();
  else ASSERT_TRUE(child.signal(SIGTERM));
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
        Case{"app-keeps-running", false, "ready\nquit callback\nquit callback\nloop ended\n"},
        // The application's quit ran: the process ends at once.
        Case{"app-quits", false, "ready\nquit callback\n"},
        // Without its X server the session is over, as for SIGTERM.
        Case{"app-keeps-running", true, "ready\nquit callback\nquit callback\nloop ended\n"}));

}  // namespace

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "host/shell/testing/piped_child.h"
#include "host/shell/testing/required_peer.h"
#include "host/win/x11_test_support.h"

namespace {

// How the session ends: a signal, or (0) the X server that the loop's window lives on going away.
class HostWinSessionEndTest : public ::testing::TestWithParam<int> {};

TEST_P(HostWinSessionEndTest, EndsTheLoopLikeASessionEnd) {
  const bool server_goes = GetParam() == 0;
  std::unique_ptr<host::win::testing::PrivateXServer> server;
  if (server_goes) {
    server = host::win::testing::PrivateXServer::start();
    KIVORA_REQUIRE_PEER(server, "Xvfb");
  }
  // Signals headless: the loop must end the same way without a window system.
  host::shell::testing::PipedChild child(HOST_WIN_LOOP_HELPER, {},
                                         server_goes ? std::vector<std::string>{} : std::vector<std::string>{"DISPLAY"});
  ASSERT_TRUE(child.started());
  ASSERT_NE(child.read_until("ready").find("ready"), std::string::npos) << child.read_until("ready");
  if (server_goes) server.reset();
  else ASSERT_TRUE(child.signal(GetParam()));
  const std::string out = child.read_until("quit");
  const std::optional<int> status = child.wait_for_end();
  ASSERT_TRUE(status.has_value()) << "the loop did not end: " << out;
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(out, "ready\nsession ending\nquit 0\n");
}

INSTANTIATE_TEST_SUITE_P(Endings, HostWinSessionEndTest, ::testing::Values(SIGTERM, SIGINT, 0));

}  // namespace

#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/eventually.h"
#include "host/shell/testing/piped_child.h"
#include "host/shell/testing/required_peer.h"
#include "host/win/x11_test_support.h"

namespace host::shell::testing {

// Tests of zenity's real dialogs on the test's X server; xdotool finds and drives them.
class ZenityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A server of the test's own: on the one the whole suite shares, a parallel run moves the
    // focus away from the dialogs and, at its busiest, refuses a new client for a moment,
    // which the prompt rightly reads as a display it cannot reach.
    server_ = host::win::testing::PrivateXServer::start();
    KIVORA_REQUIRE_PEER(server_ != nullptr, "Xvfb");
    KIVORA_REQUIRE_PEER(access("/usr/bin/zenity", X_OK) == 0, "zenity");
    KIVORA_REQUIRE_PEER(access("/usr/bin/xdotool", X_OK) == 0, "xdotool");
    // The first GTK program of a fresh session would wait for the accessibility bus to be
    // activated; the dialogs' accessibility is not what these tests look at.
    ::setenv("NO_AT_BRIDGE", "1", 1);
  }

  static std::string xdotool(const std::vector<std::string>& arguments) {
    PipedChild child("/usr/bin/xdotool", arguments);
    std::string out = child.read_until("\n");
    child.wait_for_end();
    return out.substr(0, out.find('\n'));
  }

  // Tests run side by side on one X server: each finds its own dialogs by their title.
  static std::vector<std::string> search(const std::string& title) {
    return {"search", "--onlyvisible", "--name", "^" + title + "$"};
  }

  // The window of zenity's dialog with the title, once one shows.
  static std::string zenity_window(const std::string& title) {
    std::string window;
    base::testing::eventually([&] { return !(window = xdotool(search(title))).empty(); }, std::chrono::seconds(30));
    return window;
  }

  static bool no_zenity_window(const std::string& title) {
    return base::testing::eventually([&] { return xdotool(search(title)).empty(); });
  }

 private:
  std::unique_ptr<host::win::testing::PrivateXServer> server_;
};

}  // namespace host::shell::testing

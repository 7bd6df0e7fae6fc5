#pragma once

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/shell/testing/required_peer.h"
#include "host/win/window_system.h"
#include "host/win/x11_test_support.h"

namespace brix_windows::testing {

// A test whose windows live on a private X server, with a second connection of its own that
// plays the user's other programs (window manager, file manager) and reads what the server
// shows. A fixture that adds its own set-up calls this SetUp first and stops when it skipped or
// failed; its TearDown ends with this one, once its windows are gone.
template <class Base = ::testing::Test>
class PrivateXServerTest : public Base {
 protected:
  void SetUp() override {
    server = host::win::testing::PrivateXServer::start();
    KIVORA_REQUIRE_PEER(server, "Xvfb");
    ASSERT_TRUE(host::win::use_window_system(host::win::WindowSystem::x11).ok());
    peer = xcb_connect(server->display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(peer));
  }

  void TearDown() override {
    if (peer) xcb_disconnect(peer);
    (void)host::win::use_window_system(host::win::WindowSystem::headless);
  }

  // Whether the fixture's own set-up may go on after this one's.
  bool ready() const { return !this->IsSkipped() && !this->HasFatalFailure(); }

  xcb_atom_t atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  std::unique_ptr<host::win::testing::PrivateXServer> server;
  xcb_connection_t* peer = nullptr;
};

}  // namespace brix_windows::testing

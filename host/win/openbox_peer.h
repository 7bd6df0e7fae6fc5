#pragma once

// openbox as the user's window manager on a test's private X server, for tests of what a
// window does once a window manager stands between it and the server.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/pass_key.h"

extern char** environ;

namespace host::win::testing {

class Openbox {
 public:
  // Starts openbox on `display` with a configuration of its own under `folder`, so that the
  // user's settings do not change what the test sees, and waits until it manages the screen.
  // Null when openbox cannot start or never takes the screen.
  static std::unique_ptr<Openbox> start(const std::string& display, const std::filesystem::path& folder) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return nullptr;
    }
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> watcher(c, &xcb_disconnect);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    std::filesystem::path config = folder / "rc.xml";
    // New windows take the focus, as on the user's desktop by default.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                             "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                             "  <focus><focusNew>yes</focusNew></focus>\n"
                             "</openbox_config>\n";
    std::string config_text = config.string();
    const char* argv[] = {"openbox", "--sm-disable", "--config-file", config_text.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, "openbox", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return nullptr;
    auto manager = std::make_unique<Openbox>(base::PassKey<Openbox>(), pid);
    if (!manager->wait_until_managing(c, root)) return nullptr;
    return manager;
  }

  Openbox(base::PassKey<Openbox>, pid_t pid) : pid_(pid) {}
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;
  ~Openbox() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  // A window manager owns the screen's WM_S0 selection. Owning it is not yet managing: openbox
  // takes it early in its start, and a map request that reaches it before its event loop runs
  // waits unread until some later event wakes it. So the wait ends only when openbox answers
  // from its loop, a request for the frame a window of ours would get; asked again while
  // unanswered, since an early ask may be one of those that wait.
  bool wait_until_managing(xcb_connection_t* c, xcb_window_t root) {
    xcb_atom_t selection = intern(c, "WM_S0"), request = intern(c, "_NET_REQUEST_FRAME_EXTENTS"),
               extents = intern(c, "_NET_FRAME_EXTENTS");
    xcb_window_t probe = xcb_generate_id(c);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    auto owned = [&] {
      std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
          xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
      return owner && owner->owner != XCB_NONE;
    };
    bool answered = false;
    // Generous: a loaded machine under the sanitizers starts programs slowly.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answered) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        return false;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (owned()) {
        xcb_client_message_event_t ask{};
        ask.response_type = XCB_CLIENT_MESSAGE;
        ask.format = 32;
        ask.window = probe;
        ask.type = request;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&ask));
        xcb_flush(c);
      }
      // The short bound asks again and notices openbox giving up.
      pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
      poll(&ready, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && property->window == probe &&
            property->atom == extents && property->state == XCB_PROPERTY_NEW_VALUE)
          answered = true;
        std::free(event);
      }
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return true;
  }

  static xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  pid_t pid_;
};

}  // namespace host::win::testing

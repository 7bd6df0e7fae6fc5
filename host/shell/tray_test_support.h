/*
 * Lets a test run trayer as a child process for as long as one object lives. start() spawns it,
 * then polls over a short-lived X connection of its own until a window owns the tray selection.
 * The destructor ends the process and reaps it.
 */
#pragma once

// A real tray host for tests: trayer on the display that $DISPLAY names, ready once it owns
// the system-tray selection.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "base/pass_key.h"
#include "host/shell/testing/eventually.h"

extern char** environ;

namespace host::shell::testing {

// The owner of _NET_SYSTEM_TRAY_S0 on the display, 0 for none.
inline uint32_t system_tray_owner(xcb_connection_t* c) {
  const char* name = "_NET_SYSTEM_TRAY_S0";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name),
                            nullptr),
      &std::free);
  // A failed request counts as "no owner", so a caller that polls simply tries again.
  if (!atom) return 0;
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
  return owner ? owner->owner : 0;
}

class TrayHost {
 public:
  // Null when trayer cannot start or does not take the selection within five seconds.
  static std::unique_ptr<TrayHost> start() {
    const char* argv[] = {"trayer",  "--edge",   "bottom", "--align",       "right", "--widthtype",
                          "request", "--height", "32",     "--SetDockType", "false", "--SetPartialStrut",
                          "false",   nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, "trayer", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return nullptr;
    // From here the object owns the child: when the wait below fails, returning null still runs
    // the destructor, which stops and reaps the process.
    auto host = std::make_unique<TrayHost>(base::PassKey<TrayHost>(), pid);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect gives back an object even when it fails, so the error state is asked first and
    // the disconnect below is due either way.
    const bool owned = xcb_connection_has_error(c) == 0 && eventually([&] { return system_tray_owner(c) != 0; });
    xcb_disconnect(c);
    return owned ? std::move(host) : nullptr;
  }

  TrayHost(base::PassKey<TrayHost>, pid_t pid) : pid_(pid) {}
  // A copy would signal and reap the same pid a second time.
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;
  ~TrayHost() {
    kill(pid_, SIGTERM);
    // Blocks until the child has exited, so that no zombie is left behind.
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
};

}  // namespace host::shell::testing

#pragma once

// A private X server for one test process, so that tests which move the pointer, take the
// focus or change the monitors cannot disturb each other when they run in parallel.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/pass_key.h"

extern char** environ;

namespace host::win::testing {

class PrivateXServer {
 public:
  // Starts Xvfb and points $DISPLAY at it until the server ends; null when Xvfb cannot start.
  static std::unique_ptr<PrivateXServer> start(const char* geometry = "1920x1080x24") {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    std::string fd_text = std::to_string(fds[1]);
    // Without auto-repeat: a test held up between faking a key's press and its release (a
    // loaded machine) would otherwise get repeats it never typed and miscount its keys.
    // Without a reset: when its last client leaves, a server starts over and refuses the next
    // connection for a moment, which a test reads as a display that went away.
    const char* argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0",        geometry, "-nolisten",
                          "tcp",  "+extension", "RANDR",         "-r",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      return nullptr;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      return nullptr;
    }
    std::optional<std::string> earlier;
    if (const char* shared = std::getenv("DISPLAY")) earlier = shared;
    std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    return std::make_unique<PrivateXServer>(base::PassKey<PrivateXServer>(), pid, display, std::move(earlier));
  }

  PrivateXServer(base::PassKey<PrivateXServer>, pid_t pid, std::string display, std::optional<std::string> earlier)
      : pid_(pid), display_(std::move(display)), earlier_display_(std::move(earlier)) {}
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  ~PrivateXServer() {
    // A later test in the process, or a program it starts, would otherwise find $DISPLAY
    // naming a server that is gone.
    if (earlier_display_)
      setenv("DISPLAY", earlier_display_->c_str(), 1);
    else
      unsetenv("DISPLAY");
    if (!pid_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_;
  std::string display_;
  std::optional<std::string> earlier_display_;
};

// Adds a RandR monitor without outputs, as `xrandr --setmonitor NAME geometry none` does, or
// with one output, whose own monitor it then replaces. The request is built by hand: the
// generated one of this xcb version miscounts its length.
inline bool add_monitor(xcb_connection_t* c, const char* name, int16_t x, int16_t y, uint16_t width, uint16_t height,
                        bool primary, xcb_randr_output_t output = XCB_NONE) {
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  if (!atom) return false;
  struct {
    uint8_t major, minor;
    uint16_t length;
    xcb_window_t window;
    xcb_randr_monitor_info_t info;
    xcb_randr_output_t output;
  } request{};
  request.major = xcb_get_extension_data(c, &xcb_randr_id)->major_opcode;
  request.minor = XCB_RANDR_SET_MONITOR;
  const uint16_t outputs = output == XCB_NONE ? 0 : 1;
  const size_t length = sizeof request - (outputs ? 0 : sizeof request.output);
  request.length = static_cast<uint16_t>(length / 4);
  request.window = root;
  request.info = {atom->atom, primary, 0, outputs, x, y, width, height, 300, 200};
  request.output = output;
  xcb_protocol_request_t protocol{1, nullptr, 0, 1};
  iovec parts[3] = {{nullptr, 0}, {nullptr, 0}, {&request, length}};
  unsigned int sequence = xcb_send_request(c, XCB_REQUEST_CHECKED | XCB_REQUEST_RAW, parts + 2, &protocol);
  xcb_generic_error_t* error = xcb_request_check(c, xcb_void_cookie_t{sequence});
  std::free(error);
  return error == nullptr;
}

// XMODIFIERS for one test; the connection made after it reads it.
class ScopedXModifiers {
 public:
  explicit ScopedXModifiers(const char* value) {
    if (const char* old = std::getenv("XMODIFIERS")) old_ = old;
    if (value)
      setenv("XMODIFIERS", value, 1);
    else
      unsetenv("XMODIFIERS");
  }
  ~ScopedXModifiers() {
    if (old_)
      setenv("XMODIFIERS", old_->c_str(), 1);
    else
      unsetenv("XMODIFIERS");
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace host::win::testing

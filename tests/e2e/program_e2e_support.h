#pragma once

// The built program started as a user's session starts it, and a second client on its display
// that looks at the screen and drives the pointer.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/main/main_test_support.h"

extern char** environ;

namespace kivora::e2e {

using namespace std::chrono_literals;

// True once `condition` holds, false after `limit`.
inline bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The program, with the folders' environment over the test's own, killed when dropped if it
// still runs.
class Program {
 public:
  Program(const testing::UserFolders& folders, const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> variables = folders.environment();
    for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{KIVORA_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, KIVORA_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  bool started() const { return pid_ > 0; }

  // The exit code after SIGTERM, or nothing when it did not end normally within ten seconds.
  std::optional<int> terminate() {
    if (pid_ <= 0 || kill(pid_, SIGTERM) != 0) return std::nullopt;
    int status = 0;
    const bool ended = eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10s);
    if (!ended) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

// The number of lines of the log that begin with `prefix` (time stamps left out).
inline int count_lines(const testing::UserFolders& folders, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : folders.log_lines()) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

struct Bounds {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
};

// A second client on the display ($DISPLAY) that plays the user.
class Desktop {
 public:
  Desktop() : c_(xcb_connect(nullptr, nullptr)) { root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }
  ~Desktop() { xcb_disconnect(c_); }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  xcb_connection_t* connection() const { return c_; }
  xcb_window_t root() const { return root_; }

  // A docked tray icon: a viewable window with the embedding property inside another window
  // than the root.
  std::optional<xcb_window_t> docked_icon() {
    const xcb_atom_t embed = atom("_XEMBED_INFO");
    std::optional<xcb_window_t> found;
    walk(root_, [&](xcb_window_t window, xcb_window_t parent) {
      if (found || parent == root_ || !viewable(window)) return;
      Reply<xcb_get_property_reply_t> p(
          xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, embed, XCB_ATOM_ANY, 0, 2), nullptr), &std::free);
      if (p && p->type != XCB_ATOM_NONE) found = window;
    });
    return found;
  }

  // The popup menu: a viewable override-redirect window at the top of the stack.
  std::optional<Bounds> menu() {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr), &std::free);
    if (!tree) return std::nullopt;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
      Reply<xcb_get_window_attributes_reply_t> a(
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr), &std::free);
      if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) return bounds(children[i]);
    }
    return std::nullopt;
  }

  Bounds bounds(xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr), &std::free);
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr), &std::free);
    if (!g || !t) return {};
    return {t->dst_x, t->dst_y, g->width, g->height};
  }

  void click(int32_t x, int32_t y, uint8_t button) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(c_);
  }

 private:
  template <class T>
  using Reply = std::unique_ptr<T, decltype(&std::free)>;

  xcb_atom_t atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> a(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return a ? a->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  bool viewable(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr), &std::free);
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  }
  void walk(xcb_window_t window, const std::function<void(xcb_window_t, xcb_window_t)>& visit) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr), &std::free);
    if (!tree) return;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      visit(children[i], window);
      walk(children[i], visit);
    }
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
};

}  // namespace kivora::e2e

#pragma once

// The built program started as a user's session starts it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "host/shell/testing/eventually.h"
#include "src/main/main_test_support.h"

extern char** environ;

namespace kivora::e2e {

using namespace std::chrono_literals;

// True once `condition` holds, false after `limit`.
inline bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
  return host::shell::testing::eventually(condition, limit);
}

// The program, with the folders' environment over the test's own, killed when dropped if it
// still runs.
class Program {
 public:
  Program(const testing::UserFolders& folders, const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> variables = folders.environment();
    // Fontconfig, under the tray menu's text, keeps its configuration for the life of the
    // process and never frees it; a sanitised program would end with 1 for it after a quit.
    const std::filesystem::path suppressions = folders.root() / "lsan-suppressions.txt";
    base::testing::write_file(suppressions, "leak:libfontconfig.so\n");
    variables.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string());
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
    return wait_for_end();
  }

  // The exit code once the program ended on its own, or nothing when it did not end normally
  // within ten seconds.
  std::optional<int> wait_for_end() {
    if (pid_ <= 0) return std::nullopt;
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

// A hotspot card: a shown window with alpha that takes clicks on a part of itself alone (the
// widget takes them everywhere or nowhere).
inline bool is_hotspot_card(xcb_connection_t* peer, xcb_window_t window) {
  auto reply = [](auto* r) {
    return std::unique_ptr<std::remove_pointer_t<decltype(r)>, decltype(&std::free)>(r, &std::free);
  };
  auto attributes = reply(xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, window), nullptr));
  auto geometry = reply(xcb_get_geometry_reply(peer, xcb_get_geometry(peer, window), nullptr));
  auto input =
      reply(xcb_shape_get_rectangles_reply(peer, xcb_shape_get_rectangles(peer, window, XCB_SHAPE_SK_INPUT), nullptr));
  if (!attributes || !geometry || !input || attributes->map_state != XCB_MAP_STATE_VIEWABLE || geometry->depth != 32 ||
      input->rectangles_len != 1)
    return false;
  const xcb_rectangle_t& box = xcb_shape_get_rectangles_rectangles(input.get())[0];
  return box.width < geometry->width || box.height < geometry->height;
}

// The hotspot cards on screen, wherever a window manager put them.
inline size_t hotspot_cards(xcb_connection_t* peer, xcb_window_t window) {
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(peer, xcb_query_tree(peer, window), nullptr), &std::free);
  if (!tree) return 0;
  size_t cards = 0;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    cards += is_hotspot_card(peer, children[i]) ? 1 : hotspot_cards(peer, children[i]);
  }
  return cards;
}

}  // namespace kivora::e2e

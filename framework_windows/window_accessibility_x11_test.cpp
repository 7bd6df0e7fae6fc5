#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/pass_key.h"
#include "framework_windows/testing/x11_window_test.h"
#include "host/a11y/adapter.h"
#include "host/win/messages.h"
#include "host/win/test_support.h"
#include "host/win/window.h"

namespace brix_windows {
namespace {

namespace win = host::win;
namespace a11y = host::a11y;

// The settings window's tree as the framework gives it: the window, a button and a check box.
a11y::TreeUpdate settings_tree() {
  a11y::Node window{a11y::Role::window, "Kivora settings", a11y::Rect{0, 0, 400, 300}, {2, 3}, {}};
  a11y::Node save{
      a11y::Role::button, "Save", a11y::Rect{10, 10, 90, 40}, {}, {a11y::Action::click, a11y::Action::focus}};
  a11y::Node autostart{a11y::Role::check_box, "Autostart", a11y::Rect{10.4, 50, 150, 80.6}, {}, {a11y::Action::click}};
  return a11y::TreeUpdate{{{1, window}, {2, save}, {3, autostart}}, a11y::NodeId{1}, 2};
}

struct SettingsTree final : a11y::ActivationHandler {
  int asked = 0;
  std::optional<a11y::TreeUpdate> request_initial_tree() override {
    ++asked;
    return settings_tree();
  }
};

struct RecordedActions final : a11y::ActionHandler {
  explicit RecordedActions(std::vector<a11y::ActionRequest>* done) : done(done) {}
  void do_action(const a11y::ActionRequest& request) override { done->push_back(request); }
  std::vector<a11y::ActionRequest>* done;
};

// An assistive tool in a process of its own: the script that reads the tree, its report read
// line by line as it comes.
class AssistiveTool {
 public:
  static std::unique_ptr<AssistiveTool> start(const std::string& script) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string pid = std::to_string(getpid());
    const char* argv[] = {"/usr/bin/python3", script.c_str(), pid.c_str(), nullptr};
    pid_t child = 0;
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      return nullptr;
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    return std::make_unique<AssistiveTool>(base::PassKey<AssistiveTool>(), child, out[0]);
  }

  AssistiveTool(base::PassKey<AssistiveTool>, pid_t pid, int out) : pid_(pid), out_(out) {}

  ~AssistiveTool() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) kill(pid_, SIGTERM);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    close(out_);
  }

  // Every whole line the tool reported so far.
  const std::vector<std::string>& lines() {
    char buffer[4096];
    ssize_t got;
    while ((got = read(out_, buffer, sizeof buffer)) > 0) partial_.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1)) {
      lines_.push_back(partial_.substr(0, end));
    }
    return lines_;
  }

  bool said(const std::string& line) {
    for (const std::string& l : lines()) {
      if (l == line) return true;
    }
    return false;
  }

 private:
  pid_t pid_;
  int out_;
  std::string partial_;
  std::vector<std::string> lines_;
};

class BrixWindowsAccessibilityTest : public testing::X11WindowTest {
 protected:
  void SetUp() override {
    X11WindowTest::SetUp();
    if (!ready()) return;
    KIVORA_REQUIRE_PEER(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "the session bus");
    KIVORA_REQUIRE_PEER(access("/usr/libexec/at-spi-bus-launcher", X_OK) == 0, "at-spi2-core");
    KIVORA_REQUIRE_PEER(access("/usr/lib/python3/dist-packages/pyatspi", R_OK) == 0, "python3-pyatspi");
    const char* source = std::getenv("KIVORA_SOURCE_DIR");
    ASSERT_TRUE(source) << "KIVORA_SOURCE_DIR names the source tree";
    script = std::string(source) + "/framework_windows/testing/read_accessibility_tree.py";
  }

  void TearDown() override {
    tool.reset();
    X11WindowTest::TearDown();
  }

  // Runs the loop until the tool reports the line; the first answers wait for the
  // accessibility bus and its registry to start.
  bool tool_says(const std::string& line) {
    for (int round = 0; round < 3; ++round) {
      if (win::testing::pump_until([&] { return tool->said(line); })) return true;
    }
    return false;
  }

  std::string report() {
    std::string all;
    for (const std::string& l : tool->lines()) all += l + "\n";
    return all;
  }

  std::string script;
  std::unique_ptr<AssistiveTool> tool;
};

TEST_F(BrixWindowsAccessibilityTest, AToolReadsTheTreeActsOnItAndHearsItsChanges) {
  ASSERT_NO_FATAL_FAILURE(open_window("Kivora settings"));
  auto tree = std::make_shared<SettingsTree>();
  std::vector<a11y::ActionRequest> done;
  window->set_up_accessibility(tree, std::make_unique<RecordedActions>(&done), [] {});
  // The window has the keyboard focus, so the focus moving inside it is told.
  win::send_message(window->state()->hwnd, win::msg::activate, win::msg::active, 0);
  EXPECT_EQ(tree->asked, 0) << "no tree is built while no tool asked for one";

  tool = AssistiveTool::start(script);
  ASSERT_TRUE(tool);
  ASSERT_TRUE(tool_says("listening")) << report();
  std::optional<win::Point> origin = win::client_to_screen(window->state()->hwnd, {0, 0});
  ASSERT_TRUE(origin);
  auto at = [&](int x, int y, int w, int h) {
    return std::to_string(origin->x + x) + "," + std::to_string(origin->y + y) + "," + std::to_string(w) + "," +
           std::to_string(h);
  };
  std::vector<std::string> expected{
      "window\tKivora settings\tframe\t2\t" + at(0, 0, 400, 300),
      "child\tSave\tpush button\t" + at(10, 10, 80, 30) +
          "\t10,10,80,30\tclick,focus\tfocusable,focused,showing\t"
          "Kivora settings\t0",
      "child\tAutostart\tcheck box\t" + at(10, 50, 140, 31) + "\t10,50,140,31\tclick\tshowing\tKivora settings\t1",
      "acted\tTrue",
      "grabbed\tTrue\tFalse",
      "listening",
  };
  EXPECT_EQ(tool->lines(), expected);
  EXPECT_EQ(tree->asked, 1);
  EXPECT_EQ(done, (std::vector<a11y::ActionRequest>{{a11y::Action::click, 2}, {a11y::Action::focus, 2}}))
      << "the tool pressed Save and gave it the focus; the check box cannot take the focus";

  // The framework renames the window, adds a button and moves the focus to the check box.
  a11y::TreeUpdate update = settings_tree();
  update.nodes[0].second.name = "Kivora preferences";
  update.nodes[0].second.children.push_back(4);
  update.nodes.push_back({4, a11y::Node{a11y::Role::button, "Cancel", a11y::Rect{100, 10, 180, 40}, {}, {}}});
  update.focus = 3;
  window->update_accessibility(update);
  ASSERT_TRUE(tool_says("event\tadded\tCancel")) << report();
  ASSERT_TRUE(tool_says("event\trenamed\tKivora preferences")) << report();
  ASSERT_TRUE(tool_says("event\tfocused\tAutostart")) << report();
  ASSERT_TRUE(tool_says("event\tfocus\tAutostart")) << report();
}

}  // namespace
}  // namespace brix_windows

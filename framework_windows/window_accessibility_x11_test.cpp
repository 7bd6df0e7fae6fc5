/*
 * Checks that an outside assistive tool can read a window's accessibility tree, act on it and hear
 * it change. The fixture starts a script as a second program. The window gets two handlers that
 * note each call in one shared, locked record, which the test compares with the lines the tool
 * prints. The order matters: the handlers are set and the window activated before the tool starts,
 * and the tree changes only once the tool says it is listening.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework_windows/testing/assistive_tool.h"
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
  // Rectangles are left, top, right, bottom. The fractions test the rounding to whole pixels: 10.4
  // is told as 10 and 80.6 as 81, so the tool must read 10,50,140,31.
  a11y::Node autostart{a11y::Role::check_box, "Autostart", a11y::Rect{10.4, 50, 150, 80.6}, {}, {a11y::Action::click}};
  // Node 1 is the root and the last value is the focused node, here Save.
  return a11y::TreeUpdate{{{1, window}, {2, save}, {3, autostart}}, a11y::NodeId{1}, 2};
}

// What the bridge called of the window, and on which threads: it calls on its bus thread.
struct Called {
  std::mutex mutex;
  int activations = 0;
  std::vector<a11y::ActionRequest> actions;
  std::set<std::thread::id> threads;
  // Takes no lock itself: the caller must hold the mutex. The set drops repeats, so its size is
  // the number of distinct calling threads.
  void note() { threads.insert(std::this_thread::get_id()); }
};

struct SettingsTree final : a11y::ActivationHandler {
  explicit SettingsTree(Called* called) : called(called) {}
  std::optional<a11y::TreeUpdate> request_initial_tree() override {
    std::lock_guard lock(called->mutex);
    called->note();
    ++called->activations;
    return settings_tree();
  }
  Called* called;
};

// Only records the request and leaves the tree as it is, so what the tool reads does not depend on
// its own actions. The record is not owned and must outlive the handler's last call.
struct RecordedActions final : a11y::ActionHandler {
  explicit RecordedActions(Called* called) : called(called) {}
  void do_action(const a11y::ActionRequest& request) override {
    std::lock_guard lock(called->mutex);
    called->note();
    called->actions.push_back(request);
  }
  Called* called;
};

class BrixWindowsAccessibilityTest : public testing::X11WindowTest {
 protected:
  void SetUp() override {
    X11WindowTest::SetUp();
    // A return from the base SetUp does not end this one, so readiness has to be asked for here.
    if (!ready()) return;
    KIVORA_REQUIRE_ASSISTIVE_TOOL();
    script = testing::assistive_tool_script("read_accessibility_tree.py");
    ASSERT_FALSE(script.empty()) << "KIVORA_SOURCE_DIR names the source tree";
  }

  void TearDown() override {
    // The tool goes first, while the window and display it talks to are still there.
    tool.reset();
    X11WindowTest::TearDown();
  }

  std::string script;
  std::unique_ptr<testing::AssistiveTool> tool;
  Called called;
};

TEST_F(BrixWindowsAccessibilityTest, AToolReadsTheTreeActsOnItAndHearsItsChanges) {
  ASSERT_NO_FATAL_FAILURE(open_window("Kivora settings"));
  window->set_up_accessibility(std::make_shared<SettingsTree>(&called), std::make_unique<RecordedActions>(&called),
                               [] {});
  // The window has the keyboard focus, so the focus moving inside it is told.
  ASSERT_TRUE(win::send_message(window->state()->hwnd, win::msg::activate, win::msg::active, 0).ok());
  {
    std::lock_guard lock(called.mutex);
    EXPECT_EQ(called.activations, 0) << "no tree is built while no tool asked for one";
  }

  tool = testing::AssistiveTool::start(script);
  ASSERT_TRUE(tool);
  ASSERT_TRUE(tool->pump_until_said("listening")) << tool->report();
  // The tool tells places on the screen as well as in the window, so the expected lines add the
  // window's client origin, wherever it was put.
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
  // "listening" is the last expected line, so the wait above guarantees that the earlier ones have
  // arrived.
  EXPECT_EQ(tool->lines(), expected);
  {
    std::lock_guard lock(called.mutex);
    EXPECT_EQ(called.activations, 1);
    EXPECT_EQ(called.actions, (std::vector<a11y::ActionRequest>{{a11y::Action::click, 2}, {a11y::Action::focus, 2}}))
        << "the tool pressed Save and gave it the focus; the check box cannot take the focus";
    EXPECT_EQ(called.threads.size(), 1u) << "one thread, the bus's, calls the window";
    EXPECT_FALSE(called.threads.contains(std::this_thread::get_id())) << "never the main thread";
  }

  // The framework renames the window, adds a button and moves the focus to the check box.
  a11y::TreeUpdate update = settings_tree();
  update.nodes[0].second.name = "Kivora preferences";
  // The new child id needs its node in the same update, which the next line adds.
  update.nodes[0].second.children.push_back(4);
  update.nodes.push_back({4, a11y::Node{a11y::Role::button, "Cancel", a11y::Rect{100, 10, 180, 40}, {}, {}}});
  update.focus = 3;
  window->update_accessibility(update);
  ASSERT_TRUE(tool->pump_until_said("event\tadded\tCancel")) << tool->report();
  ASSERT_TRUE(tool->pump_until_said("event\trenamed\tKivora preferences")) << tool->report();
  ASSERT_TRUE(tool->pump_until_said("event\tfocused\tAutostart")) << tool->report();
  ASSERT_TRUE(tool->pump_until_said("event\tfocus\tAutostart")) << tool->report();
}

}  // namespace
}  // namespace brix_windows

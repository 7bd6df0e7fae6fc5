// A framework window of buttons, drawn by the App on a private X server, as an assistive tool
// reads and uses it over the accessibility bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/elements/div/div.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/testing/assistive_tool.h"
#include "framework_windows/testing/x_server_app_test.h"
#include "framework_windows/window.h"
#include "host/win/messages.h"
#include "host/win/test_support.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using brix::A11yProps;
using brix::AnyElement;
using brix::Div;
using brix::Length;
using host::a11y::Role;

struct Clicks {
  int save = 0;
  int cancel = 0;
};

Div button(const char* id, const char* name, int* clicks) {
  Div d = brix::div()
              .id(id)
              .role(Role::button)
              .a11y_label(name)
              .focusable()
              .on_click([clicks](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) { ++*clicks; });
  d.style().size = {Length::pixels(80), Length::pixels(30)};
  return d;
}

// A heading, two buttons and a check box, in a row.
struct Buttons {
  Clicks* clicks;
  Div render(brix::Window&, brix::Context<Buttons>&) {
    Div heading = brix::div().id("heading").role(Role::label).a11y_label("Wallpaper settings");
    heading.style().size = {Length::pixels(120), Length::pixels(30)};
    Div autostart = brix::div()
                        .id("autostart")
                        .role(Role::check_box)
                        .a11y(A11yProps{.label = brix::SharedString("Autostart"), .toggled = host::a11y::Toggled::on});
    autostart.style().size = {Length::pixels(100), Length::pixels(30)};
    Div row = brix::div()
                  .child(AnyElement(std::move(heading)))
                  .child(AnyElement(button("save", "Save", &clicks->save)))
                  .child(AnyElement(button("cancel", "Cancel", &clicks->cancel)))
                  .child(AnyElement(std::move(autostart)));
    row.style().display = brix::Display::Flex;
    return row;
  }
};

class WindowOfButtonsAccessibilityTest : public testing::XServerAppTest<> {
 protected:
  void SetUp() override {
    XServerAppTest::SetUp();
    if (!ready()) return;
    KIVORA_REQUIRE_ASSISTIVE_TOOL();
    script = testing::assistive_tool_script("read_window_of_buttons.py");
    ASSERT_FALSE(script.empty()) << "KIVORA_SOURCE_DIR names the source tree";
    ASSERT_NO_FATAL_FAILURE(start_app());
  }

  void TearDown() override {
    tool.reset();
    XServerAppTest::TearDown();
  }

  template <class F>
  void in_window(F f) {
    ASSERT_TRUE(app->borrow_mut()->update_window(
        opened->id, [&](brix::AnyView, brix::Window& window, brix::App& app) { f(window, app); }));
  }

  std::string script;
  std::unique_ptr<testing::AssistiveTool> tool;
  Clicks clicks;
};

TEST_F(WindowOfButtonsAccessibilityTest, AToolReadsTheButtonsMovesTheFocusAndClicksThroughTheActionInterface) {
  brix::WindowParams params;
  params.bounds =
      brix::WindowBounds::windowed({{brix::Pixels(100), brix::Pixels(80)}, {brix::Pixels(400), brix::Pixels(300)}});
  {
    brix::AppMut borrowed = app->borrow_mut();
    base::Result<brix::AnyWindowHandle> handle =
        borrowed->open_window<Buttons>(params, [&](brix::Window& window, brix::App& app) {
          window.set_title("Kivora buttons");
          return app.new_entity<Buttons>([&](brix::Context<Buttons>&) { return Buttons{&clicks}; });
        });
    ASSERT_TRUE(handle) << handle.error().to_string();
    opened = *handle;
  }
  // The window holds the keyboard focus, so the focus inside it is told.
  in_window([](brix::Window& window, brix::App&) {
    auto& native = static_cast<WindowsWindow&>(window.platform_window());
    ASSERT_TRUE(win::send_message(native.state()->hwnd, win::msg::activate, win::msg::active, 0).ok());
  });

  tool = testing::AssistiveTool::start(script);
  ASSERT_TRUE(tool);
  ASSERT_TRUE(tool->pump_until_said("focused\tCancel")) << tool->report();
  std::vector<std::string> expected{
      "window\tKivora buttons\tframe",
      "node\t0\tWallpaper settings\tlabel\t0,0,120,30\t\tshowing",
      "node\t0\tSave\tpush button\t120,0,80,30\tclick,focus\tfocusable,showing",
      "node\t0\tCancel\tpush button\t200,0,80,30\tclick,focus\tfocusable,showing",
      "node\t0\tAutostart\tcheck box\t280,0,100,30\t\tshowing,checked",
      "acted\tTrue",
      "grabbed\tTrue",
  };
  std::vector<std::string> lines = tool->lines();
  ASSERT_GE(lines.size(), expected.size());
  // Whether the focus the click gave Save shows before the grab moves it on depends on when
  // the frames come.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(expected.size())), expected);
  EXPECT_EQ(lines.back(), "focused\tCancel");
  EXPECT_EQ(clicks.save, 1) << "the click reached the button's listener";
  EXPECT_EQ(clicks.cancel, 0);
}

}  // namespace
}  // namespace brix_windows

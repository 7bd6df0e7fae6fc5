#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/app.h"
#include "framework/elements/div/div.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/keyboard_events.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/x_window_pixels.h"
#include "framework_windows/window.h"
#include "host/win/message_loop.h"

extern char** environ;

namespace brix_windows {
namespace {

namespace win = host::win;

brix::Background solid(brix::Hsla color) {
  brix::Background background;
  background.solid = color;
  return background;
}
brix::Background blue() { return solid(brix::Hsla{240.0f / 360, 1, 0.5f, 1}); }
brix::Background green() { return solid(brix::Hsla{120.0f / 360, 1, 0.5f, 1}); }

brix::Div sized(float x, float y, float w, float h) {
  brix::Div d = brix::div();
  d.style().size = {brix::Length::pixels(w), brix::Length::pixels(h)};
  d.style().margin = {brix::Length::pixels(y), brix::Length::pixels(0), brix::Length::pixels(0),
                      brix::Length::pixels(x)};
  return d;
}

// A window with one field at (20, 20), 120x60: blue, green while the pointer is over it; it
// takes the focus on a click and reports the clicks it gets, by the mouse or the keyboard.
struct FieldView {
  std::vector<std::string>* clicks;
  brix::Div render(brix::Window&, brix::Context<FieldView>&) {
    brix::Div field = sized(20, 20, 120, 60).id("field").focusable();
    field.style().background = blue();
    brix::StyleRefinement hovered;
    hovered.background = green();
    std::vector<std::string>* log = clicks;
    brix::Div root = brix::div();
    root.style().size = {brix::Length::fraction(1), brix::Length::fraction(1)};
    return std::move(root).child(brix::AnyElement(std::move(field).hover(hovered).on_click(
        [log](const brix::ClickEvent& click, brix::ElementWindow&, brix::App&) {
          log->push_back(std::holds_alternative<brix::MouseClick>(click) ? "mouse" : "keyboard");
        })));
  }
};

// A framework App on the real platform and a private X server, driven by the user's input as
// xdotool makes it through the server's test extension.
class BrixWindowsInputX11Test : public testing::PrivateXServerTest<> {
 protected:
  void SetUp() override {
    PrivateXServerTest::SetUp();
    if (!ready()) return;
    auto made = WindowsPlatform::create(false);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
    // The App borrow guard tells the platform when the App is busy.
    cell = brix::App::with_quit_mode(brix::App::create(platform), brix::App::QuitMode::KeepRunningWithoutWindows);
  }

  void TearDown() override {
    if (cell) {
      // Fails when the test's own input closed the window already: either way it is gone.
      static_cast<void>(
          cell->borrow_mut()->update_window(window.id, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); }));
      pump([] { return false; }, std::chrono::milliseconds(50));
    }
    cell.reset();
    platform.reset();
    while (win::peek_message()) {
    }
    PrivateXServerTest::TearDown();
  }

  bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return testing::run_loop_until(done, limit);
  }

  // Runs xdotool on the private server while the loop goes on; answers its exit status.
  int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string display = "DISPLAY=" + server->display();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
      if (std::string_view(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    }
    env.push_back(display.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    int status = -1;
    bool exited = pump([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!exited) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The window's pixel at (x, y), as the X server shows it: B, G, R.
  std::array<uint8_t, 3> pixel(int x, int y) {
    std::vector<uint8_t> pixels = testing::read_window_pixels(peer, hwnd, 400, 200);
    size_t at = (size_t(y) * 400 + size_t(x)) * 4;
    if (pixels.size() < at + 3) return {};
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
  }

  void click_and_type();
  void move_over_a_translated_layer();

  std::shared_ptr<WindowsPlatform> platform;
  std::shared_ptr<brix::AppCell> cell;
  brix::AnyWindowHandle window;
  win::WindowHandle hwnd{};
};

// The user's path through the window: the pointer comes over the field, clicks it and types.
void BrixWindowsInputX11Test::click_and_type() {
  std::vector<std::string> clicks;
  std::vector<std::string> keys;
  brix::Subscription observed;
  {
    brix::AppMut app = cell->borrow_mut();
    brix::WindowParams params;
    params.bounds =
        brix::WindowBounds::windowed({{brix::Pixels(0), brix::Pixels(0)}, {brix::Pixels(400), brix::Pixels(200)}});
    auto opened = app->open_window<FieldView>(std::move(params), [&](brix::Window&, brix::App& app) {
      return app.new_entity<FieldView>([&](brix::Context<FieldView>&) { return FieldView{&clicks}; });
    });
    ASSERT_TRUE(opened.ok()) << opened.error().to_string();
    window = *opened;
    observed = app->observe_keystrokes(
        [&keys](const brix::KeystrokeEvent& e, brix::Window&, brix::App&) { keys.push_back(e.keystroke.key); });
    ASSERT_TRUE(app->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App&) {
      hwnd = dynamic_cast<WindowsWindow&>(w.platform_window()).state()->hwnd;
    }));
  }
  constexpr std::array<uint8_t, 3> kBlue{255, 0, 0};
  constexpr std::array<uint8_t, 3> kGreen{0, 255, 0};
  ASSERT_TRUE(pump([&] { return pixel(60, 50) == kBlue; })) << "the field is drawn";

  const std::array<uint8_t, 3> outside = pixel(200, 150);
  std::string x_window = std::to_string(win::native_surface(hwnd)->x_window);
  ASSERT_EQ(xdotool({"mousemove", "--window", x_window, "60", "50"}), 0);
  ASSERT_TRUE(pump([&] { return pixel(60, 50) == kGreen; })) << "the hover style shows on the next frame";
  EXPECT_EQ(pixel(200, 150), outside) << "nothing else changed";

  ASSERT_EQ(xdotool({"click", "1"}), 0);
  ASSERT_TRUE(pump([&] { return !clicks.empty(); }));
  EXPECT_EQ(clicks, (std::vector<std::string>{"mouse"}));

  ASSERT_EQ(xdotool({"type", "ab"}), 0);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  ASSERT_TRUE(pump([&] { return clicks.size() == 2; })) << "Enter clicks the focused field";
  EXPECT_EQ(clicks.back(), "keyboard");
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "enter"}));

  ASSERT_EQ(xdotool({"mousemove", "--window", x_window, "300", "150"}), 0);
  EXPECT_TRUE(pump([&] { return pixel(60, 50) == kBlue; })) << "the hover ends with the pointer gone";
}

TEST_F(BrixWindowsInputX11Test, AClickLandsUnderThePointerShowsItsHoverAndTypedKeysReachTheFocus) {
  // The frame thread runs while the platform runs its loop.
  platform->run([this] {
    click_and_type();
    platform->quit();
  });
}

// A row, inside a page view, that counts its renders and tells how many there had been when
// a pointer move reached it.
struct MovedRowView {
  int* renders;
  std::vector<int>* heard;
  brix::Div render(brix::Window&, brix::Context<MovedRowView>&) {
    ++*renders;
    brix::Div row = sized(20, 20, 120, 60)
                        .id("row")
                        .on_mouse<brix::MouseMoveEvent>(
                            [renders = renders, heard = heard](const brix::MouseMoveEvent&, brix::DispatchPhase phase,
                                                               const brix::Hitbox&, brix::ElementWindow&, brix::App&) {
                              if (phase == brix::DispatchPhase::Bubble) heard->push_back(*renders);
                            });
    row.style().background = blue();
    return row;
  }
};

struct RowPageView {
  brix::Entity<MovedRowView> row;
  brix::Div render(brix::Window& window, brix::Context<RowPageView>&) {
    brix::Div root = brix::div();
    root.style().size = {brix::Length::fraction(1), brix::Length::fraction(1)};
    return std::move(root).child(brix::view_element(brix::AnyView::of(row), window));
  }
};

// The user's pointer comes over a row that a scrolled layer shows away from where it recorded it:
// the layer is repainted, and the row drawn again, before the move reaches the row.
void BrixWindowsInputX11Test::move_over_a_translated_layer() {
  int renders = 0;
  std::vector<int> heard;
  std::optional<brix::EntityId> row_view;
  {
    brix::AppMut app = cell->borrow_mut();
    brix::WindowParams params;
    params.bounds =
        brix::WindowBounds::windowed({{brix::Pixels(0), brix::Pixels(0)}, {brix::Pixels(400), brix::Pixels(200)}});
    auto opened = app->open_window<RowPageView>(std::move(params), [&](brix::Window&, brix::App& app) {
      brix::Entity<MovedRowView> row = app.new_entity<MovedRowView>([&](brix::Context<MovedRowView>&) {
        return MovedRowView{&renders, &heard};
      });
      row_view = row.entity_id();
      return app.new_entity<RowPageView>([&](brix::Context<RowPageView>&) { return RowPageView{row}; });
    });
    ASSERT_TRUE(opened.ok()) << opened.error().to_string();
    window = *opened;
    ASSERT_TRUE(app->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App&) {
      hwnd = dynamic_cast<WindowsWindow&>(w.platform_window()).state()->hwnd;
    }));
  }
  constexpr std::array<uint8_t, 3> kBlue{255, 0, 0};
  ASSERT_TRUE(pump([&] { return pixel(60, 50) == kBlue; })) << "the row is drawn";

  const brix::GlobalElementId layer{std::make_shared<const std::vector<brix::ElementId>>(1, brix::ElementId("list")),
                                    7};
  int renders_before = 0;
  ASSERT_TRUE(cell->borrow_mut()->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App&) {
    const brix::RetainedTree& tree = w.rendered_frame().retained_tree;
    std::optional<brix::GlobalElementId> owner;
    for (size_t i = 0; i < tree.size(); ++i) {
      const brix::GlobalElementId& node = tree.node(i).id;
      if (node.size() > 0 && node.path->back() == brix::ElementId::view(*row_view)) owner = node;
    }
    ASSERT_TRUE(owner) << "the row view kept a node";
    brix::WindowLayers& layers = *w.retained().layers;
    brix::RetainedLayer& planted = layers.map.ensure(layer, layers.ids, layers.frame);
    planted.owner_view = owner;
    planted.translation_since_paint = {0, -40};
    for (const brix::Hitbox& hitbox : w.rendered_frame().hitboxes) {
      if (brix::bounds_contain(hitbox.bounds, {brix::Pixels(60), brix::Pixels(50)})) {
        planted.hitbox_copies.push_back(hitbox);
      }
    }
    ASSERT_FALSE(planted.hitbox_copies.empty());
    renders_before = renders;
  }));

  std::string x_window = std::to_string(win::native_surface(hwnd)->x_window);
  ASSERT_EQ(xdotool({"mousemove", "--window", x_window, "60", "50"}), 0);
  ASSERT_TRUE(pump([&] { return !heard.empty(); })) << "the move reaches the row";
  EXPECT_GT(heard.front(), renders_before) << "the row was drawn again before the move reached it";
  ASSERT_TRUE(cell->borrow_mut()->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App&) {
    const brix::RetainedLayer* planted = w.retained().layers->map.get(layer);
    ASSERT_NE(planted, nullptr);
    EXPECT_TRUE(planted->force_record) << "the layer records again when next prepainted";
    EXPECT_GE(w.layout_engine_slot()->counters().layers_invalidated_by_input, 1u);
  }));
}

TEST_F(BrixWindowsInputX11Test, APointerOverATranslatedLayerMeetsItDrawnAgain) {
  platform->run([this] {
    move_over_a_translated_layer();
    platform->quit();
  });
}

}  // namespace
}  // namespace brix_windows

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
#include "framework/fast/layers/hover_freeze.h"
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
  enum class RowUse : uint8_t { Move, Key, Press };
  struct RowsAnswer;
  RowsAnswer wheel_rows_then(RowUse use, bool layers, int turns_without_layers);
  bool wheel_until_replayed(bool layers, int& turns, int turns_without_layers);
  template <class F>
  void in_window(F f) {
    ASSERT_TRUE(cell->borrow_mut()->update_window(window.id,
                                                  [&](brix::AnyView, brix::Window& w, brix::App& app) { f(w, app); }));
  }
  uint64_t frames_drawn() {
    uint64_t frames = 0;
    in_window([&](brix::Window& w, brix::App&) { frames = w.frames_drawn(); });
    return frames;
  }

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

// A scroller of thirty 40-pixel rows over an opaque page (a layer is only painted over a
// known opaque colour). Each row tells of its clicks, and of the moves and presses that fall
// inside its hitbox as its listener got it when painted: a listener replayed from a
// recording made at another offset answers for another place. Row 4 takes the focus.
struct ScrolledRowsView {
  std::vector<std::string>* heard;
  std::shared_ptr<brix::FocusHandle> row_4;
  brix::Div render(brix::Window&, brix::Context<ScrolledRowsView>&) {
    brix::Div rows = brix::div().id("rows");
    rows.style().size = {brix::Length::pixels(400), brix::Length::pixels(160)};
    rows.style().overflow = {brix::Overflow::Hidden, brix::Overflow::Scroll};
    for (int i = 0; i < 30; ++i) {
      brix::Div row = brix::div().id(brix::ElementId(static_cast<uint64_t>(i)));
      row = i == 4 ? std::move(row).track_focus(*row_4) : std::move(row).focusable();
      row.style().size = {brix::Length::pixels(400), brix::Length::pixels(40)};
      row.style().background = solid(brix::Hsla{static_cast<float>(i) / 30, 1, 0.5f, 1});
      auto tell = [log = heard, i](const char* what) { log->push_back(what + std::to_string(i)); };
      rows.children().emplace_back(
          std::move(row)
              .on_mouse<brix::MouseMoveEvent>([tell](const brix::MouseMoveEvent& move, brix::DispatchPhase phase,
                                                     const brix::Hitbox& hitbox, brix::ElementWindow&, brix::App&) {
                if (phase == brix::DispatchPhase::Bubble && brix::bounds_contain(hitbox.bounds, move.position)) {
                  tell("move ");
                }
              })
              .on_mouse<brix::MouseDownEvent>([tell](const brix::MouseDownEvent& down, brix::DispatchPhase phase,
                                                     const brix::Hitbox& hitbox, brix::ElementWindow&, brix::App&) {
                if (phase == brix::DispatchPhase::Bubble && brix::bounds_contain(hitbox.bounds, down.position)) {
                  tell("press ");
                }
              })
              .on_click([tell](const brix::ClickEvent& click, brix::ElementWindow&, brix::App&) {
                tell(std::holds_alternative<brix::KeyboardClick>(click) ? "key click " : "click ");
              }));
    }
    brix::Div page = brix::div();
    page.style().size = {brix::Length::fraction(1), brix::Length::fraction(1)};
    page.style().background = solid(brix::Hsla{0, 0, 1, 1});
    return std::move(page).child(brix::AnyElement(std::move(rows)));
  }
};

struct BrixWindowsInputX11Test::RowsAnswer {
  // What the rows heard of the use, and how often the wheel turned before it.
  std::vector<std::string> heard;
  int wheel_turns = 0;
  // Whether the scroller's layer was replayed away from where it was recorded when the use
  // came, and what the layers counted by the end.
  bool replayed = false;
  uint64_t layers_emitted = 0;
  uint64_t layers_repainted = 0;
  uint64_t layers_invalidated_by_input = 0;
};

// Turns the wheel a notch at a time, each in a frame of its own, until the scroller's layer
// is replayed translated: a layer is recorded once the scroller changed in two frames
// running, then replayed while nothing but its offset changes. Without layers, turns the
// wheel as often as the run with layers did.
bool BrixWindowsInputX11Test::wheel_until_replayed(bool layers, int& turns, int turns_without_layers) {
  for (turns = 0; layers ? turns < 12 : turns < turns_without_layers;) {
    uint64_t frames = frames_drawn();
    if (xdotool({"click", "5"}) != 0) return false;
    ++turns;
    if (!pump([&] { return frames_drawn() > frames; })) return false;
    if (!layers) continue;
    bool replayed = false;
    in_window([&](brix::Window& w, brix::App&) {
      brix::WindowLayers& kept = *w.retained().layers;
      kept.map.for_each([&](const brix::GlobalElementId&, brix::RetainedLayer& layer) {
        replayed |=
            layer.recorded_paint && layer.last_painted_frame == kept.frame - 1 && layer.translation_since_paint.y != 0;
      });
    });
    if (replayed) return true;
  }
  return false;
}

// The user wheels down the rows with the pointer over them, then uses them once: moves the
// pointer further down, presses Enter on the focused row, or presses a row with the mouse.
// Each use has a window of its own: repainting the layer for the use is its second costly
// repaint in a short time, after which the policy keeps it off for a while.
BrixWindowsInputX11Test::RowsAnswer BrixWindowsInputX11Test::wheel_rows_then(RowUse use, bool layers,
                                                                             int turns_without_layers) {
  RowsAnswer answer;
  std::vector<std::string> heard;
  std::shared_ptr<brix::FocusHandle> row_4;
  {
    brix::AppMut app = cell->borrow_mut();
    brix::WindowParams params;
    params.bounds =
        brix::WindowBounds::windowed({{brix::Pixels(0), brix::Pixels(0)}, {brix::Pixels(400), brix::Pixels(200)}});
    auto opened = app->open_window<ScrolledRowsView>(std::move(params), [&](brix::Window& w, brix::App& app) {
      w.set_scroll_layers_enabled(layers);
      row_4 = std::make_shared<brix::FocusHandle>(app.focus_handles());
      return app.new_entity<ScrolledRowsView>([&](brix::Context<ScrolledRowsView>&) {
        return ScrolledRowsView{&heard, row_4};
      });
    });
    EXPECT_TRUE(opened.ok()) << opened.error().to_string();
    if (!opened.ok()) return answer;
    window = *opened;
    EXPECT_TRUE(app->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App&) {
      hwnd = dynamic_cast<WindowsWindow&>(w.platform_window()).state()->hwnd;
    }));
  }
  constexpr std::array<uint8_t, 3> kFirstRowRed{0, 0, 255};
  EXPECT_TRUE(pump([&] { return pixel(200, 20) == kFirstRowRed; })) << "the rows are shown";
  in_window([&](brix::Window& w, brix::App& app) {
    w.focus(*row_4, app);
    // The freeze's clock stands still: its end, a full redraw of the window 110 ms after the
    // wheel, would otherwise come between the wheel and the use whenever the machine is slow,
    // and the use would meet a frame drawn without the layer.
    brix::Instant still = app.background_executor().now();
    brix::hover_freeze::enable(*w.retained().hover_freeze, [still] { return still; });
  });
  std::string x_window = std::to_string(win::native_surface(hwnd)->x_window);
  EXPECT_EQ(xdotool({"mousemove", "--window", x_window, "200", "30"}), 0);
  EXPECT_TRUE(pump([&] { return !heard.empty(); })) << "the pointer is over the rows";

  answer.replayed = wheel_until_replayed(layers, answer.wheel_turns, turns_without_layers);
  heard.clear();
  size_t expected = 1;
  switch (use) {
    case RowUse::Move:
      EXPECT_EQ(xdotool({"mousemove", "--window", x_window, "200", "110"}), 0);
      break;
    case RowUse::Key:
      EXPECT_EQ(xdotool({"key", "Return"}), 0);
      break;
    case RowUse::Press:
      EXPECT_EQ(xdotool({"click", "1"}), 0);
      expected = 2;  // the press, then the click
      break;
  }
  EXPECT_TRUE(pump([&] { return heard.size() >= expected; }));
  answer.heard = heard;
  in_window([&](brix::Window& w, brix::App&) {
    const brix::LayoutCounters& counters = w.layout_engine_slot()->counters();
    answer.layers_emitted = counters.layers_emitted;
    answer.layers_repainted = counters.layers_repainted;
    answer.layers_invalidated_by_input = counters.layers_invalidated_by_input;
    w.remove();
  });
  return answer;
}

TEST_F(BrixWindowsInputX11Test, RowsScrolledAsALayerAnswerThePointerAndKeysAsRowsDrawnAfresh) {
  platform->run([this] {
    struct Case {
      const char* name;
      RowUse use;
      std::vector<std::string> heard;
    };
    // The pointer rests at y 30 and then at y 110 of rows 40 pixels tall: a row further down
    // than those shows the wheel moved them.
    auto row_of = [](const std::string& heard) { return std::stoi(heard.substr(heard.rfind(' ') + 1)); };
    for (const Case& c : std::vector<Case>{{"a pointer move", RowUse::Move, {}},
                                           {"a key for the focused row", RowUse::Key, {"key click 4"}},
                                           {"a press", RowUse::Press, {}}}) {
      RowsAnswer layered = wheel_rows_then(c.use, true, 0);
      EXPECT_TRUE(layered.replayed) << c.name << ": the layer was replayed translated when the event came";
      EXPECT_GE(layered.layers_repainted, 1u) << c.name;
      EXPECT_GT(layered.layers_emitted, layered.layers_repainted) << c.name << ": shown from its tiles unpainted";
      EXPECT_GE(layered.layers_invalidated_by_input, 1u) << c.name << ": the event found the layer translated";
      RowsAnswer plain = wheel_rows_then(c.use, false, layered.wheel_turns);
      EXPECT_EQ(plain.wheel_turns, layered.wheel_turns) << c.name;
      EXPECT_EQ(plain.layers_repainted, 0u) << c.name;
      EXPECT_EQ(layered.heard, plain.heard) << c.name << ": the window without layers answers the same";
      if (!c.heard.empty()) {
        EXPECT_EQ(layered.heard, c.heard) << c.name;
      } else if (!layered.heard.empty()) {
        EXPECT_GT(row_of(layered.heard.front()), 110 / 40) << c.name << ": the row the wheel brought there";
      }
    }
    platform->quit();
  });
}

}  // namespace
}  // namespace brix_windows

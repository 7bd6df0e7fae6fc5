// Typing into a text input of a settings-like window of about 2,000 elements on the X server
// of $DISPLAY: from a key the user presses (through the server's test extension) to the frame
// that shows it presented into the window. Each keystroke alternates between a letter and
// Backspace, so that the value stays short. The platform's frame pacing is not waited for:
// the frame is drawn and presented as soon as the key has reached the input. The reference, in
// the same run, is the input alone in the window (`tree` 0).
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/app/context.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/windowed_platform.h"
#include "host/win/message_loop.h"
#include "host/win/window_system.h"
#include "kit/input/input_state.h"
#include "kit/input/text_input.h"
#include "kit/theme/theme.h"
#include "settings_tree.h"

namespace brix {
namespace {

namespace win = host::win;
using Clock = std::chrono::steady_clock;

struct TypingView {
  Entity<brix_kit::InputState> input;
  bool settings_tree = true;
  int* renders = nullptr;
  Div render(Window& window, Context<TypingView>& cx) {
    ++*renders;
    int count = 0;
    Div field = div();
    field.style().size.width = Length::pixels(400);
    field.children().emplace_back(brix_kit::TextInput("typed", input).render(window, cx.app()));
    if (!settings_tree) return field;
    return settings_tree::root(count, AnyElement(std::move(field)));
  }
};

void BM_KeystrokeToPresentedFrame(benchmark::State& state) {
  if (!win::use_window_system(win::WindowSystem::x11).ok()) return state.SkipWithError("no X server");
  auto made = brix_windows::testing::windowed_platform();
  if (!made.ok()) return state.SkipWithError(made.error().to_string().c_str());
  std::shared_ptr<brix_windows::WindowsPlatform> platform(std::move(made).take());
  std::shared_ptr<AppCell> cell = App::create(platform);
  std::optional<Entity<brix_kit::InputState>> input;
  std::optional<AnyWindowHandle> opened;
  int renders = 0;
  {
    AppMut app = cell->borrow_mut();
    app->update([](App& app) { brix_kit::Theme::install_default(app); });
    WindowParams params;
    params.bounds = WindowBounds::windowed(Bounds<Pixels>{{Pixels(0), Pixels(0)}, {Pixels(1280), Pixels(800)}});
    base::Result<AnyWindowHandle> handle = app->open_window<TypingView>(params, [&](Window& window, App& app) {
      input = app.new_entity<brix_kit::InputState>(
          [&](Context<brix_kit::InputState>& cx) { return brix_kit::InputState(window, cx); });
      return app.new_entity<TypingView>([&](Context<TypingView>&) {
        return TypingView{*input, state.range(0) == 1, &renders};
      });
    });
    if (!handle) return state.SkipWithError(handle.error().to_string().c_str());
    opened = *handle;
    (void)app->update_window(opened->id, [&](AnyView, Window& window, App& app) {
      app.update_entity(*input,
                        [&](brix_kit::InputState& state, Context<brix_kit::InputState>&) { state.focus(window); });
    });
  }
  auto length = [&] { return cell->borrow_mut()->read_entity(*input).value().size(); };
  auto present = [&] {
    (void)cell->borrow_mut()->update_window(
        opened->id, [](AnyView, Window& window, App& app) { window.draw_and_present(false, app); });
  };

  // The user's keyboard: the focus follows the pointer, which rests on the window.
  xcb_connection_t* user = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(user)) return state.SkipWithError("no second connection");
  xcb_set_input_focus(user, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
  xcb_test_fake_input(user, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, 640, 400, 0);
  xcb_flush(user);
  // The keys of "a" and Backspace in the server's evdev keymap.
  constexpr uint8_t kA = 38, kBackspace = 22;
  auto press = [&](uint8_t key) {
    xcb_test_fake_input(user, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(user, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(user);
  };
  // Typing starts once a letter arrives: the window is mapped, focused and drawn.
  if (!brix_windows::testing::run_loop_until([&] {
        press(kA);
        return brix_windows::testing::run_loop_until([&] { return length() > 0; }, std::chrono::milliseconds(200));
      })) {
    return state.SkipWithError("the keys never reached the input");
  }
  brix_windows::testing::run_loop_until([&] { return false; }, std::chrono::milliseconds(300));
  while (length() > 0) {
    press(kBackspace);
    brix_windows::testing::run_loop_until([&] { return length() == 0; }, std::chrono::milliseconds(200));
  }
  present();

  std::vector<double> latencies_us;
  bool letter = true;
  int renders_before = renders;
  for (auto _ : state) {
    size_t before = length();
    Clock::time_point pressed = Clock::now();
    press(letter ? kA : kBackspace);
    if (!brix_windows::testing::run_loop_until([&] { return length() != before; })) {
      state.SkipWithError("a key was lost");
      break;
    }
    present();
    latencies_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - pressed).count());
    letter = !letter;
  }
  // How often the window's tree was built for each keystroke.
  state.counters["renders_per_key"] =
      static_cast<double>(renders - renders_before) / static_cast<double>(std::max<size_t>(latencies_us.size(), 1));
  xcb_disconnect(user);
  {
    AppMut app = cell->borrow_mut();
    (void)app->update_window(opened->id, [](AnyView, Window& window, App&) { window.remove(); });
  }
  while (auto m = win::peek_message()) win::dispatch_message(*m);
  input.reset();
  cell.reset();
  platform.reset();
  if (latencies_us.empty()) return;
  std::sort(latencies_us.begin(), latencies_us.end());
  auto at = [&](double q) {
    return latencies_us[static_cast<size_t>(q * static_cast<double>(latencies_us.size() - 1))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p90_us"] = at(0.90);
  state.counters["max_us"] = latencies_us.back();
}
BENCHMARK(BM_KeystrokeToPresentedFrame)
    ->ArgName("tree")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400)
    ->UseRealTime();

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();

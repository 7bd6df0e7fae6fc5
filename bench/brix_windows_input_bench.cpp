// Input latency of a framework window on the X server of $DISPLAY: from a pointer motion the
// user makes (through the server's test extension) to the window's mouse-move event, with
// the main thread idle in its loop.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "framework_windows/platform.h"
#include "framework_windows/window.h"
#include "host/win/message_loop.h"
#include "host/win/window.h"
#include "host/win/window_system.h"

namespace {

namespace win = host::win;
using Clock = std::chrono::steady_clock;

void BM_PointerMotionToMouseMove(benchmark::State& state) {
  if (!win::use_window_system(win::WindowSystem::x11).ok()) return state.SkipWithError("no X server");
  auto platform = brix_windows::WindowsPlatform::create(true);
  if (!platform.ok()) return state.SkipWithError("no platform");
  brix_windows::WindowCreationInfo info;
  info.frame_thread = platform.value()->frame_request();
  info.main_thread = platform.value()->foreground_executor();
  info.validation_number = platform.value()->validation_number();
  info.platform_window = platform.value()->platform_window();
  brix_windows::WindowOpenRequest request;
  request.bounds = {{brix::Pixels(0), brix::Pixels(0)}, {brix::Pixels(400), brix::Pixels(300)}};
  auto window = brix_windows::create_window(brix::AnyWindowHandle{}, request, std::move(info));
  if (!window.ok()) return state.SkipWithError("no window");
  bool moved = false;
  window.value()->on_input([&](brix::PlatformInputEvent e) -> std::optional<brix::DispatchEventResult> {
    if (std::holds_alternative<brix::MouseMoveEvent>(e)) moved = true;
    return brix::DispatchEventResult{true, false};
  });
  win::Message message;
  while (!win::is_window_visible(window.value()->state()->hwnd) && win::get_message(message)) {
    win::dispatch_message(message);
  }
  xcb_connection_t* user = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(user)) return state.SkipWithError("no second connection");

  std::vector<double> latencies_us;
  int16_t x = 100;
  for (auto _ : state) {
    x = x == 100 ? 200 : 100;
    moved = false;
    Clock::time_point sent = Clock::now();
    xcb_test_fake_input(user, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, x, 150, 0);
    xcb_flush(user);
    while (!moved && win::get_message(message)) {
      win::translate_message(message);
      win::dispatch_message(message);
    }
    latencies_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  }
  xcb_disconnect(user);
  window.value()->state()->callbacks = brix_windows::NativeWindowCallbacks{};
  std::sort(latencies_us.begin(), latencies_us.end());
  auto at = [&](double q) { return latencies_us[static_cast<size_t>(q * static_cast<double>(latencies_us.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = latencies_us.back();
}
BENCHMARK(BM_PointerMotionToMouseMove)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

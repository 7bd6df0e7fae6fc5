// The frame thread on a private X server: windows that ask for a frame after every frame stop
// drawing while they are hidden or minimised, a window dropped with a frame on its way goes
// without drawing it, and a window the desktop destroys is never reached through its old handle.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/composition/composition_surface.h"
#include "framework/scene/scene.h"
#include "framework/testing/log_capture.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "framework_windows/testing/windowed_platform.h"
#include "framework_windows/window.h"
#include "host/win/message_loop.h"
#include "host/win/test_support.h"
#include "host/win/window.h"

namespace brix_windows {
namespace {

namespace win = host::win;

// A window that presents an empty scene whenever it may, which asks for the next frame.
struct EagerWindow {
  std::unique_ptr<WindowsWindow> window;
  std::shared_ptr<brix::CompositionPresenter> presenter;
  int frames = 0;
};

class FrameThreadX11Test : public testing::PrivateXServerTest<> {
 protected:
  void SetUp() override {
    PrivateXServerTest::SetUp();
    if (!ready()) return;
    auto made = testing::windowed_platform();
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
  }

  void TearDown() override {
    for (auto& eager : windows) drop(*eager);
    platform.reset();
    while (win::peek_message()) {
    }
    PrivateXServerTest::TearDown();
  }

  EagerWindow& open(float x) {
    auto eager = std::make_unique<EagerWindow>();
    brix::WindowParams params;
    params.bounds =
        brix::WindowBounds::windowed({{brix::Pixels(x), brix::Pixels(40)}, {brix::Pixels(160), brix::Pixels(120)}});
    auto opened = platform->open_window(brix::AnyWindowHandle{}, params);
    EXPECT_TRUE(opened.ok()) << opened.error().to_string();
    eager->window.reset(static_cast<WindowsWindow*>(std::move(opened).take().release()));
    eager->presenter = eager->window->presenter();
    EagerWindow* raw = eager.get();
    eager->window->on_request_frame([raw](const brix::FrameRequest&) {
      ++raw->frames;
      brix::Scene scene;
      raw->presenter->draw(scene);
    });
    EXPECT_TRUE(eager->window->map().ok());
    windows.push_back(std::move(eager));
    return *windows.back();
  }

  void drop(EagerWindow& eager) {
    if (!eager.window) return;
    eager.window->state()->callbacks = NativeWindowCallbacks{};
    std::weak_ptr<NativeWindowState> state = eager.window->state();
    eager.presenter.reset();
    eager.window.reset();
    EXPECT_TRUE(win::testing::pump_until([&] { return state.expired(); }));
  }

  // While `busy` draws `rounds` more frames, `idle` draws none.
  void draws_nothing_while_the_other_draws(const EagerWindow& idle, const EagerWindow& busy, int rounds) {
    const int idle_frames = idle.frames;
    const int busy_frames = busy.frames;
    ASSERT_TRUE(win::testing::pump_until([&] { return busy.frames >= busy_frames + rounds; }));
    EXPECT_EQ(idle.frames, idle_frames);
  }

  // Waits, without running the loop, until the frame thread has served the window's request
  // and ended that tick.
  bool wait_for_the_tick_serving(const EagerWindow& eager) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (eager.window->state()->frame_request_handle->redraw_requested) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    std::unique_lock tick_ended(platform->windows()->lock);
    return true;
  }

  // The frame thread's entry for the window, or none.
  const WindowHandleEntry* listed(win::WindowHandle hwnd) {
    std::shared_lock guard(platform->windows()->lock);
    for (const auto& entry : platform->windows()->entries) {
      if (entry->window == hwnd) return entry.get();
    }
    return nullptr;
  }

  std::unique_ptr<WindowsPlatform> platform;
  std::vector<std::unique_ptr<EagerWindow>> windows;
};

TEST_F(FrameThreadX11Test, HiddenAndMinimisedWindowsDrawNoFramesUntilTheyShowAgain) {
  EagerWindow& parked = open(40);
  EagerWindow& busy = open(400);
  ASSERT_TRUE(win::testing::pump_until([&] { return parked.frames >= 3 && busy.frames >= 3; }));

  parked.window->minimize();
  ASSERT_TRUE(parked.window->is_hidden());
  EXPECT_TRUE(win::is_iconic(parked.window->state()->hwnd));
  draws_nothing_while_the_other_draws(parked, busy, 30);
  // Shown again, it draws again: its last request was kept, not lost.
  parked.window->activate();
  ASSERT_TRUE(win::testing::pump_until([&] { return !parked.window->is_hidden(); }));
  int shown_at = parked.frames;
  ASSERT_TRUE(win::testing::pump_until([&] { return parked.frames >= shown_at + 3; }));

  win::show_window(parked.window->state()->hwnd, win::ShowCommand::hide);
  ASSERT_TRUE(parked.window->is_hidden());
  draws_nothing_while_the_other_draws(parked, busy, 30);
  win::show_window(parked.window->state()->hwnd, win::ShowCommand::show_normal);
  shown_at = parked.frames;
  ASSERT_TRUE(win::testing::pump_until([&] { return parked.frames >= shown_at + 3; }));
}

// Dropped from inside its own frame, or while the frame thread has a paint on its way, the
// window is hidden at once and destroyed later, and draws nothing more.
TEST_F(FrameThreadX11Test, AWindowDroppedWithAFrameInFlightGoesWithoutDrawingIt) {
  EagerWindow& other = open(400);
  for (bool from_its_own_frame : {true, false}) {
    SCOPED_TRACE(from_its_own_frame ? "dropped while drawing" : "dropped with a paint pending");
    EagerWindow& doomed = open(40);
    ASSERT_TRUE(win::testing::pump_until([&] { return doomed.frames >= 2; }));
    std::weak_ptr<NativeWindowState> state = doomed.window->state();
    const win::WindowHandle hwnd = doomed.window->state()->hwnd;
    int frames_at_drop = 0;
    if (from_its_own_frame) {
      doomed.window->on_request_frame([&](const brix::FrameRequest&) {
        ++doomed.frames;
        frames_at_drop = doomed.frames;
        brix::Scene scene;
        doomed.presenter->draw(scene);
        doomed.window.reset();
        EXPECT_FALSE(win::is_window_visible(hwnd));
      });
      ASSERT_TRUE(win::testing::pump_until([&] { return !doomed.window; }));
    } else {
      // The frame thread takes the request and leaves a paint queued for the window.
      doomed.window->request_frame();
      ASSERT_TRUE(
          win::testing::pump_until([&] { return !doomed.window->state()->frame_request_handle->redraw_requested; }));
      frames_at_drop = doomed.frames;
      doomed.window.reset();
      EXPECT_FALSE(win::is_window_visible(hwnd));
    }
    doomed.presenter.reset();
    ASSERT_TRUE(win::testing::pump_until([&] { return state.expired() && !win::is_window(hwnd); }));
    draws_nothing_while_the_other_draws(doomed, other, 10);
    EXPECT_EQ(doomed.frames, frames_at_drop);
  }
}

// The desktop destroys a drawable window (as its close does) while the other window goes on
// asking for frames: the frame thread's next tick, before the platform window has heard of the
// destruction, neither reaches the dead handle nor logs a failure to.
TEST_F(FrameThreadX11Test, AWindowDestroyedUnderTheFrameThreadIsNotReachedThroughItsHandle) {
  EagerWindow& doomed = open(40);
  EagerWindow& other = open(400);
  ASSERT_TRUE(win::testing::pump_until([&] { return doomed.frames >= 2 && other.frames >= 2; }));
  for (EagerWindow* quiet : {&doomed, &other}) quiet->window->on_request_frame([](const brix::FrameRequest&) {});
  ASSERT_TRUE(win::testing::pump_until([&] {
    return !doomed.window->state()->frame_request_handle->redraw_requested &&
           !other.window->state()->frame_request_handle->redraw_requested;
  }));
  ASSERT_TRUE(wait_for_the_tick_serving(other));
  const win::WindowHandle hwnd = doomed.window->state()->hwnd;
  ASSERT_TRUE(listed(hwnd) && listed(hwnd)->drawable);
  brix::testing::LogCapture::installed().take();

  ASSERT_TRUE(win::destroy_window(hwnd).ok());
  EXPECT_FALSE(listed(hwnd));
  other.window->request_frame();
  ASSERT_TRUE(wait_for_the_tick_serving(other));
  for (const auto& line : brix::testing::LogCapture::installed().take()) {
    EXPECT_NE(line.level, base::log::Level::Error) << line.target << ": " << line.message;
  }
}

}  // namespace
}  // namespace brix_windows

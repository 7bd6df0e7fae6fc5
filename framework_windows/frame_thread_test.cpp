#include "framework_windows/frame_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework_windows/platform.h"
#include "host/shell/testing/required_peer.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/test_support.h"
#include "host/win/window.h"
#include "host/win/window_system.h"
#include "host/win/x11_test_support.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using namespace std::chrono_literals;
using Clock = VSyncProvider::Clock;

TEST(BrixWindowsFramePacingTest, OnlyTicksCloseTogetherWaitForTheBlank) {
  Clock::time_point t{std::chrono::seconds(100)};
  struct Case {
    std::optional<Clock::time_point> last;
    bool paces;
  };
  const Case cases[] = {
      {std::nullopt, false}, {t - 40ms, true}, {t - 41ms, false}, {t, true}, {t + 5ms, true},
  };
  for (const Case& c : cases) EXPECT_EQ(paces_to_vsync(c.last, t), c.paces);
}

TEST(BrixWindowsFramePacingTest, TheSoftwareBlankTicksAtItsInterval) {
  Clock::time_point epoch{std::chrono::seconds(10)};
  VSyncProvider vsync(10ms, epoch);
  EXPECT_EQ(vsync.next_blank(epoch), epoch + 10ms);
  EXPECT_EQ(vsync.next_blank(epoch + 15ms), epoch + 20ms);
  EXPECT_EQ(vsync.next_blank(epoch - 3ms), epoch);
}

// The wait ends on a blank of the provider's own clock: never before the next one.
TEST(BrixWindowsFramePacingTest, TheWaitEndsOnTheNextBlank) {
  VSyncProvider vsync(4ms);
  for (int i = 0; i < 3; ++i) {
    Clock::time_point start = Clock::now();
    vsync.wait_for_vsync();
    EXPECT_GE(Clock::now(), vsync.next_blank(start));
  }
}

struct PacerFixture {
  std::shared_ptr<FrameRequestSignal> signal = std::make_shared<FrameRequestSignal>();
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<WindowHandleList> windows = std::make_shared<WindowHandleList>();
  FramePacer pacer{signal, stop, windows, 77, VSyncProvider(1ms)};
};

TEST(BrixWindowsFramePacingTest, ADrawableChangeIsToldOnceAndARequestInvalidatesOnce) {
  ASSERT_TRUE(win::use_window_system(win::WindowSystem::headless).ok());
  auto recorder = std::make_shared<win::testing::Recorder>();
  auto window = win::create_window({.class_name = win::testing::recording_class(recorder), .bounds = {0, 0, 40, 40}});
  ASSERT_TRUE(window.ok());
  PacerFixture f;
  auto request = std::make_shared<WindowFrameRequest>(f.signal);
  f.windows->append(std::make_unique<WindowHandleEntry>(nullptr, request, *window));
  auto pump = [&] {
    recorder->seen.clear();
    while (auto m = win::peek_message()) win::dispatch_message(*m);
  };

  // Hidden: not drawable, as at the start, so nothing is told.
  ASSERT_TRUE(f.pacer.tick());
  pump();
  EXPECT_EQ(recorder->count(kDrawableChanged), 0u);

  win::show_window(*window, win::ShowCommand::show);
  pump();
  request->request();
  request->request();
  ASSERT_TRUE(f.pacer.tick());
  pump();
  ASSERT_EQ(recorder->count(kDrawableChanged), 1u);
  EXPECT_EQ(recorder->only(kDrawableChanged)[0].wparam, 77u);
  EXPECT_EQ(recorder->count(win::msg::paint), 1u);

  ASSERT_TRUE(f.pacer.tick());
  pump();
  EXPECT_EQ(recorder->count(kDrawableChanged), 0u);
  EXPECT_EQ(recorder->count(win::msg::paint), 0u);

  win::show_window(*window, win::ShowCommand::minimize);
  pump();
  ASSERT_TRUE(f.pacer.tick());
  pump();
  EXPECT_EQ(recorder->count(kDrawableChanged), 1u);
  (void)win::destroy_window(*window);
}

TEST(BrixWindowsFramePacingTest, StoppingTheThreadWhileItWaitsEndsItAtOnce) {
  PacerFixture f;
  std::thread thread([&] { f.pacer.run(); });
  std::this_thread::sleep_for(5ms);
  stop_frame_thread(f.stop, *f.signal);
  thread.join();
  EXPECT_FALSE(f.pacer.wait_for_request());
}

TEST(BrixWindowsFramePacingTest, AGoneWindowListEndsTheLoop) {
  PacerFixture f;
  f.windows.reset();
  EXPECT_FALSE(f.pacer.tick());
}

TEST(BrixWindowsFramePacingTest, AnX11WindowPaintsAfterItAsksForAFrame) {
  auto server = win::testing::PrivateXServer::start();
  KIVORA_REQUIRE_PEER(server, "Xvfb");
  ASSERT_TRUE(win::use_window_system(win::WindowSystem::x11).ok());
  {
    auto platform = WindowsPlatform::create(false);
    ASSERT_TRUE(platform.ok()) << platform.error().to_string();
    ASSERT_TRUE((*platform)->set_headless(WindowingMode::windowed()).ok());
    EXPECT_EQ((*platform)->windowing_mode().kind, WindowingMode::Kind::Windowed);

    auto recorder = std::make_shared<win::testing::Recorder>();
    auto window = win::create_window({.class_name = win::testing::recording_class(recorder),
                                      .style = win::style::visible | win::style::overlapped_window,
                                      .bounds = {50, 50, 200, 150}});
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(win::testing::pump_until([&] { return recorder->count(win::msg::paint) > 0; }));
    recorder->seen.clear();

    auto request = std::make_shared<WindowFrameRequest>((*platform)->frame_request());
    (*platform)->add_window(std::make_unique<WindowHandleEntry>(nullptr, request, *window));
    ASSERT_TRUE(win::testing::pump_until([&] {
      return recorder->count(win::msg::paint) > 0 && recorder->count(kDrawableChanged) > 0;
    }));
    EXPECT_EQ(recorder->only(kDrawableChanged)[0].wparam, (*platform)->validation_number());

    recorder->seen.clear();
    request->request();
    ASSERT_TRUE(win::testing::pump_until([&] { return recorder->count(win::msg::paint) > 0; }));
    ASSERT_TRUE((*platform)->set_headless(WindowingMode::headless()).ok());
    (void)win::destroy_window(*window);
  }
  while (win::peek_message()) {
  }
  (void)win::use_window_system(win::WindowSystem::headless);
}

}  // namespace
}  // namespace brix_windows

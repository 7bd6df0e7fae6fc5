/*
 * Checks how the platform handles its private messages, quitting and the windowing modes, on a
 * headless platform that shows no windows. Tests post messages with the platform's validation
 * number, set app_borrowed to make the App look busy or free, and read the order of events from
 * `calls`. Outside run(), posted messages wait until a test pumps, so several can be queued first
 * and handled in one go.
 */
#include "framework_windows/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/log_level.h"
#include "framework/testing/log_capture.h"
#include "framework_windows/platform_window.h"
#include "framework_windows/testing/runnables.h"
#include "host/win/message_loop.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using testing::runnable_of;

class BrixWindowsPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::use_window_system(win::WindowSystem::headless).ok());
    auto made = WindowsPlatform::create(false);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
    // The probe answers in place of the App borrow guard and reads the field at each call, so a
    // test can switch between busy and free midway.
    platform->set_app_borrowed_probe([this] { return app_borrowed; });
  }
  void TearDown() override {
    platform.reset();
    while (win::peek_message()) {
    }
  }

  void post(uint32_t message, int64_t lparam = 0) {
    // A failed ASSERT here ends only this helper, and the test that called it goes on.
    ASSERT_TRUE(win::post_message(platform->platform_window(), message, platform->validation_number(), lparam).ok());
  }
  // Handles what is queued now, as the loop would.
  void pump() {
    while (auto m = win::peek_message()) win::dispatch_message(*m);
  }

  std::unique_ptr<WindowsPlatform> platform;
  bool app_borrowed = false;
  std::vector<std::string> calls;
};

TEST_F(BrixWindowsPlatformTest, MessagesForABusyAppWaitAndReplayInArrivalOrder) {
  platform->on_displays_changed([this] { calls.push_back("displays"); });
  platform->on_keyboard_layout_change([this] { calls.push_back("layout"); });
  // The entry has no window state, only a handle number. 424242 is also what the closed message
  // below carries, which is how the entry is found and removed.
  auto entry = std::make_unique<WindowHandleEntry>(nullptr, std::make_shared<WindowFrameRequest>(platform->frame_request()),
                                                   win::WindowHandle{424242});
  platform->add_window(std::move(entry));

  app_borrowed = true;
  // The task must wait for the App as well, though it comes through the dispatcher and not through
  // post.
  platform->dispatcher()->dispatch_on_main_thread(runnable_of([this] { calls.push_back("task"); }),
                                                  brix::Priority::Medium);
  post(kDisplaysChanged);
  post(kKeyboardLayoutChanged);
  post(kWindowClosed, 424242);
  pump();
  EXPECT_TRUE(calls.empty());
  // A closed window is forgotten at once, busy or not.
  EXPECT_TRUE(platform->windows()->entries.empty());

  // The replay timer keeps the messages waiting while the App stays busy, and replays them
  // on a tick once it is free; then it stops.
  win::wait_message(std::chrono::milliseconds(30));
  pump();
  EXPECT_TRUE(calls.empty());
  app_borrowed = false;
  ASSERT_TRUE(win::testing::pump_until([&] { return calls.size() == 3; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"task", "displays", "layout"}));
  // A replay timer that was still running would have a tick waiting after this pause; none may be
  // there.
  win::wait_message(std::chrono::milliseconds(30));
  EXPECT_FALSE(win::peek_message(win::QueueClass::timer));
}

TEST_F(BrixWindowsPlatformTest, DeferredMessagesGoBeforeTheNextPrivateMessage) {
  platform->on_displays_changed([this] { calls.push_back("displays"); });
  platform->on_keyboard_layout_change([this] { calls.push_back("layout"); });
  app_borrowed = true;
  post(kDisplaysChanged);
  pump();
  app_borrowed = false;
  // The App is free again, but the first message is still held back. The new one must not overtake
  // it, so "displays" runs ahead of "layout".
  post(kKeyboardLayoutChanged);
  pump();
  EXPECT_EQ(calls, (std::vector<std::string>{"displays", "layout"}));
}

TEST_F(BrixWindowsPlatformTest, ACallbackThatReplacesItselfWhileRunningStaysRegistered) {
  platform->on_displays_changed([this] {
    calls.push_back("first");
    platform->on_displays_changed([this] { calls.push_back("replacement"); });
  });
  // The first message makes the callback register a replacement while it runs. The second shows
  // which one is kept: "first" is called again and the replacement is not.
  post(kDisplaysChanged);
  post(kDisplaysChanged);
  pump();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

TEST_F(BrixWindowsPlatformTest, QuitEndsTheLoopAfterTheTasksQueuedBeforeIt) {
  base::testing::ScopedLogLevel trace(base::log::Level::Trace);
  // Drops what was logged while the fixture created its platform, so the headless line found below
  // comes from run().
  brix::testing::LogCapture::installed().take();
  platform->on_quit([this] {
    calls.push_back("quit callback");
    // Answering false does not keep the loop going: run() still returns.
    return false;
  });
  platform->run([this] {
    calls.push_back("launched");
    platform->dispatcher()->dispatch_on_main_thread(runnable_of([this] { calls.push_back("before quit"); }),
                                                    brix::Priority::Medium);
    platform->quit();
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"launched", "before quit", "quit callback"}));
  // Without a window system the platform runs on headless.
  bool logged = false;
  for (auto& line : brix::testing::LogCapture::installed().take()) {
    logged |= line.message ==
              "starting headless: this process's window station is not interactive, so it can't show windows";
  }
  EXPECT_TRUE(logged);
  EXPECT_EQ(platform->windowing_mode(), WindowingMode::headless());
}

TEST_F(BrixWindowsPlatformTest, WindowingModeSwitchesRefuseWhatCannotBe) {
  // This platform is headless by request and can't switch. The fixture's was created with false
  // and is headless for lack of a window system, so its refusals give other reasons.
  auto headless = WindowsPlatform::create(true);
  ASSERT_TRUE(headless.ok());
  EXPECT_EQ((*headless)->set_headless(WindowingMode::windowed()).error().to_string(),
            "a platform created headless can't switch windowing modes");
  EXPECT_EQ(platform->set_headless(WindowingMode::headless()).error().to_string(), "already headless");
  EXPECT_EQ(platform->set_headless(WindowingMode::windowed()).error().to_string(),
            "this process's window station is not interactive, so it can't show windows");
  EXPECT_EQ(platform->power_state(), 3);
  EXPECT_EQ(platform->open_window(brix::AnyWindowHandle{}, brix::WindowParams{}).error().to_string(),
            "cannot open windows while headless");
}

TEST_F(BrixWindowsPlatformTest, TheOperationTableAnswersAsAPlatformShould) {
  // The calls go through the base class, so they reach the platform as the framework would.
  brix::Platform& table = *platform;
  EXPECT_NE(table.text_system(), nullptr);
  EXPECT_NE(table.keyboard_mapper(), nullptr);
  auto layout = table.keyboard_layout();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->id().size(), 8u);
  EXPECT_EQ(table.active_window(), std::nullopt);
  int suspended = 0;
  table.on_system_suspend([&] { ++suspended; });
  table.on_notice_a([&] { ++suspended; });
  // Registering the callbacks must not call them.
  EXPECT_EQ(suspended, 0);
}

}  // namespace
}  // namespace brix_windows


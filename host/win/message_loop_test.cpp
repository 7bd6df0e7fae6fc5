#include "host/win/message_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "host/win/messages.h"
#include "host/win/synthetic_input.h"
#include "host/win/test_support.h"
#include "host/win/window.h"
#include "host/win/window_system.h"

namespace host::win {
namespace {

using testing::pump_until;
using testing::Recorder;
using testing::recording_class;
using namespace std::chrono_literals;

class HostWinMessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(use_window_system(WindowSystem::headless).ok()); }

  WindowHandle make_window(bool message_only = false, uint32_t window_style = style::visible) {
    auto made = create_window({.class_name = recording_class(recorder),
                               .style = window_style,
                               .bounds = {10, 20, 300, 200},
                               .message_only = message_only});
    EXPECT_TRUE(made.ok());
    windows.push_back(*made);
    return *made;
  }

  void TearDown() override {
    for (WindowHandle w : windows) (void)destroy_window(w);
    while (peek_message()) {
    }
  }

  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::vector<WindowHandle> windows;
};

TEST_F(HostWinMessageLoopTest, PostedMessagesComeInOrderAndQuitComesAfterThem) {
  ASSERT_TRUE(post_message(WindowHandle{}, msg::app + 1, 1, -1).ok());
  post_quit_message(7);
  ASSERT_TRUE(post_message(WindowHandle{}, msg::app + 2, 2, -2).ok());

  Message m;
  ASSERT_TRUE(get_message(m));
  EXPECT_EQ(m.message, msg::app + 1);
  EXPECT_EQ(m.lparam, -1);
  ASSERT_TRUE(get_message(m));
  EXPECT_EQ(m.message, msg::app + 2);
  EXPECT_FALSE(get_message(m));
  EXPECT_EQ(m.message, msg::quit);
  EXPECT_EQ(m.wparam, 7u);
}

TEST_F(HostWinMessageLoopTest, PostsFromOtherThreadsWakeTheLoopAndKeepEachSendersOrder) {
  WindowHandle w = make_window(true);
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([w, t] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(post_message(w, msg::app, t, i).ok());
    });
  ASSERT_TRUE(pump_until([&] { return recorder->count(msg::app) == kThreads * kEach; }));
  for (auto& s : senders) s.join();

  std::vector<int64_t> last(kThreads, -1);
  for (const Message& m : recorder->only(msg::app)) {
    EXPECT_EQ(m.lparam, last[m.wparam] + 1);
    last[m.wparam] = m.lparam;
  }
}

TEST_F(HostWinMessageLoopTest, PostingToAMissingWindowFails) {
  WindowHandle w = make_window(true);
  ASSERT_TRUE(destroy_window(w).ok());
  EXPECT_FALSE(post_message(w, msg::app, 0, 0).ok());
  EXPECT_FALSE(send_message(w, msg::app, 0, 0).ok());
}

TEST_F(HostWinMessageLoopTest, SendFromAnotherThreadRunsOnTheWindowsThreadAndReturnsItsResult) {
  std::thread::id ran_on;
  recorder->answer = [&](WindowHandle, uint32_t m, uint64_t wp, int64_t) -> std::optional<int64_t> {
    if (m != msg::user) return std::nullopt;
    ran_on = std::this_thread::get_id();
    return static_cast<int64_t>(wp * 2);
  };
  WindowHandle w = make_window(true);
  std::atomic<bool> done{false};
  base::Result<int64_t> result = base::Error("not sent");
  std::thread sender([&] {
    result = send_message(w, msg::user, 21, 0);
    done = true;
  });
  ASSERT_TRUE(pump_until([&] { return done.load(); }));
  sender.join();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 42);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(HostWinMessageLoopTest, SendsBetweenTwoThreadsThatWaitOnEachOtherDoNotDeadlock) {
  WindowHandle here = make_window(true);
  std::atomic<uint64_t> other_window{0};
  std::atomic<bool> stop{false};
  // The other thread's window answers by sending to this thread's window first.
  std::thread other([&] {
    auto other_recorder = std::make_shared<Recorder>();
    other_recorder->answer = [&](WindowHandle, uint32_t m, uint64_t wp, int64_t) -> std::optional<int64_t> {
      if (m != msg::user) return std::nullopt;
      auto inner = send_message(here, msg::user + 1, wp, 0);
      return inner.ok() ? *inner + 1 : -1;
    };
    auto made = create_window({.class_name = recording_class(other_recorder), .message_only = true});
    other_window = made->value;
    while (!stop) {
      if (auto m = peek_message())
        dispatch_message(*m);
      else
        wait_message(10ms);
    }
    (void)destroy_window(*made);
  });
  recorder->answer = [](WindowHandle, uint32_t m, uint64_t wp, int64_t) -> std::optional<int64_t> {
    if (m == msg::user + 1) return static_cast<int64_t>(wp * 10);
    return std::nullopt;
  };
  while (!other_window) std::this_thread::yield();
  auto result = send_message(WindowHandle{other_window}, msg::user, 4, 0);
  stop = true;
  other.join();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 41);
}

TEST_F(HostWinMessageLoopTest, SendToAWindowWhoseThreadEndsFailsInsteadOfHanging) {
  std::atomic<uint64_t> window{0};
  std::thread owner([&] {
    auto r = std::make_shared<Recorder>();
    window = create_window({.class_name = recording_class(r), .message_only = true})->value;
    std::this_thread::sleep_for(20ms);  // ends without ever serving its queue
  });
  while (!window) std::this_thread::yield();
  auto result = send_message(WindowHandle{window}, msg::user, 0, 0);
  owner.join();
  EXPECT_FALSE(result.ok());
}

TEST_F(HostWinMessageLoopTest, TimersFireByDueTimeAndStopWhenKilled) {
  WindowHandle w = make_window(true);
  // Set first but due an hour from now, beyond any stall between the two calls: the timer set
  // next falls due first, again and again, without waiting behind it.
  ASSERT_TRUE(set_timer(w, 2, 1h).ok());
  ASSERT_TRUE(set_timer(w, 1, 5ms).ok());
  auto fired = [&](uint64_t id) {
    auto timers = recorder->only(msg::timer);
    return std::count_if(timers.begin(), timers.end(), [&](const auto& m) { return m.wparam == id; });
  };
  ASSERT_TRUE(pump_until([&] { return fired(1) >= 3; })) << "the earlier due time first";
  EXPECT_EQ(fired(2), 0);

  EXPECT_TRUE(kill_timer(w, 1));
  EXPECT_TRUE(kill_timer(w, 2));
  EXPECT_FALSE(kill_timer(w, 2));
  recorder->seen.clear();
  EXPECT_FALSE(wait_message(40ms));
  EXPECT_EQ(recorder->count(msg::timer), 0u);
}

TEST_F(HostWinMessageLoopTest, ATimerThatFellBehindDeliversOneMessageAndComesAfterPostedOnes) {
  WindowHandle w = make_window(true);
  // A period long enough that the checks below run before it is due again, however slow.
  ASSERT_TRUE(set_timer(w, 9, 100ms).ok());
  std::this_thread::sleep_for(300ms);  // three periods pass unserved
  ASSERT_TRUE(post_message(w, msg::app, 0, 0).ok());
  auto first = peek_message();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->message, msg::app);
  auto second = peek_message();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->message, msg::timer);
  EXPECT_EQ(second->wparam, 9u);
  EXPECT_FALSE(peek_message(QueueClass::timer));  // re-armed, not due again yet
  EXPECT_FALSE(set_timer(WindowHandle{12345678}, 1, 1ms).ok());
}

TEST_F(HostWinMessageLoopTest, PaintComesAfterPostedMessagesAndRepeatsUntilValidated) {
  WindowHandle w = make_window(false);
  while (peek_message(QueueClass::paint)) validate(w);  // the paint owed since it was shown
  ASSERT_TRUE(invalidate(w).ok());
  ASSERT_TRUE(post_message(w, msg::app, 0, 0).ok());

  auto first = peek_message();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->message, msg::app);
  auto paint = peek_message();
  ASSERT_TRUE(paint);
  EXPECT_EQ(paint->message, msg::paint);
  EXPECT_EQ(paint->window, w);
  EXPECT_TRUE(peek_message(QueueClass::paint));  // still invalid
  dispatch_message(*paint);                      // the default processing validates
  EXPECT_FALSE(peek_message(QueueClass::paint));
}

TEST_F(HostWinMessageLoopTest, APaintThatWaitedAFrameGoesBeforeInputThatKeepsComing) {
  WindowHandle w = make_window(false);
  while (auto m = peek_message()) dispatch_message(*m);
  const auto painted_before = recorder->count(msg::paint);
  ASSERT_TRUE(invalidate(w).ok());
  // The wheel turns faster than its events are handled: input always waits.
  ASSERT_TRUE(inject_wheel(w, -120, false, {5, 5}).ok());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::optional<Message> taken;
  while (std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(inject_wheel(w, -120, false, {5, 5}).ok());
    taken = peek_message();
    ASSERT_TRUE(taken);
    dispatch_message(*taken);
    if (taken->message == msg::paint) break;
  }
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->message, msg::paint) << "the paint waited behind the input";
  EXPECT_EQ(recorder->count(msg::paint), painted_before + 1);
}

TEST_F(HostWinMessageLoopTest, InputGoesOnAfterAPaintThatWentFirstHoweverLongItsHandlingTook) {
  WindowHandle w = make_window(false);
  while (auto m = peek_message()) dispatch_message(*m);
  ASSERT_TRUE(invalidate(w).ok());
  ASSERT_TRUE(inject_wheel(w, -120, false, {5, 5}).ok());
  auto frames_later = [](int frames) {
    const auto until = std::chrono::steady_clock::now() + frames * 17ms;
    while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
  };
  frames_later(1);
  std::optional<Message> first = peek_message();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->message, msg::paint) << "the paint waited a frame behind the input";
  // Its handling takes longer than a frame and leaves the window to paint again.
  frames_later(1);
  std::optional<Message> second = peek_message();
  ASSERT_TRUE(second);
  EXPECT_NE(second->message, msg::paint) << "the input behind the paint comes next";
}

TEST_F(HostWinMessageLoopTest, InvalidateFromAnotherThreadWakesTheLoopAndHiddenWindowsDoNotPaint) {
  WindowHandle hidden = make_window(false, 0);
  WindowHandle shown = make_window(false);
  while (auto m = peek_message()) dispatch_message(*m);
  ASSERT_TRUE(invalidate(hidden).ok());
  std::thread painter([shown] { ASSERT_TRUE(invalidate(shown).ok()); });
  ASSERT_TRUE(pump_until([&] { return recorder->count(msg::paint) == 1; }));
  painter.join();
  EXPECT_EQ(recorder->only(msg::paint).front().window, shown);
  EXPECT_FALSE(invalidate(make_window(true)).ok());  // message-only windows never paint
}

TEST_F(HostWinMessageLoopTest, PeekCanLeaveTheMessageAndFilterByClass) {
  ASSERT_TRUE(post_message(WindowHandle{}, msg::app, 0, 0).ok());
  EXPECT_FALSE(peek_message(QueueClass::input | QueueClass::paint));
  EXPECT_TRUE(peek_message(QueueClass::posted, false));
  EXPECT_TRUE(peek_message(QueueClass::posted, true));
  EXPECT_FALSE(peek_message());
  EXPECT_FALSE(wait_message(10ms));
}

}  // namespace
}  // namespace host::win

#include "src/app/ui_bridge/bridge.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/shell/testing/fresh_process.h"
#include "src/app/ui_bridge/ui_thread.h"

namespace kivora::ui_bridge {
namespace {

// A UI thread that only notes which messages ran.
class NotingUi final : public UiThread {
 public:
  void take_current_wallpaper(app::CurrentWallpaperView) override {}
  void take_account_view(app::AccountView) override {}
  void take_snapshot(app::UiSnapshot) override {}
  void take_update_status(update::UpdateStatus) override {}
  void take_tray_model(app::TrayMenuModel) override {}
  void take_hotspots(app::HotspotOverlayData) override {}
  void set_show_widget(const std::shared_ptr<app::AppShared>&, bool) override {}
  void open_settings(const std::shared_ptr<app::AppShared>&) override {}
  void quit() override {}
  void update_ready(const std::shared_ptr<app::AppShared>&) override {}

  std::vector<std::string> ran;
};

std::vector<std::string>& ran(UiThread& ui) { return static_cast<NotingUi&>(ui).ran; }

// Notes the thread that destroys it.
class Payload {
 public:
  explicit Payload(std::atomic<std::thread::id>* destroyed_on) : destroyed_on_(destroyed_on) {}
  Payload(Payload&& other) noexcept : destroyed_on_(std::exchange(other.destroyed_on_, nullptr)) {}
  ~Payload() {
    if (destroyed_on_) destroyed_on_->store(std::this_thread::get_id());
  }

 private:
  std::atomic<std::thread::id>* destroyed_on_;
};

BridgeMessage note(std::string text) {
  return [text = std::move(text)](UiThread& ui) { ran(ui).push_back(text); };
}

std::vector<std::string> run_all(BridgeReceiver& receiver) {
  NotingUi ui;
  while (auto message = receiver.try_recv()) (*message)(ui);
  return ui.ran;
}

TEST(UiBridgeTest, MessagesRunOnceInTheOrderTheirPostsCompleted) {
  auto [sender, receiver] = bridge_channel();
  std::atomic<int> wakes{0};
  receiver->set_wake([&] { ++wakes; });
  std::thread background([sender = BridgeSender(sender)] {
    sender.send(note("tray model"));
    sender.send(note("snapshot"));
    sender.send(note("current wallpaper"));
  });
  background.join();
  sender.send(note("from the UI thread"));
  EXPECT_EQ(wakes, 4);
  EXPECT_EQ(run_all(*receiver),
            (std::vector<std::string>{"tray model", "snapshot", "current wallpaper", "from the UI thread"}));
  EXPECT_FALSE(receiver->try_recv());
  EXPECT_FALSE(receiver->ended()) << "a sender is left";
}

TEST(UiBridgeTest, AMessageForAGoneReceiverIsDestroyedUnrunOnThePostingThread) {
  auto [sender, receiver] = bridge_channel();
  receiver.reset();
  std::atomic<std::thread::id> destroyed_on;
  std::atomic<bool> sent{true};
  std::thread::id poster;
  std::thread background([&, sender = BridgeSender(sender)] {
    poster = std::this_thread::get_id();
    sent = sender.send([payload = Payload(&destroyed_on)](UiThread& ui) { ran(ui).push_back("ran"); });
  });
  background.join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(destroyed_on.load(), poster);
}

TEST(UiBridgeTest, TheChannelEndsWhenTheLastSenderGoesAndTheQueueIsDrained) {
  auto [sender, receiver] = bridge_channel();
  std::atomic<int> wakes{0};
  receiver->set_wake([&] { ++wakes; });
  {
    BridgeSender last = std::move(sender);
    last.send(note("last words"));
  }
  EXPECT_EQ(wakes, 2) << "one for the message, one for the end";
  EXPECT_FALSE(receiver->ended()) << "a message is still queued";
  EXPECT_EQ(run_all(*receiver), std::vector<std::string>{"last words"});
  EXPECT_TRUE(receiver->ended());
}

// One test, as the process's bridge can be started only once. It starts it in a fresh process
// of its own: the test program's other tests start the bridge and keep its receiver, and this
// test's messages would reach them.
TEST(UiBridgeTest, TheProcessBridgeTakesPostsOnlyOnceStartedAndKeepsItsFirstChannel) {
  host::shell::testing::expect_in_fresh_process([]() -> std::string {
    std::string problems;
    const auto expect = [&](bool holds, const char* what) {
      if (!holds) problems += std::string(what) + "\n";
    };
    std::atomic<std::thread::id> destroyed_on;
    expect(!post([payload = Payload(&destroyed_on)](UiThread&) {}), "a post before the start is refused");
    expect(destroyed_on.load() == std::this_thread::get_id(), "the refused post is destroyed here");

    std::unique_ptr<BridgeReceiver> first = init();
    expect(post(note("one")), "a post after the start is taken");
    std::unique_ptr<BridgeReceiver> second = init();
    expect(second->ended(), "a later start has no sender");
    bool two = false;
    std::thread([&] { two = post(note("two")); }).join();
    expect(two, "a post from another thread is taken");
    expect(run_all(*first) == std::vector<std::string>{"one", "two"}, "the first channel runs both posts");
    expect(!first->ended(), "the process keeps its sender");

    first.reset();
    expect(!post(note("after quit")), "a post after the receiver went is refused");
    return problems;
  });
}

}  // namespace
}  // namespace kivora::ui_bridge

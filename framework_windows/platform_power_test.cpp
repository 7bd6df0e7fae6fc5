#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/log_level.h"
#include "framework/testing/log_capture.h"
#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/platform.h"
#include "host/shell/testing/system_bus_peers.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/power_setting.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using brix::testing::LogCapture;
using host::shell::testing::PowerServices;
using host::shell::testing::PrivateSystemBus;

constexpr const char* kQueryWarning = "Failed to query the battery saver status from power-profiles-daemon: ";

class BrixWindowsPlatformPowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::use_window_system(win::WindowSystem::headless).ok());
    LogCapture::installed().take();
  }
  void TearDown() override {
    platform.reset();
    while (win::peek_message()) {
    }
  }

  void create_platform() {
    auto made = WindowsPlatform::create(false);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
  }
  void watch_everything() {
    platform->on_system_suspend([this] { calls.push_back("suspend"); });
    platform->on_system_resume([this] { calls.push_back("resume"); });
    platform->on_power_saving_changed([this] { calls.push_back("saving " + std::to_string(platform->power_state())); });
  }
  int64_t broadcast(uint64_t event, int64_t lparam = 0) {
    auto answer = win::send_message(platform->platform_window(), win::msg::power_broadcast, event, lparam);
    EXPECT_TRUE(answer.ok());
    return answer.ok() ? *answer : 0;
  }
  // What the platform logged, without the text system's line naming the UI font.
  static std::vector<std::string> logged_messages() {
    std::vector<std::string> messages;
    for (auto& line : LogCapture::installed().take()) {
      if (line.target != kDirectWriteLog) messages.push_back(line.target + " " + line.message);
    }
    return messages;
  }

  base::testing::ScopedLogLevel trace{base::log::Level::Trace};
  PrivateSystemBus bus;
  std::unique_ptr<WindowsPlatform> platform;
  std::vector<std::string> calls;
};

TEST_F(BrixWindowsPlatformPowerTest, TheBatterySaverIsReadWhenThePlatformIsMade) {
  for (auto [profile, state] : {std::pair{"power-saver", 1}, {"balanced", 3}}) {
    PowerServices services(bus.address(), profile);
    ASSERT_TRUE(services.ready());
    create_platform();
    EXPECT_EQ(platform->power_state(), state) << profile;
    platform.reset();
  }
  EXPECT_TRUE(logged_messages().empty());
}

TEST_F(BrixWindowsPlatformPowerTest, ABatterySaverThatCannotBeReadIsLoggedAndTakenAsOff) {
  create_platform();
  EXPECT_EQ(platform->power_state(), 3);
  std::vector<std::string> messages = logged_messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind(std::string("brix_windows::platform ") + kQueryWarning, 0), 0u) << messages[0];
}

TEST_F(BrixWindowsPlatformPowerTest, SuspendResumeAndBatterySaverChangesReachTheirCallbacks) {
  PowerServices services(bus.address(), "balanced");
  create_platform();
  watch_everything();
  // A second registration adds no second watch, which would double every call.
  platform->on_system_resume([this] { calls.push_back("resume"); });
  platform->on_power_saving_changed([this] { calls.push_back("saving " + std::to_string(platform->power_state())); });

  services.prepare_for_sleep(true);
  services.prepare_for_sleep(false);
  services.set_profile("power-saver");
  services.set_profile("power-saver");
  services.set_profile("performance");
  services.prepare_for_sleep(true);
  ASSERT_TRUE(win::testing::pump_until([&] { return calls.size() >= 5; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"suspend", "resume", "saving 1", "saving 3", "suspend"}));
  EXPECT_TRUE(logged_messages().empty());
}

TEST_F(BrixWindowsPlatformPowerTest, OnlyAKnownBatterySaverValueCounts) {
  create_platform();
  watch_everything();
  const win::PowerSetting two = win::PowerSetting::of(win::power_saving_status, 2);
  const win::PowerSetting short_on = [] {
    win::PowerSetting cut = win::PowerSetting::of(win::power_saving_status, 1);
    cut.data_length = 2;
    return cut;
  }();
  const win::PowerSetting other = win::PowerSetting::of(win::Guid{0x12345678}, 1);
  const win::PowerSetting off = win::PowerSetting::of(win::power_saving_status, 0);
  const win::PowerSetting on = win::PowerSetting::of(win::power_saving_status, 1);

  for (const win::PowerSetting* ignored : {&two, &short_on, &other, &off}) {
    EXPECT_EQ(broadcast(win::msg::power_setting_change, ignored->as_lparam()), 1);
  }
  EXPECT_EQ(broadcast(win::msg::power_setting_change, 0), 1);
  EXPECT_EQ(broadcast(0x000A), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(platform->power_state(), 3);

  EXPECT_EQ(broadcast(win::msg::power_setting_change, on.as_lparam()), 1);
  EXPECT_EQ(broadcast(win::msg::power_setting_change, two.as_lparam()), 1);
  EXPECT_EQ(broadcast(win::msg::power_resume_automatic), 1);
  EXPECT_EQ(broadcast(win::msg::power_suspend), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"saving 1", "resume", "suspend"}));
  EXPECT_EQ(platform->power_state(), 1);
}

TEST_F(BrixWindowsPlatformPowerTest, NothingArrivesOnceThePlatformIsGone) {
  PowerServices services(bus.address(), "balanced");
  create_platform();
  watch_everything();
  platform.reset();
  // A later platform hears the same announcements; once it has, the first one would have too.
  create_platform();
  std::vector<std::string> later;
  platform->on_system_suspend([&] { later.push_back("suspend"); });
  platform->on_system_resume([&] { later.push_back("resume"); });
  services.prepare_for_sleep(true);
  services.prepare_for_sleep(false);
  ASSERT_TRUE(win::testing::pump_until([&] { return later.size() == 2; }));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(logged_messages().empty());
}

}  // namespace
}  // namespace brix_windows

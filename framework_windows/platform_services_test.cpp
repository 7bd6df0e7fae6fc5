/*
 * Runs the platform's desktop services against recording servers on private session and system
 * buses, and checks what those servers saw, what was logged and which files were written. The
 * fixture has the buses ready before it creates the platform, and gathers log lines for the tests.
 * Results that come from a pool thread or through the main loop are reached by pumping messages,
 * with wait_for_log, await or pump_until, before they are checked. Tests that write files first
 * point the data or config folder at a temporary directory, so those variables must be set before
 * the platform call that reads them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/log_level.h"
#include "base/testing/temp_dir.h"
#include "framework/scheduler/future.h"
#include "framework/testing/log_capture.h"
#include "framework_windows/platform.h"
#include "framework_windows/window.h"
#include "host/shell/autostart_entry.h"
#include "host/shell/executable_path.h"
#include "host/shell/registry.h"
#include "host/shell/testing/desktop_peers.h"
#include "host/shell/testing/scoped_env.h"
#include "host/shell/testing/system_bus_peers.h"
#include "host/win/message_loop.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;
using brix::testing::LogCapture;
using host::shell::testing::DesktopPortalSettings;
using host::shell::testing::PrivateSessionBus;
using host::shell::testing::PrivateSystemBus;
using host::shell::testing::RecordingLogind;
using host::shell::testing::RecordingNotificationServer;
using host::shell::testing::ScopedEnv;

class BrixWindowsPlatformServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::use_window_system(win::WindowSystem::headless).ok());
    auto made = WindowsPlatform::create(false);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
    // Without power-profiles-daemon on the test's bus the platform says so once.
    LogCapture::installed().take();
  }
  void TearDown() override {
    // The platform goes first, so that messages it leaves behind are drained too. The loop drops
    // them undispatched, and the next test starts with an empty queue.
    platform.reset();
    while (win::peek_message()) {
    }
  }

  // Every line logged since the last call, as "target message".
  std::vector<std::string> logged() {
    // `lines` may still hold what wait_for_log took from the capture, so new lines go behind
    // those. The exchange hands them all over and leaves the list empty for the next call.
    for (auto& line : LogCapture::installed().take()) lines.push_back(line.target + " " + line.message);
    return std::exchange(lines, {});
  }
  // Pumps until a line with `text` has been logged; answers all logged lines.
  std::vector<std::string> wait_for_log(const std::string& text) {
    bool seen = win::testing::pump_until([&] {
      // take() empties the capture, so each round stores its lines before searching. The search
      // covers everything stored, and so also finds a line that was logged before the wait began
      // and not yet handed out.
      for (auto& line : LogCapture::installed().take()) lines.push_back(line.target + " " + line.message);
      for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
      }
      return false;
    });
    EXPECT_TRUE(seen) << text;
    return logged();
  }
  // The task's output, pumping the main thread until it is there.
  template <class T>
  T await(brix::Task<T> task) {
    std::optional<T> out;
    // The task is polled inside a foreground future that passes on its own waker, so the task can
    // have this future polled again once it has output. An empty Poll means not ready yet.
    platform->foreground_executor()
        .spawn(brix::poll_fn([&](const brix::Waker& waker) -> brix::Poll<brix::Unit> {
          brix::Poll<T> polled = task.poll(waker);
          if (!polled) return std::nullopt;
          out = std::move(*polled);
          return brix::Unit{};
        }))
        .detach();
    EXPECT_TRUE(win::testing::pump_until([&] { return out.has_value(); }));
    // A timeout fails the test and answers a default value, so T must be default constructible.
    return out ? std::move(*out) : T{};
  }

  base::testing::ScopedLogLevel trace{base::log::Level::Trace};
  // The buses are declared before the platform, so they exist when SetUp creates it and outlive it
  // at the end.
  PrivateSessionBus session_bus;
  PrivateSystemBus system_bus;
  std::unique_ptr<WindowsPlatform> platform;
  std::vector<std::string> lines;
};

brix::SystemNotification notification(const char* id, const char* title) {
  return {id, title, "body", {{"open", "Open"}}};
}

TEST_F(BrixWindowsPlatformServicesTest, NoNotificationIsShownWithoutAnAppIdentity) {
  RecordingNotificationServer server(session_bus.address());
  ASSERT_TRUE(server.ready());
  platform->show_notification(notification("n1", "Hello"));
  EXPECT_EQ(logged(), std::vector<std::string>{"brix_windows::system_notifications cannot show a system notification "
                                               "without an app identity; call `App::set_app_identity` during startup"});
  EXPECT_TRUE(server.shown().empty());
}

TEST_F(BrixWindowsPlatformServicesTest, ANotificationTakesThePlaceOfTheOneWithItsIdAndIsDismissedByIt) {
  RecordingNotificationServer server(session_bus.address());
  ASSERT_TRUE(server.ready());
  platform->set_app_identity("kivora", "Kivora");
  platform->show_notification(notification("n1", "First"));
  platform->show_notification(notification("n1", "Second"));
  platform->show_notification(notification("n2", "Other"));
  std::vector<RecordingNotificationServer::Shown> shown = server.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].app_name, "Kivora");
  EXPECT_EQ(shown[0].desktop_entry, "kivora");
  EXPECT_TRUE(shown[0].suppress_sound);
  // Keys and labels alternate: "default" with an empty label comes first, then the notification's
  // own "open" with "Open".
  EXPECT_EQ(shown[0].actions, (std::vector<std::string>{"default", "", "open", "Open"}));
  // The second "n1" names the first one's server id and so takes its place, while "n2" is new and
  // sends 0.
  EXPECT_EQ(shown[1].replaces_id, shown[0].id);
  EXPECT_EQ(shown[1].summary, "Second");
  EXPECT_EQ(shown[2].replaces_id, 0u);
  platform->dismiss_notification("n1");
  // Only the first call closes anything: "n1" is forgotten once dismissed and an unknown id is
  // ignored, so the server sees a single close and nothing is logged.
  platform->dismiss_notification("n1");
  platform->dismiss_notification("never shown");
  EXPECT_EQ(server.closed(), std::vector<uint32_t>{shown[0].id});
  EXPECT_TRUE(logged().empty());
}

TEST_F(BrixWindowsPlatformServicesTest, ChoicesMadeBeforeTheCallbackReachItInOrder) {
  RecordingNotificationServer server(session_bus.address());
  ASSERT_TRUE(server.ready());
  platform->set_app_identity("kivora", "Kivora");
  platform->show_notification(notification("n1", "First"));
  const uint32_t id = server.shown()[0].id;
  server.invoke_action(id + 100, "open");  // not one of this program's
  // Both choices are made while no callback is registered, so they have to be held until one is.
  // "default" then arrives without an action id, and "open" as "open".
  server.invoke_action(id, "default");
  server.invoke_action(id, "open");
  std::vector<brix::NotificationActivation> activations;
  platform->on_notification_activated(
      [&](brix::NotificationActivation activation) { activations.push_back(std::move(activation)); });
  ASSERT_TRUE(win::testing::pump_until([&] { return activations.size() >= 2; }));
  EXPECT_EQ(activations, (std::vector<brix::NotificationActivation>{{"n1", std::nullopt}, {"n1", "open"}}));
  // A dismissed notification reports nothing more.
  platform->dismiss_notification("n1");
  // This choice must be dropped. The one on "n2" is made after it, so when that arrives as the
  // third activation, a count of exactly three shows that this one was not delivered.
  server.invoke_action(id, "open");
  platform->show_notification(notification("n2", "Next"));
  server.invoke_action(server.shown()[1].id, "open");
  ASSERT_TRUE(win::testing::pump_until([&] { return activations.size() >= 3; }));
  EXPECT_EQ(activations.back(), (brix::NotificationActivation{"n2", "open"}));
  EXPECT_EQ(activations.size(), 3u);
}

TEST_F(BrixWindowsPlatformServicesTest, TheJumpListSkipsRemovedEntriesAndAnswersThem) {
  TempDir data;
  ScopedEnv data_home("XDG_DATA_HOME", data.path().string());
  std::filesystem::create_directories(data / "kivora");
  // The store already records the entry with the argument "/c" as removed, so the update below
  // must leave it out and answer it.
  write_file(data / "kivora/jump_list.json",
             R"({"removed": [{"title": "c", "description": "/c", "arguments": ["/c"]}]})");
  std::vector<brix::MenuItem> items;
  items.push_back(brix::MenuItem::Action{"New Window", std::make_unique<vesk::Unbind>("new")});
  items.push_back(brix::MenuItem::Separator{});
  items.push_back(brix::MenuItem::Action{"Refresh now", std::make_unique<vesk::Unbind>("refresh")});
  std::vector<brix::JumpListEntry> removed =
      await(platform->update_jump_list(std::move(items), {{{"/a", "/srv/b/"}}, {{"/c"}}}));
  EXPECT_EQ(removed, std::vector<brix::JumpListEntry>{{{"/c"}}});
  const std::string exe = host::shell::quote_exec_argument(host::shell::executable_path()->string());
  // The separator stands second in the menu but takes no number, so "Refresh now" becomes task-1
  // and is started with index 1.
  EXPECT_EQ(read_file(data / "applications/kivora.desktop"),
            "[Desktop Entry]\nType=Application\nName=kivora\nExec=" + exe +
                "\nActions=task-0;task-1;\n"
                "\n[Desktop Action task-0]\nName=New Window\nExec=" +
                exe +
                " \"--dock-action\" \"0\"\n"
                "\n[Desktop Action task-1]\nName=Refresh now\nExec=" +
                exe + " \"--dock-action\" \"1\"\n");
  const std::string store = read_file(data / "kivora/jump_list.json");
  // The title joins the last names of "/a" and "/srv/b/", the trailing slash not counting. The
  // description checked next holds the full paths with a line break between them, which JSON
  // writes as \n.
  EXPECT_NE(store.find("\"a, b\""), std::string::npos) << store;
  EXPECT_NE(store.find("\"/a\\n/srv/b/\""), std::string::npos) << store;
  EXPECT_EQ(logged(), std::vector<std::string>{
                          "brix_windows::platform Only `MenuItem::Action` is supported for dock menu on Linux."});
}

TEST_F(BrixWindowsPlatformServicesTest, ADockActionReachesTheAppMenuCallbackByItsIndex) {
  TempDir data;
  ScopedEnv data_home("XDG_DATA_HOME", data.path().string());
  std::vector<brix::MenuItem> items;
  items.push_back(brix::MenuItem::Action{"Refresh now", std::make_unique<vesk::Unbind>("refresh")});
  platform->set_dock_menu(std::move(items));
  std::vector<std::string> performed;
  platform->on_app_menu_action([&](const brix::Action& action) {
    // The cast holds because the only action in this menu is an Unbind, whose target text tells
    // which action came.
    performed.push_back(std::string(static_cast<const vesk::Unbind&>(action).target().view()));
  });
  platform->perform_dock_menu_action(0);
  ASSERT_TRUE(win::testing::pump_until([&] { return !performed.empty(); }));
  EXPECT_EQ(performed, std::vector<std::string>{"refresh"});
  // One item gives index 0 only, so 1 is past the end: it is logged and the callback is not called
  // again.
  platform->perform_dock_menu_action(1);
  wait_for_log("Dock menu for index 1 not found");
  EXPECT_EQ(performed.size(), 1u);
  // The menu's jump list is written on a pool thread, which reads the data folder from the
  // environment this test restores when it ends: the store's file is the last it writes.
  EXPECT_TRUE(win::testing::pump_until([&] { return std::filesystem::exists(data / "kivora/jump_list.json"); }));
}

TEST_F(BrixWindowsPlatformServicesTest, PowerRequestsAreLogindSleepLocksHeldApart) {
  RecordingLogind logind(system_bus.address());
  ASSERT_TRUE(logind.ready());
  auto first = platform->set_power_request("Downloading");
  auto second = platform->set_power_request("Updating");
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_EQ(logind.inhibitors().size(), 2u);
  EXPECT_EQ(logind.inhibitors()[1].why, "Updating");
  // Releasing the first request frees its own lock only; the second must still be held.
  first->reset();
  EXPECT_FALSE(logind.held(0));
  EXPECT_TRUE(logind.held(1));
  EXPECT_TRUE(logged().empty());
}

TEST_F(BrixWindowsPlatformServicesTest, APowerRequestWithoutLogindFails) {
  // No logind is started on the private system bus here, so the request has nobody to answer it.
  auto request = platform->set_power_request("Downloading");
  ASSERT_FALSE(request.ok());
  EXPECT_EQ(request.error().outermost(), "Failed to create a logind power request");
}

TEST_F(BrixWindowsPlatformServicesTest, TheAppearanceFollowsThePortalThenTheRegistryStore) {
  TempDir config;
  ScopedEnv config_home("XDG_CONFIG_HOME", config.path().string());
  EXPECT_EQ(platform->window_appearance(), 0) << "nothing chosen";
  auto registry = host::shell::Registry::for_current_user();
  ASSERT_TRUE(registry);
  // Zero says that apps don't use the light theme, so the appearance goes from 0 to 2, which is
  // dark.
  ASSERT_TRUE(registry
                  ->write(host::shell::RegistryRoot::CurrentUser,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", "AppsUseLightTheme", 0u)
                  .ok());
  EXPECT_EQ(platform->window_appearance(), 2) << "the registry store";
  {
    // The registry still says dark, so the 0 expected here can only come from the portal, whose
    // value 2 means light. The block ends this portal before the next one starts on the same bus.
    DesktopPortalSettings light(session_bus.address(),
                                {{"org.freedesktop.appearance color-scheme", g_variant_new_uint32(2)}});
    ASSERT_TRUE(light.ready());
    EXPECT_EQ(platform->window_appearance(), 0) << "the portal comes first";
  }
  DesktopPortalSettings no_preference(session_bus.address(),
                                      {{"org.freedesktop.appearance color-scheme", g_variant_new_uint32(0)}});
  ASSERT_TRUE(no_preference.ready());
  EXPECT_EQ(platform->window_appearance(), 2) << "no preference falls back";
  base::Result<SystemAppearance> appearance = system_appearance();
  ASSERT_TRUE(appearance.ok());
  EXPECT_EQ(*appearance, SystemAppearance::Dark);
}

TEST_F(BrixWindowsPlatformServicesTest, OnlyWebAddressesAndTheProgramsOwnPathsAreOpened) {
  TempDir root;
  ScopedEnv data_home("XDG_DATA_HOME", (root / "data").string());
  // The temporary folder comes first in PATH, so the script written below is found before a real
  // xdg-open. It adds its first argument as one line to `opened`, which makes the openings
  // countable.
  ScopedEnv path("PATH", root.path().string() + ":" + std::getenv("PATH"));
  write_file(root / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (root / "opened").string() + "\"\n");
  std::filesystem::permissions(root / "xdg-open", std::filesystem::perms::owner_all);
  std::filesystem::create_directories(root / "data/kivora/logs");
  platform->open_url("file:///etc/passwd");
  wait_for_log("Opening url: Unable to open target: refused an address that is not http or https");
  platform->open_with_system("/etc/passwd");
  wait_for_log("Opening /etc/passwd with system: Unable to open target: refused a path outside the program's folders");
  // "/" is stopped by the check for a parent, ahead of the check against the program's folders,
  // hence the different message.
  platform->reveal_path("/");
  wait_for_log("Revealing path / in the file manager: No parent folder found");
  platform->open_url("");
  platform->open_url("https://example.test/a");
  platform->open_with_system(root / "data/kivora/logs");
  // The two openings run on pool threads in no fixed order, so the test waits for two lines and
  // then looks for each one separately.
  ASSERT_TRUE(win::testing::pump_until([&] {
    const std::string opened = std::filesystem::exists(root / "opened") ? read_file(root / "opened") : "";
    return std::count(opened.begin(), opened.end(), '\n') == 2;
  }));
  std::string opened = read_file(root / "opened");
  EXPECT_NE(opened.find("https://example.test/a\n"), std::string::npos) << opened;
  EXPECT_NE(opened.find((root / "data/kivora/logs").string() + "\n"), std::string::npos) << opened;
}

}  // namespace
}  // namespace brix_windows

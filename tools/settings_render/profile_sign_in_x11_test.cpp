// The Profile page's device sign-in on a private X server under openbox, against the demo
// service and the real coordinator: "Sign in" clicked through the server's test extension, the
// code shown while the sign-in page opens in a recorded browser, the member's decision on the
// service, then the page signed in with the account, or signed out with the error; "Sign out"
// and "Cancel" clicked back.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework/app/app.h"
#include "framework_windows/testing/run_loop_until.h"
#include "host/shell/testing/scoped_env.h"
#include "src/app/coordinator_test_support.h"
#include "src/app/ui_bridge/ui_thread.h"
#include "src/core/deployment/deployment.h"
#include "src/ui/settings/profile_texts.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/state/ui_store.h"
#include "tools/settings_render/settings_x11_fixture.h"
#include "tools/settings_render/store_ui.h"

namespace settings_render {
namespace {

namespace settings = kivora::ui::settings;
namespace state = kivora::ui::state;
using brix_windows::testing::run_loop_until;
using kivora::app::AccountView;

using testing::StoreUi;

// Where the account card's buttons stand in the window at scale 1: at the card's right end,
// level with its middle, the last button (Sign in, Sign out or Cancel) and Manage before it.
constexpr int16_t kLastButtonX = 780, kManageX = 680, kAccountCardY = 150;

class ProfileSignInX11Test : public testing::SettingsX11Test<kivora::app::testing::DemoServiceTest> {
 protected:
  void SetUp() override {
    DemoServiceTest::SetUp();
    XServer::SetUp();
    if (!ready()) return;
    start_window_manager();
    if (!ready()) return;
    // A stand-in browser first on the path notes each page it is asked to open, one a line.
    base::testing::write_file(folder / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.opened\"\n");
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    path.emplace("PATH", folder.path().string() + ":" + std::getenv("PATH"));
    launch(std::nullopt, service->url());
    start_app();
    settings::open_settings_window(shared, settings::SettingsPage::Profile, {}, *app->borrow_mut());
    window = surface();
    ASSERT_TRUE(until([&] { return managed_and_focused(window); }));
  }

  // What the page shows: the account view the store holds, as the Profile page words it.
  AccountView account() {
    brix::AppMut a = app->borrow_mut();
    return a->read_entity(state::UiStoreHandle::lookup(*a)->store).account;
  }
  settings::ProfileTexts shown() { return settings::profile_texts(account(), 0); }

  // The window has drawn everything it was told of: a click lands on what the page shows.
  bool drawn() {
    const brix::WindowId id = remembered()->id;
    bool dirty = true;
    (void)app->borrow_mut()->update_window(
        id, [&](brix::AnyView, brix::Window& w, brix::App&) { dirty = w.invalidator()->is_dirty(); });
    return !dirty;
  }

  // Runs the window's loop and the bridge's posts, the service's answers arriving meanwhile,
  // until the page shows what `done` wants, drawn. The sign-in's polls wait on the
  // coordinator's test clock, which each pass moves on by a second.
  bool until(const std::function<bool()>& done) {
    return run_loop_until(
        [&] {
          {
            brix::AppMut a = app->borrow_mut();
            a->update([](brix::App& inner) {
              StoreUi ui(inner);
              while (auto message = kivora::app::testing::bridge().try_recv()) (*message)(ui);
            });
          }
          if (done() && drawn()) return true;
          clock->advance(std::chrono::seconds(1));
          return false;
        },
        std::chrono::seconds(20));
  }

  // The pages the stand-in browser was asked to open, once there are `count`.
  std::vector<std::string> opened(size_t count) {
    std::vector<std::string> lines;
    until([&] {
      lines.clear();
      std::error_code missing;
      if (!std::filesystem::exists(folder / "xdg-open.opened", missing)) return false;
      std::istringstream in(base::testing::read_file(folder / "xdg-open.opened"));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines.size() >= count;
    });
    return lines;
  }

  // Clicks Sign in and waits for the code on the page.
  std::string sign_in() {
    click(window, kLastButtonX, kAccountCardY);
    EXPECT_TRUE(until([&] { return !account().sign_in_code.view().empty(); })) << "the code never showed";
    const settings::ProfileTexts texts = shown();
    EXPECT_EQ(texts.display, settings::SignInDisplay::Pending);
    EXPECT_EQ(texts.account.description, "Waiting for you to allow this device…");
    std::string code(account().sign_in_code.view());
    EXPECT_EQ(texts.account.title, "Enter code " + code + " in your browser");
    EXPECT_EQ(std::optional<std::string>(code), service->latest_user_code());
    return code;
  }

  std::optional<host::shell::testing::ScopedEnv> path;
  xcb_window_t window = XCB_NONE;
};

TEST_F(ProfileSignInX11Test, SignInByClicksAllowedOnTheServiceThenSignOut) {
  EXPECT_EQ(shown().display, settings::SignInDisplay::SignedOut);

  const std::string code = sign_in();
  // The sign-in page opened in the browser carries the code.
  EXPECT_EQ(opened(1), std::vector<std::string>{service->url() + "/device?user_code=" + code});

  ASSERT_TRUE(service->approve(code));
  ASSERT_TRUE(until([&] { return account().signed_in && !account().email.view().empty(); }))
      << "the approval never reached the page";
  const settings::ProfileTexts signed_in = shown();
  EXPECT_EQ(signed_in.account, (settings::CardTexts{"member@kivora.example", "Signed in"}));
  EXPECT_EQ(signed_in.membership.title, "Pro");
  ASSERT_TRUE(signed_in.points);
  EXPECT_NE(signed_in.points->title.find("pts available"), std::string::npos);

  // Manage opens the site's account page.
  click(window, kManageX, kAccountCardY);
  EXPECT_EQ(opened(2).back(), std::string(kivora::deployment::site_url) + "/account/");

  click(window, kLastButtonX, kAccountCardY);
  ASSERT_TRUE(until([&] { return !account().signed_in; })) << "the sign-out never reached the page";
  EXPECT_EQ(shown().account.description, "Members get exclusive designers and channels. Signing in is free.");
  EXPECT_FALSE(shared->account->is_signed_in());
}

TEST_F(ProfileSignInX11Test, CancelThenADeniedCodeShowsItsError) {
  sign_in();
  // Cancel stands where Sign in stood.
  click(window, kLastButtonX, kAccountCardY);
  ASSERT_TRUE(until([&] { return !account().sign_in_running; }));
  EXPECT_EQ(shown().account,
            (settings::CardTexts{"Sign in", "Members get exclusive designers and channels. Signing in is free."}));

  const std::string code = sign_in();
  ASSERT_TRUE(service->deny(code));
  ASSERT_TRUE(until([&] { return !account().sign_in_running; }));
  EXPECT_EQ(shown().account, (settings::CardTexts{"Sign in", "The sign-in was denied or expired. Try again."}));
  EXPECT_FALSE(account().signed_in);
}

// A start the service refuses, or answers with what is not its record, ends as a network
// failure; the window answers the next click as before.
TEST_F(ProfileSignInX11Test, AStartThatFailsOrMakesNoSenseShowsTheNetworkError) {
  const kivora::demo::CannedAnswer answers[] = {
      kivora::demo::CannedAnswer(503, "{}"),
      kivora::demo::CannedAnswer(200, "<html>not the service</html>", "text/html"),
      kivora::demo::CannedAnswer(200, R"({"device_code":7})"),
  };
  for (const kivora::demo::CannedAnswer& answer : answers) {
    SCOPED_TRACE(answer.body);
    service->clear_requests();
    service->queue_answer("POST", "/api/device/start", answer, 10);
    click(window, kLastButtonX, kAccountCardY);
    ASSERT_TRUE(until([&] {
      if (service->requests_to("/api/device/start").empty()) return false;
      {
        auto slot = shared->sign_in.lock();
        if (slot->ended != slot->attempt || slot->status != 2) return false;
      }
      return account().sign_in_status == 2 && !account().sign_in_running;
    }));
    EXPECT_EQ(shown().account, (settings::CardTexts{"Sign in", "Couldn't reach kivora. Try again."}));
  }
}

// The About page's site card opens the site wherever it is clicked, not only on its icon.
TEST_F(ProfileSignInX11Test, TheAboutPagesSiteCardOpensTheSiteFromAnywhereOnIt) {
  click(window, 100, 640 - 10 - 18);
  ASSERT_TRUE(until([&] { return settings_page() == settings::SettingsPage::About; }));
  // The site card is the third: its title's left, then its middle.
  click(window, 300, 300);
  EXPECT_EQ(opened(1), std::vector<std::string>{std::string(kivora::deployment::site_url)});
  click(window, 560, 307);
  EXPECT_EQ(opened(2).back(), std::string(kivora::deployment::site_url));
}

}  // namespace
}  // namespace settings_render

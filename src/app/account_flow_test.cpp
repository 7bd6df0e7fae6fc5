#include <gtest/gtest.h>

#include "host/shell/testing/scoped_env.h"
#include "src/app/account_actions.h"
#include "src/app/coordinator_test_support.h"
#include "src/app/custom_form.h"
#include "src/core/config/config_file.h"

namespace kivora::app {
namespace {

using namespace testing;

class AccountFlowTest : public DemoServiceTest {
 protected:
  void launch_signed_in(demo::Member member = {}) {
    launch(account::testing::demo_session(*service, std::move(member)), service->url());
    // The start loads the catalogue and the list, and reads the account, whose report back
    // loads them once more.
    ASSERT_TRUE(eventually(
        [&] {
          return service->requests_to("/api/custom-subscriptions/catalog").size() == 2 && form_idle() &&
                 shared->state->lock()->account.has_value();
        },
        "both loads"));
    settle();
  }
  void launch_signed_out() { launch(std::nullopt, service->url()); }

  bool form_idle() { return !shared->custom_form.lock()->busy; }
};

TEST_F(AccountFlowTest, AtStartASignedInMemberGetsTheAccountTheCatalogueAndTheList) {
  launch_signed_in();
  {
    auto live = shared->state->lock();
    EXPECT_EQ(live->account->email, "member@kivora.example");
    ASSERT_TRUE(live->custom_catalog.has_value());
    EXPECT_TRUE(live->custom_catalog->enabled);
  }
  RecordingUi& seen = ui_messages();
  ASSERT_FALSE(seen.accounts.empty());
  EXPECT_TRUE(seen.accounts.back().signed_in);
  EXPECT_EQ(seen.accounts.back().email, "member@kivora.example");
  EXPECT_FALSE(seen.snapshots.back().custom_designer_labels.empty());
  EXPECT_FALSE(seen.snapshots.back().custom_busy);
}

TEST_F(AccountFlowTest, SigningOutDropsMembersOnlyChannelsAndTheCustomDataAndRefreshes) {
  state.thumb = sample_bundle();
  config.designer = "ada";
  config.subscriptions = {"a1", "a2"};
  config.apply_active_profile();
  launch_signed_in();
  EXPECT_EQ(config_snapshot(*shared).subscriptions, (std::vector<std::string>{"a1", "a2"})) << "a pro member keeps a2";
  shared->state->lock()->custom_subscriptions = {custom_subscription("combo")};
  const std::size_t refreshes = refresh.started();

  send(command::SignOut{});
  ASSERT_TRUE(eventually([&] { return refresh.started() > refreshes; }));
  settle();
  EXPECT_FALSE(shared->account->is_signed_in());
  EXPECT_EQ(config_snapshot(*shared).subscriptions, std::vector<std::string>{"a1"});
  EXPECT_EQ(config::load_file(files / "config.json").subscriptions, std::vector<std::string>{"a1"});
  auto live = shared->state->lock();
  EXPECT_TRUE(live->custom_subscriptions.empty());
  EXPECT_FALSE(live->custom_catalog.has_value());
  EXPECT_FALSE(live->account.has_value());
}

TEST_F(AccountFlowTest, CreatingAndDeletingSubscriptionsUpdatesTheStateAndRefreshes) {
  launch_signed_in();
  choose_custom_designer(shared, 0);
  const int64_t source_id = shared->state->lock()->custom_catalog->sources.front().id;
  toggle_custom_source(shared, source_id);
  std::size_t refreshes = refresh.started();
  send(command::CreateCustomSubscriptions{});
  auto listed = [&] { return shared->state->lock()->custom_subscriptions.size(); };
  ASSERT_TRUE(eventually([&] { return form_idle() && listed() == 1 && refresh.started() > refreshes; }, "the create"));
  int64_t created = 0;
  {
    auto live = shared->state->lock();
    EXPECT_EQ(live->custom_subscriptions[0].source_id, source_id);
    created = live->custom_subscriptions[0].id;
  }
  EXPECT_TRUE(shared->custom_form.lock()->selected.empty());
  EXPECT_EQ(service->subscriptions().size(), 1u);

  refreshes = refresh.started();
  send(command::DeleteCustomSubscription{created});
  ASSERT_TRUE(eventually(
      [&] { return service->subscriptions().empty() && form_idle() && listed() == 0 && refresh.started() > refreshes; },
      "the delete"));
  EXPECT_EQ(shared->custom_form.lock()->message, "");
}

TEST_F(AccountFlowTest, ARefusedCreateKeepsTheSelectionAndShowsTheOutermostMessage) {
  launch_signed_in();
  choose_custom_designer(shared, 0);
  const int64_t source_id = shared->state->lock()->custom_catalog->sources.front().id;
  toggle_custom_source(shared, source_id);
  service->queue_answer("POST", "/api/custom-subscriptions/batch",
                        demo::CannedAnswer(402, R"({"error":"not enough points"})"));
  const std::size_t refreshes = refresh.started();
  send(command::CreateCustomSubscriptions{});
  settle();
  ASSERT_TRUE(eventually([&] { return form_idle(); }, "the create's end"));
  auto form = shared->custom_form.lock();
  EXPECT_EQ(form->message, "create custom subscriptions");
  EXPECT_TRUE(form->selected.contains(source_id));
  EXPECT_EQ(refresh.started(), refreshes);
}

TEST_F(AccountFlowTest, RequestsWhileSignedOutOrBusyGoNowhere) {
  launch_signed_out();
  send(command::SetCustomSubscriptionEnabled{5, false});
  // The refusal's own snapshot is the request's last step: counting starts after it.
  ASSERT_TRUE(eventually(
      [&] {
        const std::vector<UiSnapshot>& seen = ui_messages().snapshots;
        return !seen.empty() && !seen.back().custom_busy && !seen.back().custom_message.view().empty();
      },
      "the refusal's snapshot"));
  EXPECT_EQ(shared->custom_form.lock()->message, "not signed in");
  EXPECT_TRUE(service->requests_to("/api/custom-subscriptions/5").empty());

  // Nothing to create: no request, no republish.
  ui_messages().snapshots.clear();
  send(command::CreateCustomSubscriptions{});
  settle();
  EXPECT_EQ(ui_messages().snapshots.size(), 1u) << "only the marker's";

  {
    auto form = shared->custom_form.lock();
    form->designer = 1;
    form->selected = {2};
    form->busy = true;
  }
  send(command::CreateCustomSubscriptions{});
  settle();
  EXPECT_TRUE(service->requests_to("/api/custom-subscriptions/batch").empty());
  EXPECT_TRUE(shared->custom_form.lock()->selected.contains(2));
}

TEST_F(AccountFlowTest, ASignInOpensItsPageAndShowsItsCodeUntilItIsCancelled) {
  // A stand-in opener first on the path notes the page instead of starting a browser.
  base::testing::TempDir bin;
  // The note appears whole, by a rename, so the test never reads it half written.
  base::testing::write_file(bin / "xdg-open",
                            "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.opened\"\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  host::shell::testing::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
  launch_signed_out();
  send(command::StartSignIn{});
  // The sign-in task may show its code before the coordinator has stored its handle.
  ASSERT_TRUE(eventually(
      [&] {
        auto slot = shared->sign_in.lock();
        return !slot->code.empty() && slot->task.has_value();
      },
      "the code of a running sign-in"));
  const std::string code = shared->sign_in.lock()->code;
  EXPECT_EQ(code, service->latest_user_code());
  settle();
  // The sign-in task posts its own view of the code, which may come after the coordinator's.
  ASSERT_TRUE(eventually(
      [&] {
        const std::vector<AccountView>& views = ui_messages().accounts;
        return !views.empty() && views.back().sign_in_code == code;
      },
      "the code on screen"));
  EXPECT_TRUE(ui.accounts.back().sign_in_running);
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(bin / "xdg-open.opened"); }, "the opened page"));
  EXPECT_EQ(base::testing::read_file(bin / "xdg-open.opened"),
            service->url() + "/device?user_code=" + *service->latest_user_code());

  send(command::CancelSignIn{});
  settle();
  auto slot = shared->sign_in.lock();
  EXPECT_EQ(slot->code, "");
  EXPECT_FALSE(slot->task.has_value());
  EXPECT_EQ(slot->status, 0u);
  EXPECT_FALSE(ui_messages().accounts.back().sign_in_running);
}

}  // namespace
}  // namespace kivora::app

#include "src/app/account_actions.h"

#include <optional>

#include "base/log.h"
#include "src/service/account/custom_requests.h"
#include "src/service/account/device_sign_in.h"
#include "src/service/account/fetch_me.h"
#include "src/service/account/logout.h"
#include "src/app/app_shared.h"
#include "src/app/log_target.h"
#include "src/app/refresh.h"
#include "src/app/ui_snapshot.h"

namespace kivora::app {
namespace {

// The sign-in slot as one sign-in sees it: what it writes lands only while the slot is still
// its own, so that a sign-in replaced or cancelled meanwhile changes nothing.
class SlotSignInHost final : public account::SignInHost {
 public:
  SlotSignInHost(std::shared_ptr<AppShared> shared, uint64_t attempt)
      : shared_(std::move(shared)), attempt_(attempt) {}

  void show_user_code(std::string user_code) override {
    {
      auto slot = shared_->sign_in.lock();
      if (slot->attempt != attempt_) return;
      slot->code = std::move(user_code);
    }
    publish_ui_snapshot(*shared_);
  }

  void account_changed() override { shared_->commands.send(AppCommand{command::AccountChanged{}}); }

  void finished(account::SignInStatus status) override {
    {
      auto slot = shared_->sign_in.lock();
      if (slot->attempt != attempt_) return;
      slot->code.clear();
      slot->task.reset();
      slot->status = static_cast<uint32_t>(status);
      slot->ended = attempt_;
    }
    publish_ui_snapshot(*shared_);
  }

 private:
  std::shared_ptr<AppShared> shared_;
  uint64_t attempt_;
};

rt::Async<void> load_account_data_task(std::string language, std::shared_ptr<AppShared> shared) {
  const uint64_t list_version = shared->custom_list_version.load();
  auto catalog_task = shared->runtime.spawn(account::load_custom_catalog(shared->account, language));
  auto list_task = shared->runtime.spawn(account::load_custom_subscriptions(shared->account, language));
  auto catalog_join = catalog_task.join();
  auto catalog = co_await std::move(catalog_join);
  auto list_join = list_task.join();
  auto list = co_await std::move(list_join);
  bool subscriptions_changed = false;
  {
    auto state = shared->state->lock();
    // A sign-out while the requests ran has already dropped the member's data; it stays dropped.
    const bool signed_in = shared->account->is_signed_in();
    // Failed requests are dropped: what was stored stays.
    if (signed_in && catalog.ok() && catalog->ok() && catalog->value()) {
      state->custom_catalog = std::move(*catalog->value());
    }
    const bool list_is_newest = shared->custom_list_version.load() == list_version;
    if (signed_in && list.ok() && list->ok() && list->value() && list_is_newest) {
      ++shared->custom_list_version;
      std::vector<CustomSubscription>& arrived = list->value()->subscriptions;
      if (arrived != state->custom_subscriptions) {
        state->custom_subscriptions = std::move(arrived);
        subscriptions_changed = true;
      }
      if (std::optional<Status> status = shared->account->membership_status()) state->account = std::move(status);
    }
    save_state(*shared, *state);
  }
  {
    auto form = shared->custom_form.lock();
    if (--form->reloads == 0) form->busy = false;
  }
  publish_ui_snapshot(*shared);
  if (subscriptions_changed) start_refresh(shared, true);
}

}  // namespace

void start_sign_in(const std::shared_ptr<AppShared>& shared) {
  std::optional<rt::JoinHandle<void>> replaced;
  uint64_t attempt = 0;
  {
    auto slot = shared->sign_in.lock();
    attempt = ++slot->attempt;
    replaced = std::exchange(slot->task, std::nullopt);
    slot->code.clear();
    slot->status = 0;
  }
  auto host = std::make_shared<SlotSignInHost>(shared, attempt);
  rt::JoinHandle<void> task = shared->runtime.spawn(account::device_sign_in(shared->account, std::move(host)));
  {
    auto slot = shared->sign_in.lock();
    if (slot->attempt == attempt && slot->ended != attempt) slot->task = std::move(task);
  }
  if (replaced) replaced->abort();
  publish_ui_snapshot(*shared);
}

void cancel_sign_in(const std::shared_ptr<AppShared>& shared) {
  std::optional<rt::JoinHandle<void>> cancelled;
  {
    auto slot = shared->sign_in.lock();
    ++slot->attempt;
    cancelled = std::exchange(slot->task, std::nullopt);
    slot->code.clear();
    slot->status = 0;
  }
  if (cancelled) cancelled->abort();
  publish_ui_snapshot(*shared);
}

void sign_out(const std::shared_ptr<AppShared>& shared) {
  shared->runtime
      .spawn(account::logout(shared->account,
                             [commands = shared->commands] { commands.send(AppCommand{command::AccountChanged{}}); }))
      .detach();
}

rt::Async<void> member_account_task(std::shared_ptr<account::AccountClient> account, CommandSender commands) {
  auto reading = account::fetch_me(std::move(account));
  auto account_read = co_await std::move(reading);
  if (account_read.ok()) {
    commands.send(AppCommand{command::AccountChanged{}});
  } else {
    LOG_WARN(kLogTarget, "member account: {}", account_read.error().to_string());
  }
}

void start_member_account_task(const std::shared_ptr<AppShared>& shared) {
  shared->runtime.spawn(member_account_task(shared->account, shared->commands)).detach();
}

bool refresh_account_view(const std::shared_ptr<AppShared>& shared) {
  if (!shared->account->is_signed_in()) return false;
  std::string language = request_language(config_snapshot(*shared));
  {
    auto form = shared->custom_form.lock();
    ++form->reloads;
    form->busy = true;
  }
  publish_ui_snapshot(*shared);
  shared->runtime.spawn(load_account_data_task(std::move(language), shared)).detach();
  return true;
}

}  // namespace kivora::app

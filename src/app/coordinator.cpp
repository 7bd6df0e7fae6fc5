#include "src/app/coordinator.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "src/app/account_actions.h"
#include "src/app/app_shared.h"
#include "src/app/custom_actions.h"
#include "src/app/feed_import.h"
#include "src/app/publish_current_wallpaper.h"
#include "src/app/reconcile.h"
#include "src/app/refresh.h"
#include "src/app/republish.h"
#include "src/app/tray_model.h"
#include "src/app/ui_snapshot.h"
#include "src/app/wallpaper_apply.h"
#include "src/app/wallpaper_list.h"
#include "src/desktop/platform/autostart.h"
#include "src/app/preset_labels/preset_labels.h"
#include "src/runtime/clock.h"
#include "src/runtime/select.h"

namespace kivora::app {
namespace {

using namespace std::chrono_literals;

// While a refresh runs past this, the deadline only repeats the start, which then does nothing.
constexpr rt::Duration kRefreshWatchdog = 1800s;
// Progress messages that come closer together than this cause one republish.
constexpr rt::Duration kRepublishDelay = 500ms;
// A rotation that fell due while the widget was open comes this long after it closes.
constexpr rt::Duration kRotationAfterWidget = 15s;

rt::Duration minutes(uint32_t count) { return std::chrono::minutes(count); }

class Coordinator {
 public:
  explicit Coordinator(std::shared_ptr<AppShared> shared) : shared_(std::move(shared)) {}

  rt::Async<void> start();
  rt::Async<void> run(rt::Receiver<AppCommand>& commands);

 private:
  rt::Async<void> main_deadline_step();
  rt::Async<void> handle(AppCommand command);

  // One overload per command, so that a command nobody handles does not compile. Each owns its
  // command until it has ended.
  rt::Async<void> on(command::RefreshNow) {
    start_refresh(shared_, false);
    co_return;
  }
  rt::Async<void> on(command::NextWallpaper) { return on_next_wallpaper(); }
  rt::Async<void> on(command::ShowWallpaper show) {
    auto showing = on_show_wallpaper(show.key);
    co_await std::move(showing);
  }
  rt::Async<void> on(command::ConfigChanged changed) { return on_config_changed(changed.kind); }
  rt::Async<void> on(command::WidgetExpanded widget) {
    on_widget_expanded(widget.expanded);
    co_return;
  }
  rt::Async<void> on(command::RefreshProgress progress) {
    return on_refresh_progress(progress.refresh_id, progress.check);
  }
  rt::Async<void> on(command::RefreshFinished finished) {
    auto finishing = on_refresh_finished(finished.refresh_id, finished.summary);
    co_await std::move(finishing);
  }
  rt::Async<void> on(command::StartSignIn) {
    start_sign_in(shared_);
    co_return;
  }
  rt::Async<void> on(command::CancelSignIn) {
    cancel_sign_in(shared_);
    co_return;
  }
  rt::Async<void> on(command::SignOut) {
    sign_out(shared_);
    co_return;
  }
  rt::Async<void> on(command::AccountChanged) { return on_account_changed(); }
  rt::Async<void> on(command::ReloadAccount) {
    refresh_account_view(shared_);
    co_return;
  }
  rt::Async<void> on(command::CreateCustomSubscriptions) {
    request_create_custom_subscriptions(shared_);
    co_return;
  }
  rt::Async<void> on(command::SetCustomSubscriptionEnabled toggle) {
    request_toggle_custom_subscription(shared_, toggle.id, toggle.enabled);
    co_return;
  }
  rt::Async<void> on(command::DeleteCustomSubscription deletion) {
    request_delete_custom_subscription(shared_, deletion.id);
    co_return;
  }
  rt::Async<void> on(command::ImportFeed import) {
    request_import_feed(shared_, import.address);
    co_return;
  }

  rt::Async<void> next_wallpaper(bool force) { return next_wallpaper_item(shared_, force); }
  rt::Async<void> set_wallpaper_if_none_is_current();
  void restart_rotation_timer() {
    rotation_deadline_ = rt::now() + minutes(config_snapshot(*shared_).rotate_minutes);
    rotation_pending_ = false;
  }
  rt::Duration refresh_delay_now() {
    return std::chrono::seconds(refresh_delay(config_snapshot(*shared_).refresh_minutes, failures_));
  }

  rt::Async<void> on_next_wallpaper();
  rt::Async<void> on_show_wallpaper(const std::string& key);
  rt::Async<void> on_config_changed(ConfigChange kind);
  void on_widget_expanded(bool expanded);
  rt::Async<void> on_refresh_progress(uint64_t id, bool check);
  rt::Async<void> on_refresh_finished(uint64_t id, const RefreshSummary& summary);
  rt::Async<void> on_account_changed();

  std::shared_ptr<AppShared> shared_;
  rt::Instant refresh_deadline_{};
  rt::Instant rotation_deadline_{};
  uint32_t failures_ = 0;
  bool held_ = false;
  bool rotation_pending_ = false;
  bool widget_expanded_ = false;
  std::optional<rt::Instant> republish_deadline_;
  bool selection_changed_ = false;
};

rt::Async<void> Coordinator::start() {
  reconcile_account_and_sources(*shared_);
  republish(*shared_, true);
  if (shared_->account->is_signed_in()) {
    start_member_account_task(shared_);
    refresh_account_view(shared_);
  }
  failures_ = 0;
  refresh_deadline_ = rt::now();
  restart_rotation_timer();
  if (std::optional<WallpaperItem> current = current_item_in_pool(*shared_)) {
    auto preparing = prepare_current_backdrop(std::move(*current), shared_);
    co_await std::move(preparing);
  } else {
    co_await next_wallpaper(false);
  }
}

rt::Async<void> Coordinator::run(rt::Receiver<AppCommand>& commands) {
  for (;;) {
    const rt::Instant main_deadline = held_ ? refresh_deadline_ : std::min(rotation_deadline_, refresh_deadline_);
    std::vector<rt::Async<void>> waits;
    waits.push_back(rt::sleep_until(main_deadline));
    waits.push_back(commands.ready());
    if (republish_deadline_) waits.push_back(rt::sleep_until(*republish_deadline_));
    auto selecting = rt::select(std::move(waits));
    switch (co_await std::move(selecting)) {
      case 0:
        co_await main_deadline_step();
        break;
      case 1: {
        std::optional<AppCommand> command = commands.try_recv();
        if (!command) co_return;  // every sender is gone
        auto handling = handle(std::move(*command));
        co_await std::move(handling);
        break;
      }
      default:
        republish_deadline_.reset();
        publish_current_wallpaper(*shared_, false);
        publish_ui_snapshot(*shared_);
        break;
    }
  }
}

rt::Async<void> Coordinator::main_deadline_step() {
  const rt::Instant now = rt::now();
  if (now >= refresh_deadline_) {
    start_refresh(shared_, false);
    refresh_deadline_ = now + kRefreshWatchdog;
  }
  const bool due = now >= rotation_deadline_;
  if (held_) {
    if (due) rotation_pending_ = true;
    co_return;
  }
  if (!due) co_return;
  restart_rotation_timer();
  co_await next_wallpaper(true);
  restart_rotation_timer();
}

rt::Async<void> Coordinator::handle(AppCommand command) {
  auto handling = std::visit([this](auto& each) { return on(std::move(each)); }, command.value);
  co_await std::move(handling);
}

rt::Async<void> Coordinator::set_wallpaper_if_none_is_current() {
  if (!current_item_in_pool(*shared_)) co_await next_wallpaper(false);
}

rt::Async<void> Coordinator::on_next_wallpaper() {
  if (config_snapshot(*shared_).send_telemetry) count_one(shared_->state->lock()->telemetry.manual_next);
  co_await next_wallpaper(false);
  restart_rotation_timer();
}

rt::Async<void> Coordinator::on_show_wallpaper(const std::string& key) {
  std::vector<WallpaperItem> items = all_wallpaper_items(*shared_);
  auto chosen = std::find_if(items.begin(), items.end(), [&](const WallpaperItem& item) { return item_key(item) == key; });
  if (chosen != items.end()) {
    auto applying = apply_wallpaper_item(std::move(*chosen), shared_, false);
    co_await std::move(applying);
  }
  restart_rotation_timer();
}

rt::Async<void> Coordinator::on_config_changed(ConfigChange kind) {
  const Config config = config_snapshot(*shared_);
  switch (kind) {
    case ConfigChange::Sources:
      start_refresh(shared_, true);
      if (!current_item_in_pool(*shared_) && !rotation_pool(*shared_).empty()) {
        co_await next_wallpaper(false);
        restart_rotation_timer();
      }
      break;
    case ConfigChange::Timers:
      rotation_deadline_ = rt::now() + minutes(config.rotate_minutes);
      refresh_deadline_ = std::min(refresh_deadline_, rt::now() + refresh_delay_now());
      break;
    case ConfigChange::Display:
      break;
    case ConfigChange::Concurrency:
      shared_->account_client.limiter->set_limit(std::max<uint32_t>(config.concurrency, 1));
      break;
  }
  republish(*shared_, false);
}

void Coordinator::on_widget_expanded(bool expanded) {
  if (expanded && !widget_expanded_ && config_snapshot(*shared_).send_telemetry) {
    count_one(shared_->state->lock()->telemetry.widget_expands);
  }
  widget_expanded_ = expanded;
  if (held_ == expanded) return;
  const bool overdue = rt::now() >= rotation_deadline_;
  if (expanded) {
    if (overdue) rotation_pending_ = true;
  } else if (rotation_pending_ || overdue) {
    rotation_pending_ = true;
    rotation_deadline_ = rt::now() + kRotationAfterWidget;
  }
  held_ = expanded;
}

rt::Async<void> Coordinator::on_refresh_progress(uint64_t id, bool check) {
  if (!is_current_refresh(*shared_, id)) co_return;
  if (check) co_await set_wallpaper_if_none_is_current();
  if (!republish_deadline_) republish_deadline_ = rt::now() + kRepublishDelay;
}

rt::Async<void> Coordinator::on_refresh_finished(uint64_t id, const RefreshSummary& summary) {
  if (!is_current_refresh(*shared_, id)) co_return;
  finish_refresh(*shared_);
  failures_ = summary.feeds_ok > 0 ? 0 : failures_ + 1;
  selection_changed_ = reconcile_account_and_sources(*shared_);
  co_await set_wallpaper_if_none_is_current();
  refresh_deadline_ = rt::now() + refresh_delay_now();
  republish_deadline_.reset();
  republish(*shared_, selection_changed_);
  const Config config = config_snapshot(*shared_);
  if (config.send_telemetry && shared_->services.telemetry_flush) {
    TelemetryFlushRequest request{
        .state = shared_->state,
        .http = shared_->http_client,
        .config = config,
        .autostart = platform::autostart_enabled(),
        .launched_at_login = shared_->launched_at_login,
    };
    shared_->runtime.spawn(shared_->services.telemetry_flush(std::move(request))).detach();
  }
  if (selection_changed_) {
    refresh_tray(*shared_);
    start_refresh(shared_, false);
  }
}

rt::Async<void> Coordinator::on_account_changed() {
  if (shared_->account->is_signed_in()) {
    refresh_account_view(shared_);
  } else {
    auto state = shared_->state->lock();
    state->custom_subscriptions.clear();
    state->custom_catalog.reset();
    save_state(*shared_, *state);
  }
  selection_changed_ = reconcile_account_and_sources(*shared_);
  start_refresh(shared_, true);
  if (selection_changed_) co_await set_wallpaper_if_none_is_current();
  republish(*shared_, selection_changed_);
}

}  // namespace

rt::Async<void> app_coordinator_loop(std::shared_ptr<AppShared> shared, rt::Receiver<AppCommand> commands) {
  Coordinator coordinator(std::move(shared));
  co_await coordinator.start();
  co_await coordinator.run(commands);
}

}  // namespace kivora::app

#include "src/app/custom_actions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "src/service/account/custom_requests.h"
#include "src/app/app_shared.h"
#include "src/app/refresh.h"
#include "src/app/ui_snapshot.h"

namespace kivora::app {
namespace {

// What happens once the service answered. Success: the answer's list (and the account's points)
// go into the state, a forced refresh fetches the changed subscriptions. Failure: the page shows
// the outermost message alone and nothing else changes.
void complete(const std::shared_ptr<AppShared>& shared, base::Result<account::CustomSubscriptionsResponse> answer,
              bool clear_selection) {
  if (!answer.ok()) {
    {
      auto form = shared->custom_form.lock();
      form->busy = form->reloads > 0;
      form->message = answer.error().outermost();
    }
    publish_ui_snapshot(*shared);
    return;
  }
  {
    auto state = shared->state->lock();
    state->custom_subscriptions = std::move(answer->subscriptions);
    ++shared->custom_list_version;
    if (std::optional<Status> status = shared->account->membership_status()) state->account = std::move(status);
    save_state(*shared, *state);
  }
  {
    auto form = shared->custom_form.lock();
    if (clear_selection) form->selected.clear();
    form->busy = form->reloads > 0;
  }
  start_refresh(shared, true);
  publish_ui_snapshot(*shared);
}

rt::Async<void> create_task(std::string language, std::shared_ptr<AppShared> shared, int64_t designer_id,
                            std::vector<int64_t> source_ids, std::string aspect, std::string resolution) {
  auto request = account::create_custom_subscriptions(shared->account, designer_id, std::move(aspect),
                                                       std::move(resolution), std::move(source_ids), std::move(language));
  auto answer = co_await std::move(request);
  complete(shared, std::move(answer), true);
}

rt::Async<void> toggle_task(std::string language, std::shared_ptr<AppShared> shared, int64_t id, bool enabled) {
  auto request = account::toggle_custom_subscription(shared->account, id, enabled, std::move(language));
  auto answer = co_await std::move(request);
  complete(shared, std::move(answer), false);
}

rt::Async<void> delete_task(std::string language, std::shared_ptr<AppShared> shared, int64_t id) {
  auto request = account::delete_custom_subscription(shared->account, id, std::move(language));
  auto answer = co_await std::move(request);
  complete(shared, std::move(answer), false);
}

// Marks the form busy for a new request; false while one runs.
bool begin_request(AppShared& shared) {
  auto form = shared.custom_form.lock();
  if (form->busy) return false;
  form->busy = true;
  form->message.clear();
  return true;
}

}  // namespace

void request_create_custom_subscriptions(const std::shared_ptr<AppShared>& shared) {
  int64_t designer_id = 0;
  std::vector<int64_t> source_ids;
  std::string aspect;
  std::string resolution;
  {
    auto form = shared->custom_form.lock();
    if (form->busy || form->selected.empty() || !form->designer) return;
    form->busy = true;
    form->message.clear();
    source_ids = selected_source_ids(form->selected);
    std::sort(source_ids.begin(), source_ids.end());
    designer_id = *form->designer;
    aspect = form->aspect;
    resolution = form->resolution;
  }
  publish_ui_snapshot(*shared);
  std::string language = request_language(config_snapshot(*shared));
  shared->runtime
      .spawn(create_task(std::move(language), shared, designer_id, std::move(source_ids), std::move(aspect),
                         std::move(resolution)))
      .detach();
}

void request_toggle_custom_subscription(const std::shared_ptr<AppShared>& shared, int64_t id, bool enabled) {
  if (!begin_request(*shared)) return;
  publish_ui_snapshot(*shared);
  shared->runtime.spawn(toggle_task(request_language(config_snapshot(*shared)), shared, id, enabled)).detach();
}

void request_delete_custom_subscription(const std::shared_ptr<AppShared>& shared, int64_t id) {
  if (!begin_request(*shared)) return;
  publish_ui_snapshot(*shared);
  shared->runtime.spawn(delete_task(request_language(config_snapshot(*shared)), shared, id)).detach();
}

}  // namespace kivora::app

#include "src/app/refresh.h"

#include "src/app/app_shared.h"
#include "src/app/publish_current_wallpaper.h"
#include "src/app/tray_model.h"
#include "src/app/ui_snapshot.h"

namespace kivora::app {

void start_refresh(const std::shared_ptr<AppShared>& shared, bool force) {
  {
    auto slot = shared->refresh.lock();
    if (slot->task) {
      if (!force) return;
      slot->task->abort();
    }
    const uint64_t id = shared->refresh_generation->fetch_add(1) + 1;
    CommandSender progress_commands = shared->commands;
    RefreshRequest request{
        .config = config_snapshot(*shared),
        .net = shared->account_client,
        .state = shared->state,
        .generation = shared->refresh_generation,
        .progress = [commands = std::move(progress_commands), id](bool check) {
          commands.send(AppCommand{command::RefreshProgress{id, check}});
        },
        .id = id,
    };
    slot->task = shared->runtime.spawn(refresh_task(shared->services.refresh, std::move(request), shared->commands));
    slot->id = id;
  }
  publish_ui_snapshot(*shared);
  publish_current_wallpaper(*shared, false);
  refresh_tray(*shared);
}

bool is_current_refresh(AppShared& shared, uint64_t id) {
  auto slot = shared.refresh.lock();
  return slot->task && slot->id == id;
}

void finish_refresh(AppShared& shared) { shared.refresh.lock()->task.reset(); }

rt::Async<void> refresh_task(FeedRefresh refresh, RefreshRequest request, CommandSender commands) {
  const uint64_t id = request.id;
  auto running = refresh(std::move(request));
  RefreshSummary summary = co_await std::move(running);
  commands.send(AppCommand{command::RefreshFinished{id, summary}});
}

}  // namespace kivora::app

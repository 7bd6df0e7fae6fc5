#pragma once

// The feed refreshes the coordinator starts: at most one runs at a time, recorded in the
// shared context's refresh slot with its id, and it reports its end on the command channel.

#include <cstdint>
#include <memory>

#include "src/app/app_command.h"
#include "src/app/app_services.h"
#include "src/runtime/async.h"

namespace kivora::app {

struct AppShared;

// Starts a refresh with the next id and republishes. Without force nothing happens while one
// runs; with force the running one is aborted (it never reports) and replaced.
void start_refresh(const std::shared_ptr<AppShared>& shared, bool force);

// A refresh is recorded and has this id.
bool is_current_refresh(AppShared& shared, uint64_t id);

// Forgets the recorded refresh once it reported its end.
void finish_refresh(AppShared& shared);

// The body of a refresh task: runs the refresh and sends RefreshFinished with its summary.
rt::Async<void> refresh_task(FeedRefresh refresh, RefreshRequest request, CommandSender commands);

}  // namespace kivora::app

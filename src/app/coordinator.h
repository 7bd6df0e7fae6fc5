#pragma once

// The coordinator: one long-running task on the run time that keeps the wallpaper changing and
// the feeds fresh. It waits for the first of the rotation or refresh deadline, a short
// republish deadline after refresh progress, and the next command, and handles one command at
// a time in arrival order. Work that waits on the network runs in tasks it starts, which
// report back by command. It never touches the user interface: all of that goes over the UI
// bridge.

#include <memory>

#include "src/app/app_command.h"
#include "src/runtime/async.h"
#include "src/runtime/channel.h"

namespace kivora::app {

struct AppShared;

// The task's body; returns when the command channel closes.
rt::Async<void> app_coordinator_loop(std::shared_ptr<AppShared> shared, rt::Receiver<AppCommand> commands);

}  // namespace kivora::app

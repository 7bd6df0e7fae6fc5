#pragma once

// The UI thread's end of the bridge: a foreground task that runs every message posted to the
// UI, each inside its own App update, and ends when the bridge has no sender left.

#include <memory>

#include "framework/app/async_context.h"
#include "framework/scheduler/task.h"
#include "src/main/desktop_ui.h"
#include "src/app/ui_bridge/bridge.h"

namespace kivora {

brix::Task<void> spawn_bridge_receiver(const brix::AsyncApp& app, std::unique_ptr<ui_bridge::BridgeReceiver> receiver,
                                       UpdateHandles updates);

}  // namespace kivora

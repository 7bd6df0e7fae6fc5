#pragma once

// The road of every settings change: the configuration is changed under its lock and
// config.json saved while the lock is still held; once it is released the coordinator hears
// what changed. The shared context's locks are taken one at a time, never together, and
// commands go out only after the lock is released.

#include <utility>

#include "src/app/app_shared.h"
#include "src/app/ui_snapshot.h"

namespace kivora::ui::state {

// Runs `change(Config&)`, saves, then sends ConfigChanged of that kind.
template <class F>
void change_config(app::AppShared& shared, app::ConfigChange kind, F&& change) {
  {
    auto config = shared.config.lock();
    std::forward<F>(change)(*config);
    app::save_config(shared, *config);
  }
  shared.commands.send({app::command::ConfigChanged{kind}});
}

// Runs `change(Config&) -> bool`. A change is saved and announced as a change of the sources;
// without one nothing is saved and the view data is published again, so that a control
// showing a value the configuration did not take returns to the stored one.
template <class F>
bool change_sources(app::AppShared& shared, F&& change) {
  bool changed = false;
  {
    auto config = shared.config.lock();
    changed = std::forward<F>(change)(*config);
    if (changed) app::save_config(shared, *config);
  }
  if (changed) {
    shared.commands.send({app::command::ConfigChanged{app::ConfigChange::Sources}});
  } else {
    app::publish_ui_snapshot(shared);
  }
  return changed;
}

}  // namespace kivora::ui::state

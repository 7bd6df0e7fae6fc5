#include "src/desktop/idle/idle_trim.h"

#include <chrono>

#include "base/log.h"
#include "host/shell/working_set.h"
#include "src/desktop/idle/activity.h"
#include "src/desktop/idle/idle_trimmer.h"
#include "src/desktop/idle/left_button.h"

namespace kivora::idle {

void trim_working_set() { host::shell::release_working_set(); }

brix::Async<void> idle_trim(brix::AsyncApp app, BusyQuery settings_open, CacheRelease release_caches) {
  IdleTrimmer trimmer;
  brix::BackgroundExecutor timers = app.background_executor();
  for (;;) {
    co_await timers.timer(brix::Duration(10, 0));
    const bool busy = app.update([&](brix::App& a) { return settings_open(a); }) || left_button_down();
    uint64_t last_activity = last_activity_ms();
    const bool trim = trimmer.check(activity_clock_ms(), busy, last_activity);
    if (busy) touch();
    if (!trim) continue;
    release_caches();
    trim_working_set();
    LOG_DEBUG("kivora::idle", "working set trimmed");
  }
}

brix::Task<void> start_idle_trimmer(const brix::AsyncApp& app, BusyQuery settings_open, CacheRelease release_caches) {
  touch();
  return app.foreground_executor().spawn(idle_trim(app, std::move(settings_open), std::move(release_caches)));
}

}  // namespace kivora::idle

#pragma once

// The usage upload. The coordinator starts one flush after every finished refresh while
// send_telemetry is on; the flush decides itself whether a report is due, sends it, and on
// acceptance lowers the counters by what it carried and saves the state.

#include <atomic>
#include <memory>

#include "base/locked.h"
#include "src/core/config/config.h"
#include "src/service/net/http_client.h"
#include "src/runtime/async.h"
#include "src/core/store/save_lock.h"
#include "src/core/store/state.h"

namespace kivora::telemetry {

// What the flush shares with the rest of the program.
struct TelemetryShared {
  // The live state behind its lock.
  std::shared_ptr<base::Locked<State>> state;
  // The shared HTTP client and the flag that keeps a second flush from running beside one.
  std::shared_ptr<net::HttpClient> client;
  std::shared_ptr<std::atomic<bool>> busy;
  // Where accepted reports save the state (the shared context's save lock of state.json).
  std::shared_ptr<store::SaveLock> save_lock;
};

// `config` is a copy taken when the flush starts, `autostart` the autostart query's answer
// then, `launched_at_login` whether this run started with "--autostart". Failures are logged
// at Debug level ("telemetry skipped: ...") and change nothing.
rt::Async<void> telemetry_flush(TelemetryShared shared, Config config, bool autostart, bool launched_at_login);

}  // namespace kivora::telemetry

#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "base/pass_key.h"
#include "base/result.h"
#include "src/runtime/clock.h"
#include "src/runtime/task.h"

namespace kivora::rt {

struct RuntimeOptions {
  // The time of sleeps and deadlines; the system's monotonic clock when none is given.
  std::shared_ptr<Clock> clock;
  // The most threads of blocking work at once; each ends after waiting this long for work.
  std::size_t blocking_threads = 4;
  std::chrono::milliseconds blocking_keep_alive = std::chrono::seconds(10);
};

// The program's asynchronous run time: two worker threads for tasks, I/O and timers, and a
// pool of threads for blocking work that exist while there is some.
class Runtime {
 public:
  static base::Result<std::unique_ptr<Runtime>> create(RuntimeOptions options = {});
  Runtime(base::PassKey<Runtime>, std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
  // Shuts down with the standard grace unless that was done already.
  ~Runtime();

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Handle handle() const { return Handle(core_); }
  Clock& clock() const;

  // Cancels every task at its current await and gives the blocking work that is queued or
  // running until the grace has passed to end; what still runs then is abandoned. True when
  // all of it ended. Must not be called from the run time's own threads.
  bool shutdown(std::chrono::milliseconds grace = std::chrono::seconds(2));

 private:
  std::shared_ptr<detail::Core> core_;
};

}  // namespace kivora::rt

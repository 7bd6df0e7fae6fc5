#include "src/runtime/blocking.h"

#include <exception>
#include <string>

#include "base/panic.h"
#include "src/runtime/cancelled.h"
#include "src/runtime/core.h"
#include "src/runtime/waker.h"

namespace kivora::rt::detail {

Async<base::Result<void>> run_blocking(base::UniqueFunction<void()> job) {
  struct Outcome {
    std::mutex mutex;
    std::optional<std::string> panic;
  };
  auto outcome = std::make_shared<Outcome>();
  auto waker = std::make_shared<Waker>();
  // An aborted waiter abandons the job's value; the job runs on regardless.
  waker->on_cancel([parked = waker.get()] { parked->abort(); });

  const bool queued = Core::current()->submit_blocking(
      [job = std::move(job), outcome, waker]() mutable {
        try {
          job();
        } catch (const std::exception& e) {
          base::report_panic(e.what());
          std::lock_guard lock(outcome->mutex);
          outcome->panic = e.what();
        } catch (...) {
          base::report_panic("unknown exception");
          std::lock_guard lock(outcome->mutex);
          outcome->panic = "unknown exception";
        }
        waker->wake();
      });
  if (!queued) co_return base::Error::with_kind(Cancelled{}, "blocking task was cancelled");

  co_await park(waker);
  std::lock_guard lock(outcome->mutex);
  if (outcome->panic) co_return base::Error("blocking task panicked: " + *outcome->panic);
  co_return base::Result<void>();
}

}  // namespace kivora::rt::detail

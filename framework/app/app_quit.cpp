#include "base/log.h"
#include "framework/app/app.h"
#include "framework/scheduler/join_all.h"
#include "framework/window/window.h"

namespace brix {

void App::shutdown() {
  std::vector<BoxFuture<Unit>> futures;
  SubscriberDrain<QuitHandler> handlers = quit_handlers_.take_all();
  while (std::optional<QuitHandler> handler = handlers.next()) futures.push_back((*handler)(*this));

  // Windows go without their closed observers, and without asking the platform to quit.
  for (WindowId id : windows_.ids()) {
    std::unique_ptr<Window> dropped = windows_.free(id);
  }
  window_records_.clear();

  // Flushed as at the end of an outermost update, so that updates opened by the effects
  // nest inside this flush instead of starting flushes of their own.
  ++pending_updates_;
  finish_update();

  quitting_ = true;
  bool timed_out;
  {
    BlockResult<std::vector<Unit>> waited =
        foreground_executor_.block_with_timeout(kQuitTimeout, join_all(std::move(futures)));
    timed_out = waited.index() == 1;
    // The work that did not finish is dropped here.
  }
  if (timed_out) LOG_ERROR("brix::app", "timed out waiting on app_will_quit");
  quitting_ = false;
}

}  // namespace brix

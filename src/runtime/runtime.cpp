#include "src/runtime/runtime.h"

#include "base/panic.h"
#include "src/runtime/core.h"

namespace kivora::rt {

base::Result<std::unique_ptr<Runtime>> Runtime::create(RuntimeOptions options) {
  if (!options.clock) options.clock = monotonic_clock();
  auto core =
      std::make_shared<detail::Core>(std::move(options.clock), options.blocking_threads, options.blocking_keep_alive);
  TRY(core->start());
  return std::make_unique<Runtime>(base::PassKey<Runtime>(), std::move(core));
}

Runtime::~Runtime() { shutdown(); }

Clock& Runtime::clock() const { return core_->clock(); }

bool Runtime::shutdown(std::chrono::milliseconds grace) {
  if (detail::Core::current_or_null() == core_) base::fatal("run time shut down from its own thread");
  return core_->shutdown(grace);
}

}  // namespace kivora::rt

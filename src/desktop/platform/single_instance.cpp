#include "src/desktop/platform/single_instance.h"

#include "base/log_failure.h"

namespace kivora::platform {

std::optional<InstanceGuard> single_instance() {
  InstanceGuard guard;
  auto folder = host::shell::runtime_folder("kivora");
  if (!folder) {
    base::log_error("kivora::platform", "single instance", folder.error());
    return guard;
  }
  auto lock = host::shell::InstanceLock::acquire(*folder);
  if (!lock) {
    base::log_error("kivora::platform", "single instance", lock.error());
    return guard;
  }
  if (!lock->has_value()) {
    // Another instance runs: ask it to open its settings. If it has no event yet, the
    // signal is lost, as a second start in that short span expects.
    (void)host::shell::signal_activation(*folder);
    return std::nullopt;
  }
  guard.lock = std::move(*lock);
  auto activation = host::shell::ActivationEvent::create(*folder);
  if (!activation) {
    base::log_error("kivora::platform", "single instance", activation.error());
    return guard;
  }
  guard.activation = std::make_shared<host::shell::ActivationEvent>(std::move(*activation));
  return guard;
}

void activation_wait_loop(std::shared_ptr<host::shell::ActivationEvent> activation,
                          const std::function<void()>& on_activate) {
  if (!activation) return;
  for (;;) {
    activation->wait();
    on_activate();
  }
}

}  // namespace kivora::platform

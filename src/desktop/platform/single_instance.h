#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "host/shell/single_instance.h"

namespace kivora::platform {

// What the first instance holds for the life of the process. Either part is absent when it
// could not be set up; the program then runs on without it.
struct InstanceGuard {
  std::optional<host::shell::InstanceLock> lock;
  std::shared_ptr<host::shell::ActivationEvent> activation;
};

// Claims the program's single instance for this user's session. Returns nothing only when
// another instance holds it; that instance has then been signalled to open its settings.
// A failure to set up the lock or the activation event is logged as an error with its cause
// (target kivora::platform) and the guard comes back without that part.
std::optional<InstanceGuard> single_instance();

// Waits for activation signals and calls `on_activate` once per wake, on the calling thread,
// for the rest of the process. Returns at once when there is no activation event.
void activation_wait_loop(std::shared_ptr<host::shell::ActivationEvent> activation,
                          const std::function<void()>& on_activate);

}  // namespace kivora::platform

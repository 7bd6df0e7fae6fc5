#include "host/win/drop_target.h"

#include <mutex>

#include "host/win/backend.h"
#include "host/win/window_registry.h"

namespace host::win {
base::Result<void> register_drag_drop(WindowHandle window, std::shared_ptr<DropTarget> target) {
  if (!target) return base::Error("no drop target");
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  if (record->message_only) return base::Error("a message-only window takes no drops");
  {
    std::lock_guard lock(record->mutex);
    if (record->drop_target) return base::Error("the window already has a drop target");
    record->drop_target = std::move(target);
  }
  detail::backend()->set_drop_aware(*record, true);
  return {};
}

base::Result<void> revoke_drag_drop(WindowHandle window) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  std::shared_ptr<DropTarget> released;
  {
    std::lock_guard lock(record->mutex);
    if (!record->drop_target) return base::Error("the window has no drop target");
    released = std::exchange(record->drop_target, nullptr);
  }
  detail::backend()->set_drop_aware(*record, false);
  return {};
}

std::shared_ptr<DropTarget> drop_target(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return nullptr;
  std::lock_guard lock(record->mutex);
  return record->drop_target;
}

}  // namespace host::win

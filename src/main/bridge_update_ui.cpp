#include "src/main/bridge_update_ui.h"

#include "src/app/ui_bridge/ui_posts.h"

namespace kivora {

void BridgeUpdateUi::attach(std::weak_ptr<app::AppShared> shared) {
  std::lock_guard lock(mutex_);
  shared_ = std::move(shared);
}

void BridgeUpdateUi::post_update_status(const update::UpdateStatus& status) { ui_bridge::post_update_status(status); }

void BridgeUpdateUi::post_update_ready() {
  std::shared_ptr<app::AppShared> shared;
  {
    std::lock_guard lock(mutex_);
    shared = shared_.lock();
  }
  if (shared) ui_bridge::post_update_ready(std::move(shared));
}

bool BridgeUpdateUi::post_quit() { return ui_bridge::post_quit(); }

}  // namespace kivora

#pragma once

// The update loop's road to the user interface: over the UI bridge.

#include <memory>
#include <mutex>

#include "src/app/app_shared.h"
#include "src/service/update/update_shared.h"

namespace kivora {

class BridgeUpdateUi final : public update::UpdateUi {
 public:
  // The shared context is built after the updater; a ready update found before it is set
  // waits for the next check.
  void attach(std::weak_ptr<app::AppShared> shared);

  // To the UI store, for the About page.
  void post_update_status(const update::UpdateStatus& status) override;
  void post_update_ready() override;
  bool post_quit() override;

 private:
  std::mutex mutex_;
  std::weak_ptr<app::AppShared> shared_;
};

}  // namespace kivora

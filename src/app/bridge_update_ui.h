#pragma once

#include <memory>

#include "src/update/update_shared.h"

namespace kivora::app {

struct AppShared;

// The update loop's road to the UI thread: the UI bridge.
class BridgeUpdateUi final : public update::UpdateUi {
 public:
  explicit BridgeUpdateUi(std::shared_ptr<AppShared> shared) : shared_(std::move(shared)) {}

  void post_update_status(const update::UpdateStatus& status) override;
  void post_update_ready() override;
  bool post_quit() override;

 private:
  std::shared_ptr<AppShared> shared_;
};

}  // namespace kivora::app

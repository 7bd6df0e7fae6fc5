#pragma once

#include <deque>
#include <memory>

#include "base/unique_function.h"
#include "framework/app/app_cell.h"
#include "framework/scheduler/executor.h"

namespace brix {

// Suspend and resume notifications. The platform may raise them while the App is busy;
// then they wait, in order, for a foreground task that runs them once the App is free.
class SystemPower : public std::enable_shared_from_this<SystemPower> {
 public:
  using Replay = base::UniqueFunction<void(App&)>;

  explicit SystemPower(ForegroundExecutor foreground) : foreground_(std::move(foreground)) {}

  // Runs `replay` (which notifies the suspend or resume observers) now, after whatever
  // still waits, or later when the App is borrowed.
  void observe(const std::weak_ptr<AppCell>& app, Replay replay);

 private:
  void run_queued(App& app);
  void schedule_drain(std::weak_ptr<AppCell> app);

  ForegroundExecutor foreground_;
  std::deque<Replay> queue_;
  bool drain_scheduled_ = false;
};

}  // namespace brix

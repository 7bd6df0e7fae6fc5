#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/app/async_context.h"
#include "framework/platform/platform_window.h"
#include "framework/platform/window_id.h"
#include "framework/scheduler/time.h"
#include "framework/window/frame_cycle.h"

namespace brix {

class WindowInvalidator;

// The frame rate limits a window opened with.
struct FrameIntervals {
  std::optional<Duration> inactive;
  std::optional<Duration> power_saving;
  std::optional<Duration> pressure;
};

// A window's answer to the platform's frame requests: it waits while the App is busy or a
// draw runs, holds back frames that come sooner than the window's frame interval allows,
// runs the next-frame callbacks, then draws and presents, only presents, or does nothing,
// and asks for another frame while work remains.
class FrameRequestCallback {
 public:
  using Clock = std::function<Instant()>;

  FrameRequestCallback(AnyWindowHandle window, AsyncWindowContext context, FrameIntervals intervals,
                       std::shared_ptr<FrameCycleState> cycle, std::shared_ptr<WindowInvalidator> invalidator,
                       Clock now);

  void operator()(const FrameRequest& request);

 private:
  struct PowerReading {
    int8_t pressure_level = 0;
    uint8_t power_state = 0;
  };

  std::optional<Duration> frame_interval(const FrameRequest& request, const std::optional<PowerReading>& power,
                                         bool burst, bool idle) const;
  // Moves the cadence on; answers false when the request comes too early.
  bool on_cadence(std::optional<Duration> interval);
  template <class F>
  bool run_step(std::string_view context, F&& operation);
  bool work_remains() const;

  FrameIntervals intervals_;
  std::optional<Instant> last_frame_at_;
  AnyWindowHandle window_;
  AsyncWindowContext context_;
  std::shared_ptr<FrameCycleState> cycle_;
  std::shared_ptr<WindowInvalidator> invalidator_;
  Clock now_;
  bool pending_force_draw_ = false;
};

// Draws and presents one frame of the window; with the measurement switch on, writes the
// time it took to standard error as "<name>: <duration>".
base::Result<void> present_frame(std::string_view name, const AsyncWindowContext& context, bool force,
                                 const FrameRequestCallback::Clock& now);

}  // namespace brix

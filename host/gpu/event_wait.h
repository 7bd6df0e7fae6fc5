#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "base/pass_key.h"
#include "base/result.h"
#include "base/unique_function.h"

// Events and the waits that call back when one is set, as the frame thread uses them to hear
// of a removed device at once. Safe from any thread.
namespace host::gpu {

class Device;

class Event {
 public:
  // An auto-reset event gives each set to one wait; a manual-reset one stays set until reset.
  explicit Event(bool manual_reset = false) : manual_reset_(manual_reset) {}

  void set();
  void reset();
  // Whether the event was set within the timeout (an auto-reset event is then reset).
  bool wait_for(std::chrono::nanoseconds timeout);

 private:
  friend class EventWait;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
  const bool manual_reset_;
};

// Calls back on a thread of its own each time the event is set, or only the first time.
class EventWait {
  struct Shared;

 public:
  static base::Result<std::unique_ptr<EventWait>> start(std::shared_ptr<Event> event,
                                                        base::UniqueFunction<void()> callback, bool once);
  EventWait(base::PassKey<EventWait>, std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  // Ends the wait. A callback in progress on another thread is waited for, so nothing the
  // callback uses may go away before this returns; called from the callback itself, it
  // returns at once and the callback is not called again.
  ~EventWait();
  EventWait(const EventWait&) = delete;
  EventWait& operator=(const EventWait&) = delete;

 private:
  // What the waiting thread shares with the wait: it outlives a wait dropped by its callback.
  struct Shared {
    std::shared_ptr<Event> event;
    base::UniqueFunction<void()> callback;
    bool once = false;
    bool stopping = false;  // guarded by the event's mutex
  };
  static void run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// Sets `event` when the device is removed; the cookie unregisters it with the device.
uint64_t register_device_removed_event(Device& device, std::shared_ptr<Event> event);

}  // namespace host::gpu

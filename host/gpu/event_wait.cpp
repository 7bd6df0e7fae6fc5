#include "host/gpu/event_wait.h"

#include <system_error>

#include "base/thread_name.h"
#include "host/gpu/device.h"

namespace host::gpu {

void Event::set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  changed_.notify_all();
}

void Event::reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::wait_for(std::chrono::nanoseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return set_; })) return false;
  if (!manual_reset_) set_ = false;
  return true;
}

base::Result<std::unique_ptr<EventWait>> EventWait::start(std::shared_ptr<Event> event,
                                                          base::UniqueFunction<void()> callback, bool once) {
  auto shared = std::make_shared<Shared>();
  shared->event = std::move(event);
  shared->callback = std::move(callback);
  shared->once = once;
  auto wait = std::make_unique<EventWait>(base::PassKey<EventWait>(), shared);
  try {
    wait->thread_ = std::thread([shared] { run(shared); });
  } catch (const std::system_error& error) {
    return base::Error(std::string("start an event wait: ") + error.what());
  }
  return wait;
}

void EventWait::run(const std::shared_ptr<Shared>& shared) {
  base::name_current_thread("gpu-event-wait");
  Event& event = *shared->event;
  for (;;) {
    {
      std::unique_lock lock(event.mutex_);
      event.changed_.wait(lock, [&] { return shared->stopping || event.set_; });
      if (shared->stopping) return;
      if (!event.manual_reset_) event.set_ = false;
    }
    shared->callback();
    if (shared->once) return;
  }
}

EventWait::~EventWait() {
  {
    std::lock_guard lock(shared_->event->mutex_);
    shared_->stopping = true;
  }
  shared_->event->changed_.notify_all();
  if (thread_.get_id() == std::this_thread::get_id()) {
    // Dropped by its own callback: the thread ends once the callback returns.
    thread_.detach();
  } else if (thread_.joinable()) {
    thread_.join();
  }
}

uint64_t register_device_removed_event(Device& device, std::shared_ptr<Event> event) {
  return device.register_device_removed([event = std::move(event)] { event->set(); });
}

}  // namespace host::gpu

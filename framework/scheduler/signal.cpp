/*
 * Both ends share one mutex-guarded record with a flag that stays set and at most one waker, so a
 * signal sent before the first poll still completes it.
 */
#include "framework/scheduler/signal.h"

#include <mutex>
#include <optional>

namespace brix {

namespace detail {
struct SignalState {
  std::mutex mutex;
  bool fired = false;
  std::optional<Waker> waker;
};
}  // namespace detail

void SignalSender::signal() {
  if (!state_) return;
  std::shared_ptr<detail::SignalState> state = std::move(state_);
  std::optional<Waker> waker;
  {
    std::lock_guard guard(state->mutex);
    state->fired = true;
    waker = std::exchange(state->waker, std::nullopt);
  }
  // Woken after unlocking, since a wake may lead straight back to poll, which locks the same
  // mutex.
  if (waker) std::move(*waker).wake();
}

Poll<Unit> SignalReceiver::poll(const Waker& waker) {
  // Declared before the guard, so the old waker is destroyed after the unlock.
  std::optional<Waker> replaced;
  std::lock_guard guard(state_->mutex);
  if (state_->fired) return Unit{};
  if (!state_->waker || !state_->waker->will_wake(waker)) replaced = std::exchange(state_->waker, waker);
  return std::nullopt;
}

std::pair<SignalSender, SignalReceiver> completion_signal() {
  auto state = std::make_shared<detail::SignalState>();
  return {SignalSender(state), SignalReceiver(state)};
}

}  // namespace brix

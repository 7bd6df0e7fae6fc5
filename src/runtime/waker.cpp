#include "src/runtime/waker.h"

#include <algorithm>
#include <system_error>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "src/runtime/core.h"

namespace kivora::rt {

namespace {

[[noreturn]] void throw_cancelled() {
  throw std::system_error(asio::error::make_error_code(asio::error::operation_aborted));
}

}  // namespace

bool Waker::wake() { return finish(false); }

bool Waker::abort() { return finish(true); }

bool Waker::finish(bool aborted) {
  std::lock_guard lock(mutex_);
  if (stage_ == Stage::Done) return false;
  const bool parked = stage_ == Stage::Parked;
  stage_ = Stage::Done;
  aborted_ = aborted;
  if (parked) {
    // Posted under the lock, so that the shut-down, which discards parked tasks under the same
    // lock, never races a resumption half made.
    auto resume = std::move(resume_);
    resume(aborted);
    if (auto core = core_.lock()) core->unparked(this);
  }
  return true;
}

void Waker::on_cancel(base::UniqueFunction<void()> hook) { cancel_hook_ = std::move(hook); }

void Waker::discard() {
  base::UniqueFunction<void(bool)> dropped;
  std::lock_guard lock(mutex_);
  if (stage_ != Stage::Parked) return;
  stage_ = Stage::Done;
  aborted_ = true;
  dropped = std::move(resume_);
  // The task's frames go with `dropped`, after the lock is released.
}

void Waker::arm(base::UniqueFunction<void(bool aborted)> resume) {
  std::unique_lock lock(mutex_);
  if (stage_ == Stage::Done) {
    const bool aborted = aborted_;
    lock.unlock();
    resume(aborted);
    return;
  }
  stage_ = Stage::Parked;
  resume_ = std::move(resume);
  auto core = detail::Core::current();
  core_ = core;
  core->parked(shared_from_this());
}

void Waker::cancel_requested() {
  {
    std::lock_guard lock(mutex_);
    if (stage_ != Stage::Parked) return;
  }
  if (cancel_hook_) {
    cancel_hook_();
  } else {
    abort();
  }
}

Async<void> park(std::shared_ptr<Waker> waker) {
  auto initiate = [waker](auto handler) {
        auto slot = asio::get_associated_cancellation_slot(handler);
        auto executor = asio::get_associated_executor(handler);
        if (slot.is_connected()) {
          slot.assign([weak = std::weak_ptr<Waker>(waker)](asio::cancellation_type) {
            if (auto parked = weak.lock()) parked->cancel_requested();
          });
        }
        waker->arm([handler = std::move(handler), executor, slot](bool aborted) mutable {
          asio::post(executor, [handler = std::move(handler), slot, aborted]() mutable {
            if (slot.is_connected()) slot.clear();
            std::move(handler)(aborted);
          });
        });
      };
  const bool aborted = co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(bool)>(
      initiate, asio::use_awaitable);
  if (aborted) throw_cancelled();
}

bool is_cancellation(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    return e.code() == asio::error::operation_aborted;
  } catch (...) {
    return false;
  }
}

Async<void> WaiterQueue::wait(std::unique_lock<std::mutex> lock) {
  // An abort that came before this wait must not leave a waiter behind that nobody resumes.
  asio::cancellation_state cancellation = co_await asio::this_coro::cancellation_state;
  if (cancellation.cancelled() != asio::cancellation_type::none) throw_cancelled();

  auto waker = std::make_shared<Waker>();
  std::mutex* mutex = lock.mutex();
  waker->on_cancel([this, mutex, parked = waker.get()] {
    std::unique_lock guard(*mutex);
    if (!remove(parked)) return;
    guard.unlock();
    parked->abort();
  });
  waiters_.push_back(waker);
  lock.unlock();
  co_await park(std::move(waker));
}

bool WaiterQueue::wake_one() {
  while (!waiters_.empty()) {
    std::shared_ptr<Waker> front = std::move(waiters_.front());
    waiters_.pop_front();
    if (front->wake()) return true;
  }
  return false;
}

void WaiterQueue::wake_all() {
  while (wake_one()) {
  }
}

bool WaiterQueue::remove(const Waker* waker) {
  auto it = std::find_if(waiters_.begin(), waiters_.end(),
                         [waker](const auto& queued) { return queued.get() == waker; });
  if (it == waiters_.end()) return false;
  waiters_.erase(it);
  return true;
}

}  // namespace kivora::rt

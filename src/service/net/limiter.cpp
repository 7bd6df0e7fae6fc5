#include "src/service/net/limiter.h"

#include <algorithm>
#include <optional>

#include "base/panic.h"

namespace kivora::net {

namespace {

// Orders the heap so that its top is the best waiter: smallest priority, then smallest seq.
template <class Waiter>
bool worse(const Waiter& a, const Waiter& b) {
  if (a.priority != b.priority) return a.priority > b.priority;
  return a.seq > b.seq;
}

}  // namespace

Permit::~Permit() {
  if (limiter_) limiter_->release();
}

Limiter::Limiter(base::PassKey<Limiter>, uint32_t limit) : limit_(std::max<uint32_t>(limit, 1)) {}

std::shared_ptr<Limiter> Limiter::create(uint32_t limit) {
  return std::make_shared<Limiter>(base::PassKey<Limiter>(), limit);
}

rt::Async<Permit> Limiter::acquire(FetchPriority priority) {
  std::shared_ptr<Limiter> self = shared_from_this();
  std::optional<rt::OneShotReceiver<Permit>> receiver;
  {
    std::lock_guard lock(mutex_);
    if (active_ < limit_ && waiters_.empty()) {
      ++active_;
      co_return Permit(self);
    }
    auto [sender, waiting] = rt::oneshot<Permit>();
    waiters_.push_back(Waiter{priority, ++next_seq_, std::move(sender)});
    std::push_heap(waiters_.begin(), waiters_.end(), worse<Waiter>);
    receiver.emplace(std::move(waiting));
  }
  std::optional<Permit> permit = co_await receiver->recv();
  // The limiter serves every waiter it queues, so a sender gone empty is a broken contract.
  if (!permit) base::fatal("limiter dropped");
  co_return std::move(*permit);
}

void Limiter::release() {
  std::lock_guard lock(mutex_);
  --active_;
  grant();
}

void Limiter::set_limit(uint32_t limit) {
  std::lock_guard lock(mutex_);
  limit_ = std::max<uint32_t>(limit, 1);
  grant();
}

void Limiter::grant() {
  while (active_ < limit_ && !waiters_.empty()) {
    std::pop_heap(waiters_.begin(), waiters_.end(), worse<Waiter>);
    Waiter waiter = std::move(waiters_.back());
    waiters_.pop_back();
    ++active_;
    std::optional<Permit> undelivered = std::move(waiter.sender).send(Permit(shared_from_this()));
    if (undelivered) {
      // Its acquirer was aborted. The slot was never used: the permit goes without a release,
      // which would count it twice.
      undelivered->limiter_.reset();
      --active_;
    }
  }
}

uint32_t Limiter::active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

std::size_t Limiter::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

}  // namespace kivora::net

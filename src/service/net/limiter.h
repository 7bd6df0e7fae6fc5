#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/pass_key.h"
#include "src/runtime/async.h"
#include "src/runtime/oneshot.h"

namespace kivora::net {

// Where a waiting acquirer stands: smaller is better, field by field in this order.
struct FetchPriority {
  uint8_t tier = 0;
  int64_t order = 0;
  uint8_t tiebreak = 0;

  friend auto operator<=>(const FetchPriority&, const FetchPriority&) = default;
};

class Limiter;

// One slot of the limiter; dropping it gives the slot back, exactly once.
class Permit {
 public:
  Permit(Permit&& other) noexcept : limiter_(std::move(other.limiter_)) {}
  Permit& operator=(Permit&&) = delete;
  ~Permit();

 private:
  friend class Limiter;
  explicit Permit(std::shared_ptr<Limiter> limiter) : limiter_(std::move(limiter)) {}

  std::shared_ptr<Limiter> limiter_;
};

// Keeps the number of downloads in flight at a limit: a counting semaphore whose freed slots
// go to the waiter with the best priority, the earliest first among equals. A newcomer queues
// whenever anyone waits, so it never overtakes an earlier waiter of equal priority.
class Limiter : public std::enable_shared_from_this<Limiter> {
 public:
  // A limit of 0 counts as 1.
  static std::shared_ptr<Limiter> create(uint32_t limit);
  Limiter(base::PassKey<Limiter>, uint32_t limit);

  // Completes when a slot is granted. An acquirer aborted while waiting keeps its place until
  // its turn comes; the slot then goes to the next waiter.
  rt::Async<Permit> acquire(FetchPriority priority);

  // Takes effect at once: a larger limit grants waiters, a smaller one takes back no permit.
  void set_limit(uint32_t limit);

  uint32_t active() const;
  std::size_t waiting() const;

 private:
  friend class Permit;

  struct Waiter {
    FetchPriority priority;
    uint64_t seq = 0;
    rt::OneShotSender<Permit> sender;
  };

  void release();
  // With the lock held: grants waiters while slots are free.
  void grant();

  mutable std::mutex mutex_;
  std::vector<Waiter> waiters_;  // a heap, best first
  uint32_t limit_;
  uint32_t active_ = 0;
  uint64_t next_seq_ = 0;
};

}  // namespace kivora::net

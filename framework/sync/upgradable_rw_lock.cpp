#include "framework/sync/upgradable_rw_lock.h"

namespace brix {

void UpgradableRwLock::wait_while(uint32_t seen) {
  waiters_.fetch_add(1, std::memory_order_seq_cst);
  state_.wait(seen, std::memory_order_seq_cst);
  waiters_.fetch_sub(1, std::memory_order_relaxed);
}

void UpgradableRwLock::wake_waiters() {
  if (waiters_.load(std::memory_order_seq_cst) != 0) state_.notify_all();
}

void UpgradableRwLock::wait_for_readers_to_leave() {
  for (uint32_t seen = state_.load(std::memory_order_acquire); (seen & kReaders) != 0;
       seen = state_.load(std::memory_order_acquire)) {
    wait_while(seen);
  }
}

void UpgradableRwLock::acquire(uint32_t blocked_by, uint32_t add) {
  uint32_t seen = state_.load(std::memory_order_relaxed);
  for (;;) {
    if ((seen & blocked_by) != 0) {
      wait_while(seen);
      seen = state_.load(std::memory_order_relaxed);
    } else if (state_.compare_exchange_weak(seen, seen + add, std::memory_order_seq_cst,
                                            std::memory_order_relaxed)) {
      return;
    }
  }
}

void UpgradableRwLock::lock_shared() { acquire(kWriter, 1); }

void UpgradableRwLock::unlock_shared() {
  uint32_t before = state_.fetch_sub(1, std::memory_order_seq_cst);
  // Only a writer waiting for the last reader needs to hear of it.
  if ((before & kWriter) != 0 && (before & kReaders) == 1) wake_waiters();
}

void UpgradableRwLock::lock_upgradable() { acquire(kWriter | kUpgrader, kUpgrader); }

void UpgradableRwLock::unlock_upgradable() {
  state_.fetch_and(~kUpgrader, std::memory_order_seq_cst);
  wake_waiters();
}

void UpgradableRwLock::upgrade() {
  // Setting the writer bit first keeps new readers out while the present ones leave.
  state_.fetch_or(kWriter, std::memory_order_seq_cst);
  wait_for_readers_to_leave();
  state_.fetch_and(~kUpgrader, std::memory_order_seq_cst);
}

void UpgradableRwLock::downgrade() {
  // No reader holds the lock beside a writer, and no upgrader can take it: swap the two bits.
  state_.fetch_xor(kWriter | kUpgrader, std::memory_order_seq_cst);
  wake_waiters();
}

void UpgradableRwLock::lock() {
  acquire(kWriter | kUpgrader, kWriter);
  wait_for_readers_to_leave();
}

void UpgradableRwLock::unlock() {
  state_.fetch_and(~kWriter, std::memory_order_seq_cst);
  wake_waiters();
}

}  // namespace brix

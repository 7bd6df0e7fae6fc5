#pragma once

#include <atomic>
#include <cstdint>

namespace brix {

// A reader-writer lock with a third, upgradable mode: one upgradable holder at a time may
// share the lock with readers and later turn it into the exclusive lock, waiting for the
// readers to leave. Readers and upgraders never spin: they sleep on the lock word.
class UpgradableRwLock {
 public:
  void lock_shared();
  void unlock_shared();

  void lock_upgradable();
  void unlock_upgradable();
  // Turns the upgradable lock this thread holds into the exclusive lock.
  void upgrade();
  // Turns the exclusive lock this thread holds into the upgradable lock, letting readers in.
  void downgrade();

  void lock();
  void unlock();

 private:
  static constexpr uint32_t kWriter = 1u << 31;  // held, or waiting for readers to leave
  static constexpr uint32_t kUpgrader = 1u << 30;
  static constexpr uint32_t kReaders = kUpgrader - 1;

  // Waits until none of `blocked_by` is set, then adds `add` to the lock word.
  void acquire(uint32_t blocked_by, uint32_t add);
  void wait_while(uint32_t seen);
  void wake_waiters();
  void wait_for_readers_to_leave();

  std::atomic<uint32_t> state_{0};
  std::atomic<uint32_t> waiters_{0};
};

// Scope guards for the three modes.
class SharedLockGuard {
 public:
  explicit SharedLockGuard(UpgradableRwLock& lock) : lock_(lock) { lock_.lock_shared(); }
  ~SharedLockGuard() { lock_.unlock_shared(); }
  SharedLockGuard(const SharedLockGuard&) = delete;
  SharedLockGuard& operator=(const SharedLockGuard&) = delete;

 private:
  UpgradableRwLock& lock_;
};

class ExclusiveLockGuard {
 public:
  explicit ExclusiveLockGuard(UpgradableRwLock& lock) : lock_(lock) { lock_.lock(); }
  ~ExclusiveLockGuard() { lock_.unlock(); }
  ExclusiveLockGuard(const ExclusiveLockGuard&) = delete;
  ExclusiveLockGuard& operator=(const ExclusiveLockGuard&) = delete;

 private:
  UpgradableRwLock& lock_;
};

class UpgradableLockGuard {
 public:
  explicit UpgradableLockGuard(UpgradableRwLock& lock) : lock_(lock) { lock_.lock_upgradable(); }
  ~UpgradableLockGuard() {
    if (upgraded_) {
      lock_.unlock();
    } else {
      lock_.unlock_upgradable();
    }
  }
  UpgradableLockGuard(const UpgradableLockGuard&) = delete;
  UpgradableLockGuard& operator=(const UpgradableLockGuard&) = delete;

  void upgrade() {
    lock_.upgrade();
    upgraded_ = true;
  }

  void downgrade() {
    lock_.downgrade();
    upgraded_ = false;
  }

 private:
  UpgradableRwLock& lock_;
  bool upgraded_ = false;
};

}  // namespace brix

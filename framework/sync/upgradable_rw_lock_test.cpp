#include "framework/sync/upgradable_rw_lock.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace brix {
namespace {

// Writers through both exclusive paths, and upgraders back from one, must never overlap each other or a reader.
TEST(UpgradableRwLockTest, ExclusiveHoldersNeverOverlapReadersOrEachOther) {
  UpgradableRwLock lock;
  std::atomic<int> readers{0};
  std::atomic<int> writers{0};
  std::atomic<bool> overlap{false};
  long counter = 0;
  constexpr int kRounds = 20000;

  auto write = [&] {
    if (writers.fetch_add(1) != 0 || readers.load() != 0) overlap = true;
    ++counter;
    writers.fetch_sub(1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        UpgradableLockGuard guard(lock);
        if (writers.load() != 0) overlap = true;
        guard.upgrade();
        write();
        // Downgraded, it still keeps writers and other upgraders out.
        guard.downgrade();
        if (writers.load() != 0) overlap = true;
      }
    });
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        ExclusiveLockGuard guard(lock);
        write();
      }
    });
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        SharedLockGuard guard(lock);
        readers.fetch_add(1);
        if (writers.load() != 0) overlap = true;
        readers.fetch_sub(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlap);
  EXPECT_EQ(counter, 4L * kRounds);
}

}  // namespace
}  // namespace brix

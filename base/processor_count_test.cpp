#include "base/processor_count.h"

#include <pthread.h>
#include <sched.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace base {
namespace {

// Restricts the calling thread to some of the processors it may use now, and gives the
// others back at the end of the test.
class PinnedThread {
 public:
  PinnedThread() {
    CPU_ZERO(&original_);
    EXPECT_EQ(pthread_getaffinity_np(pthread_self(), sizeof original_, &original_), 0);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &original_)) allowed_.push_back(cpu);
    }
  }
  ~PinnedThread() { pthread_setaffinity_np(pthread_self(), sizeof original_, &original_); }

  const std::vector<int>& allowed() const { return allowed_; }

  void pin_to_first(size_t count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t i = 0; i < count; ++i) CPU_SET(allowed_[i], &set);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof set, &set), 0);
  }

 private:
  cpu_set_t original_;
  std::vector<int> allowed_;
};

TEST(UsableProcessors, CountsTheProcessorsTheThreadMayRunOn) {
  PinnedThread thread;
  ASSERT_FALSE(thread.allowed().empty());
  EXPECT_EQ(usable_processors(), thread.allowed().size());
  for (size_t count : {size_t{1}, size_t{2}}) {
    if (count > thread.allowed().size()) continue;
    thread.pin_to_first(count);
    EXPECT_EQ(usable_processors(), count) << "pinned to " << count;
  }
}

TEST(UsableProcessors, NeverExceedsTheMachine) {
  const unsigned machine = std::thread::hardware_concurrency();
  if (machine == 0) GTEST_SKIP() << "the machine does not tell its processor count";
  EXPECT_GE(usable_processors(), 1u);
  EXPECT_LE(usable_processors(), machine);
}

}  // namespace
}  // namespace base

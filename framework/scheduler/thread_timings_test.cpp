/*
 * Checks the contents of a fresh record and the way threads get and list theirs. A helper starts a
 * short-lived thread, optionally names it, and hands back the record it obtained. The listing test
 * then looks for the main thread's record and two such records in the shared list.
 */
#include "framework/scheduler/thread_timings.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <thread>

namespace brix {
namespace {

TEST(ThreadTimingsTest, ANewRecordIsEmptyWithItsRingAtTheTimeItWasMade) {
  Instant now{12, 345};
  ThreadTimings record = ThreadTimings::make("loader", 77, now);
  EXPECT_TRUE(record.timings.empty());
  EXPECT_EQ(record.thread_name, "loader");
  EXPECT_EQ(record.thread_id, 77u);
  EXPECT_EQ(record.recent.size(), 10u);
  for (const RecentTiming& slot : record.recent) {
    EXPECT_EQ(slot.queued, now);
    EXPECT_EQ(slot.started, now);
    EXPECT_EQ(slot.ended, now);
  }
  EXPECT_EQ(record.shortest_task, Duration(std::chrono::microseconds(100)));
  EXPECT_EQ(record.shortest_gap, Duration(std::chrono::microseconds(100)));
}

std::shared_ptr<ThreadTimings> timings_on_a_thread(const char* name) {
  std::shared_ptr<ThreadTimings> record;
  std::thread thread([&] {
    // Must come before the first request, because the name is read once, when the record is made.
    // With null the thread keeps the name inherited from its creator.
    if (name) pthread_setname_np(pthread_self(), name);
    record = this_thread_timings();
    EXPECT_EQ(this_thread_timings().get(), record.get()) << "one record per thread";
  });
  thread.join();
  return record;
}

TEST(ThreadTimingsTest, EachThreadGetsOneListedRecordNamedAsTheThreadWasStarted) {
  std::shared_ptr<ThreadTimings> main = this_thread_timings();
  EXPECT_EQ(main->thread_name, "main");
  std::shared_ptr<ThreadTimings> named = timings_on_a_thread("decoder");
  std::shared_ptr<ThreadTimings> unnamed = timings_on_a_thread(nullptr);
  EXPECT_EQ(named->thread_name, "decoder");
  EXPECT_EQ(unnamed->thread_name, std::nullopt);

  auto listed = all_thread_timings();
  // Both helper threads have ended by now, so their entries must survive them. A count of exactly
  // 1 rules out missing and repeated entries.
  for (const auto& record : {main, named, unnamed}) {
    EXPECT_EQ(
        std::count_if(listed.begin(), listed.end(),
                      [&](const auto& entry) { return entry.second == record && entry.first == record->thread_id; }),
        1)
        << record->thread_name.value_or("(none)");
  }
}

}  // namespace
}  // namespace brix

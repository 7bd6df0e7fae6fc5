#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "framework/scheduler/time.h"

namespace brix {

// One task the profiler timed on a thread.
struct TaskTiming {
  std::source_location location;
  Instant start;
  Instant end;
};

// A slot of a thread's ring of recent timings: where the work was spawned, when it was
// queued, started and ended.
struct RecentTiming {
  std::source_location location;
  Instant queued;
  Instant started;
  Instant ended;
};

// What the profiler keeps of one thread.
struct ThreadTimings {
  static constexpr size_t kRecent = 10;

  std::vector<TaskTiming> timings;
  // "main" for the main thread, the name another thread was started with, none without one.
  std::optional<std::string> thread_name;
  std::array<RecentTiming, kRecent> recent;
  // The shortest task worth keeping, and the shortest gap that separates two tasks.
  Duration shortest_task = Duration(std::chrono::microseconds(100));
  Duration shortest_gap = Duration(std::chrono::microseconds(100));
  uint64_t thread_id = 0;

  // An empty record whose ring slots all stand at `now`.
  static ThreadTimings make(std::optional<std::string> thread_name, uint64_t thread_id, Instant now);
};

// The calling thread's record: made on its first use and listed with every other thread's.
std::shared_ptr<ThreadTimings> this_thread_timings();
// Every record made so far, with its thread's id, in the order the threads first asked.
std::vector<std::pair<uint64_t, std::shared_ptr<ThreadTimings>>> all_thread_timings();

}  // namespace brix

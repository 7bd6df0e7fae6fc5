/*
 * Gives each calling thread one timing record, made on its first request, and keeps the records in
 * one process-wide list under a spin lock. Later requests from that thread go through a
 * thread-local pointer and take no lock. The list shares ownership and nothing here removes
 * entries, so a record outlives its thread.
 */
#include "framework/scheduler/thread_timings.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "base/no_destructor.h"
#include "framework/sync/spin_lock.h"

namespace brix {
namespace {

struct TimingsList {
  SpinLock lock;
  std::vector<std::pair<uint64_t, std::shared_ptr<ThreadTimings>>> threads;
};

TimingsList& timings_list() {
  static base::NoDestructor<TimingsList> list;
  return *list;
}

Instant monotonic_now() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  return Instant{static_cast<uint64_t>(secs.count()),
                 static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs).count())};
}

// A thread nobody named carries its creator's name: only a name of its own counts.
std::optional<std::string> name_of_this_thread(uint64_t id) {
  // On Linux the main thread's id equals the process id. This comes first because that thread
  // normally bears the program's name, which the last check turns into no name.
  if (id == static_cast<uint64_t>(getpid())) return "main";
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0') return std::nullopt;
  // Linux keeps at most 15 characters of a thread name, so a longer program name is matched by its
  // first 15.
  if (std::strncmp(name, program_invocation_short_name, sizeof name - 1) == 0) return std::nullopt;
  return std::string(name);
}

}  // namespace

ThreadTimings ThreadTimings::make(std::optional<std::string> thread_name, uint64_t thread_id, Instant now) {
  ThreadTimings record;
  record.thread_name = std::move(thread_name);
  record.thread_id = thread_id;
  for (RecentTiming& slot : record.recent) slot = {std::source_location::current(), now, now, now};
  return record;
}

std::shared_ptr<ThreadTimings> this_thread_timings() {
  thread_local std::shared_ptr<ThreadTimings> mine = [] {
    auto id = static_cast<uint64_t>(syscall(SYS_gettid));
    auto record = std::make_shared<ThreadTimings>(ThreadTimings::make(name_of_this_thread(id), id, monotonic_now()));
    TimingsList& list = timings_list();
    std::lock_guard held(list.lock);
    list.threads.emplace_back(id, record);
    return record;
  }();
  return mine;
}

std::vector<std::pair<uint64_t, std::shared_ptr<ThreadTimings>>> all_thread_timings() {
  TimingsList& list = timings_list();
  std::lock_guard held(list.lock);
  // Copies the pointers, not the records: the lock covers the list, not the fields a caller then
  // reads.
  return list.threads;
}

}  // namespace brix

#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/result.h"
#include "src/runtime/async.h"
#include "src/runtime/channel.h"
#include "src/runtime/task.h"

namespace kivora::rt {

// Tasks that one owner runs side by side and collects as they end. Dropping the set aborts
// the tasks still running, so that work started for an aborted owner stops with it.
template <class T>
class TaskSet {
 public:
  TaskSet() : TaskSet(unbounded_channel<std::size_t>()) {}
  TaskSet(const TaskSet&) = delete;
  TaskSet& operator=(const TaskSet&) = delete;
  ~TaskSet() {
    for (auto& [id, handle] : running_) handle.abort();
  }

  // Starts the task on the calling thread's run time.
  void spawn(Async<T> task) {
    const std::size_t id = next_id_++;
    running_.emplace(id, rt::spawn(run_and_report(std::move(task), ReportEnd(id, ended_tx_))));
  }

  std::size_t size() const { return running_.size(); }

  // The result of the next task to end, in the order they end; none once the set is empty.
  Async<std::optional<base::Result<T>>> next() {
    if (running_.empty()) co_return std::nullopt;
    std::optional<std::size_t> id = co_await ended_rx_.recv();
    auto handle = running_.extract(*id);
    base::Result<T> result = co_await handle.mapped().join();
    co_return std::optional<base::Result<T>>(std::move(result));
  }

 private:
  explicit TaskSet(std::pair<Sender<std::size_t>, Receiver<std::size_t>> ended)
      : ended_tx_(std::move(ended.first)), ended_rx_(std::move(ended.second)) {}

  // Reports the end of a task however it ends, even unstarted, so that next() never waits
  // for a task that is gone.
  class ReportEnd {
   public:
    ReportEnd(std::size_t id, Sender<std::size_t> ended) : id_(id), ended_(std::move(ended)) {}
    ReportEnd(ReportEnd&& other) noexcept : id_(other.id_), ended_(std::move(other.ended_)) {
      other.ended_.reset();
    }
    ReportEnd& operator=(ReportEnd&&) = delete;
    ~ReportEnd() {
      if (ended_) ended_->send(id_);
    }

   private:
    std::size_t id_;
    std::optional<Sender<std::size_t>> ended_;
  };

  // The report is a parameter: the task's frame owns it from the moment it is made.
  static Async<T> run_and_report(Async<T> task, [[maybe_unused]] ReportEnd report) {
    co_return co_await std::move(task);
  }

  std::unordered_map<std::size_t, JoinHandle<T>> running_;
  std::size_t next_id_ = 0;
  Sender<std::size_t> ended_tx_;
  Receiver<std::size_t> ended_rx_;
};

}  // namespace kivora::rt

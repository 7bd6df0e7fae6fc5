#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "framework/scheduler/future.h"

namespace brix {

// A future of several futures together: ready with their outputs, in list order, once all
// are ready. Each poll polls the ones still pending; a finished one is dropped at once.
template <class T>
class JoinAll {
 public:
  using Output = std::vector<T>;

  explicit JoinAll(std::vector<BoxFuture<T>> futures) {
    pending_.reserve(futures.size());
    for (BoxFuture<T>& future : futures) pending_.emplace_back(std::move(future));
    outputs_.resize(pending_.size());
  }

  Poll<Output> poll(const Waker& waker) {
    bool all_ready = true;
    for (size_t i = 0; i < pending_.size(); ++i) {
      if (!pending_[i]) continue;
      outputs_[i] = pending_[i]->poll(waker);
      if (outputs_[i]) {
        pending_[i].reset();
      } else {
        all_ready = false;
      }
    }
    if (!all_ready) return std::nullopt;
    Output outputs;
    outputs.reserve(outputs_.size());
    for (std::optional<T>& output : outputs_) outputs.push_back(std::move(*output));
    return outputs;
  }

 private:
  std::vector<std::optional<BoxFuture<T>>> pending_;
  std::vector<std::optional<T>> outputs_;
};

template <class T>
JoinAll<T> join_all(std::vector<BoxFuture<T>> futures) {
  return JoinAll<T>(std::move(futures));
}

}  // namespace brix

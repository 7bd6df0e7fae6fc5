#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "base/unique_function.h"

namespace brix {

template <class Signature>
class CallbackSlot;

// The cell in which a platform object keeps its one callback of a kind. A registration
// replaces (and drops) the callback stored before. During a call the callback is taken
// out of the cell, so that it may register its own replacement, and put back afterwards
// unless it was replaced meanwhile.
template <class R, class... Args>
class CallbackSlot<R(Args...)> {
 public:
  using Callback = base::UniqueFunction<R(Args...)>;
  // What a call answers: whether a callback ran, or its answer when it has one.
  using Answer = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

  void set(Callback callback) { callback_ = std::move(callback); }
  void clear() { callback_ = nullptr; }
  bool is_set() const { return static_cast<bool>(callback_); }

  Answer call(Args... args) {
    if (!callback_) return Answer{};
    Callback running = std::move(callback_);
    callback_ = nullptr;
    if constexpr (std::is_void_v<R>) {
      running(std::forward<Args>(args)...);
      put_back(std::move(running));
      return true;
    } else {
      R answer = running(std::forward<Args>(args)...);
      put_back(std::move(running));
      return Answer(std::move(answer));
    }
  }

 private:
  void put_back(Callback running) {
    if (!callback_) callback_ = std::move(running);
  }

  Callback callback_;
};

}  // namespace brix

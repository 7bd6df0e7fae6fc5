#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "base/unique_function.h"

namespace brix_windows {

template <class Signature>
class PlatformCallback;

// One callback slot of the platform. A call takes the callback out, calls it and puts it
// back: the one that ran stays registered, and a replacement it registered for itself while
// running is dropped.
template <class R, class... Args>
class PlatformCallback<R(Args...)> {
 public:
  using Callback = base::UniqueFunction<R(Args...)>;
  // Whether a callback ran, or its answer when it has one.
  using Answer = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

  void set(Callback callback) { callback_ = std::move(callback); }
  bool is_set() const { return static_cast<bool>(callback_); }
  // Moves the callback out, leaving the slot empty.
  Callback take() { return std::exchange(callback_, nullptr); }

  Answer call(Args... args) {
    if (!callback_) return Answer{};
    Callback running = std::exchange(callback_, nullptr);
    if constexpr (std::is_void_v<R>) {
      running(std::forward<Args>(args)...);
      callback_ = std::move(running);
      return true;
    } else {
      R answer = running(std::forward<Args>(args)...);
      callback_ = std::move(running);
      return Answer(std::move(answer));
    }
  }

 private:
  Callback callback_;
};

}  // namespace brix_windows

#pragma once

#include <memory>
#include <utility>

namespace brix {

// How a waker reaches what it wakes: a data pointer and the four operations on it.
struct WakerVTable;
struct RawWaker {
  void* data;
  const WakerVTable* vtable;
};
struct WakerVTable {
  RawWaker (*clone)(void* data);
  void (*wake)(void* data);  // consumes the reference
  void (*wake_by_ref)(void* data);
  void (*drop)(void* data);
};

// The handle a future's poll is given to ask to be polled again. Copies may be woken from
// any thread, any number of times.
class Waker {
 public:
  explicit Waker(RawWaker raw) : raw_(raw) {}
  Waker(const Waker& other) : raw_(other.raw_.vtable->clone(other.raw_.data)) {}
  Waker(Waker&& other) noexcept : raw_(std::exchange(other.raw_, noop_raw())) {}
  Waker& operator=(const Waker& other) {
    if (this != &other) *this = Waker(other);
    return *this;
  }
  Waker& operator=(Waker&& other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~Waker() { raw_.vtable->drop(raw_.data); }

  void wake() && { raw_.vtable->wake(std::exchange(raw_, noop_raw()).data); }
  void wake_by_ref() const { raw_.vtable->wake_by_ref(raw_.data); }
  // True when both wake the same thing in the same way.
  bool will_wake(const Waker& other) const {
    return raw_.data == other.raw_.data && raw_.vtable == other.raw_.vtable;
  }

  // A waker that does nothing.
  static Waker noop() { return Waker(noop_raw()); }

  // A waker over a shared object whose `wake()` may be called from any thread.
  template <class T>
  static Waker from_shared(std::shared_ptr<T> target) {
    static constexpr WakerVTable vtable{
        [](void* data) { return RawWaker{box(*static_cast<std::shared_ptr<T>*>(data)), &vtable}; },
        [](void* data) {
          std::unique_ptr<std::shared_ptr<T>> owned(static_cast<std::shared_ptr<T>*>(data));
          (*owned)->wake();
        },
        [](void* data) { (*static_cast<std::shared_ptr<T>*>(data))->wake(); },
        [](void* data) { std::unique_ptr<std::shared_ptr<T>> owned(static_cast<std::shared_ptr<T>*>(data)); },
    };
    return Waker(RawWaker{box(std::move(target)), &vtable});
  }

 private:
  static RawWaker noop_raw();
  template <class T>
  static std::shared_ptr<T>* box(std::shared_ptr<T> target) {
    return std::make_unique<std::shared_ptr<T>>(std::move(target)).release();
  }
  RawWaker raw_;
};

}  // namespace brix

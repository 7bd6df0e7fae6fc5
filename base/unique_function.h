#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace base {

template <class Signature>
class UniqueFunction;

// A callable that owns its target and can only be moved, so it may hold move-only state
// (other UniqueFunctions, unique_ptrs, promises). A target of up to three words that moves
// without throwing lives inside the object, so the many small callbacks made every frame
// (a leaf's measure, a listener capturing a pointer or two) cost no allocation; a larger one
// lives on the heap.
template <class R, class... Args>
class UniqueFunction<R(Args...)> {
 public:
  UniqueFunction() = default;
  UniqueFunction(std::nullptr_t) {}

  // clang-format off
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, UniqueFunction> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
  UniqueFunction(F&& f) {
    // clang-format on
    using Target = std::decay_t<F>;
    if constexpr (kInline<Target>) {
      emplace<Target>(std::forward<F>(f));
    } else {
      emplace<OnHeap<Target>>(std::make_unique<Target>(std::forward<F>(f)));
    }
  }

  UniqueFunction(UniqueFunction&& other) noexcept { take(other); }

  // The old target is destroyed only once the new one is in place, so a destructor that
  // looks at this function (or stores a new one in it) finds it whole.
  UniqueFunction& operator=(UniqueFunction&& other) noexcept {
    if (this != &other) {
      UniqueFunction old(std::move(*this));
      take(other);
    }
    return *this;
  }

  UniqueFunction(const UniqueFunction&) = delete;
  UniqueFunction& operator=(const UniqueFunction&) = delete;

  ~UniqueFunction() {
    if (ops_) ops_->destroy(storage_);
  }

  explicit operator bool() const { return ops_ != nullptr; }

  R operator()(Args... args) { return ops_->call(storage_, std::forward<Args>(args)...); }

 private:
  static constexpr size_t kInlineSize = 3 * sizeof(void*);

  template <class F>
  static constexpr bool kInline = sizeof(F) <= kInlineSize &&
                                  alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

  // A target too large for the object lives on the heap, and its owner inside, as a small target.
  template <class F>
  struct OnHeap {
    explicit OnHeap(std::unique_ptr<F> made) : target(std::move(made)) {}
    std::unique_ptr<F> target;
    decltype(auto) operator()(Args&&... args) { return std::invoke(*target, std::forward<Args>(args)...); }
  };

  template <class F, class... Made>
  void emplace(Made&&... made) {
    ::new (static_cast<void*>(storage_)) F(std::forward<Made>(made)...);
    ops_ = &kOps<F>;
  }

  struct Ops {
    R (*call)(std::byte* storage, Args&&... args);
    // Move-constructs the target into `to` and destroys it in `from`.
    void (*relocate)(std::byte* from, std::byte* to) noexcept;
    void (*destroy)(std::byte* storage) noexcept;
  };

  template <class F>
  static F& target(std::byte* storage) {
    return *std::launder(reinterpret_cast<F*>(storage));
  }

  template <class F>
  static constexpr Ops kOps{
      [](std::byte* storage, Args&&... args) -> R {
        return std::invoke(target<F>(storage), std::forward<Args>(args)...);
      },
      [](std::byte* from, std::byte* to) noexcept {
        F& source = target<F>(from);
        ::new (static_cast<void*>(to)) F(std::move(source));
        source.~F();
      },
      [](std::byte* storage) noexcept { target<F>(storage).~F(); },
  };

  void take(UniqueFunction& other) noexcept {
    if (!other.ops_) return;
    other.ops_->relocate(other.storage_, storage_);
    ops_ = std::exchange(other.ops_, nullptr);
  }

  alignas(std::max_align_t) std::byte storage_[kInlineSize];
  const Ops* ops_ = nullptr;
};

}  // namespace base

#pragma once

namespace base {

// An overload set of lambdas, for std::visit over a closed set of alternatives.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace base

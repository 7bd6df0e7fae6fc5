#pragma once

namespace base {

// A constructor that takes PassKey<T> is public, so std::make_unique and std::make_shared can
// reach it, yet only T can call it: T alone can make the key.
template <class T>
class PassKey {
  friend T;
  PassKey() = default;
};

}  // namespace base

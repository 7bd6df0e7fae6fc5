#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

#include "base/fx_hash.h"

namespace brix {

namespace detail {

// The type's full name as the compiler spells it ("kivora::ui::UiStore").
template <class T>
constexpr std::string_view spelled_type_name() {
  // g++: "... [with T = ns::Foo; std::string_view = ...]"; clang: "... [T = ns::Foo]".
  std::string_view pretty = __PRETTY_FUNCTION__;
  constexpr std::string_view marker = "T = ";
  size_t start = pretty.find(marker) + marker.size();
  size_t end = pretty.find_first_of(";]", start);
  return pretty.substr(start, end - start);
}

struct TypeInfo {
  std::string_view name;
};

// One object per type in the whole program: its address is the type's identity. Types of
// anonymous namespaces get one per translation unit, so equal spellings never collide.
template <class T>
inline constexpr TypeInfo type_info_of{spelled_type_name<T>()};

}  // namespace detail

template <class T>
constexpr std::string_view type_name() {
  return detail::type_info_of<std::remove_cvref_t<T>>.name;
}

// The identity of a type, comparable and hashable by value.
class TypeId {
 public:
  constexpr TypeId() = default;

  template <class T>
  static constexpr TypeId of() {
    return TypeId(&detail::type_info_of<std::remove_cvref_t<T>>);
  }

  std::string_view name() const { return info_ ? info_->name : std::string_view(); }
  uint64_t hash_value() const { return reinterpret_cast<uintptr_t>(info_); }
  explicit operator bool() const { return info_ != nullptr; }

  friend bool operator==(TypeId a, TypeId b) { return a.info_ == b.info_; }
  friend bool operator<(TypeId a, TypeId b) { return std::less<const void*>()(a.info_, b.info_); }

 private:
  constexpr explicit TypeId(const detail::TypeInfo* info) : info_(info) {}
  const detail::TypeInfo* info_ = nullptr;
};

}  // namespace brix

template <>
struct base::FxHash<brix::TypeId> {
  size_t operator()(brix::TypeId id) const {
    FxHasher hasher;
    hasher.add_word(id.hash_value());
    return hasher.finish();
  }
};

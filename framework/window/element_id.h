#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "framework/app/entity_id.h"
#include "framework/focus/focus_id.h"
#include "framework/support/shared_string.h"
#include "framework/window/id_hasher.h"

namespace brix {

class ElementId;

namespace element_id {
struct View {
  EntityId entity;
};
struct Integer {
  uint64_t value = 0;
};
struct Name {
  SharedString name;
};
struct Uuid {
  std::array<uint8_t, 16> bytes{};
};
struct FocusHandle {
  FocusId id;
};
struct NamedInteger {
  SharedString name;
  uint64_t value = 0;
};
struct Path {
  std::shared_ptr<const std::filesystem::path> path;
};
struct CodeLocation {
  std::string_view file;  // a source file name, which lives as long as the program
  uint32_t line = 0;
  uint32_t column = 0;
};
// A child named relative to a parent id that need not be on the element path.
struct NamedChild {
  std::shared_ptr<const ElementId> parent;
  SharedString name;
};
struct OpaqueId {
  std::array<uint8_t, 20> bytes{};
};
}  // namespace element_id

// How an element names itself among its siblings. The alternatives keep their order: it is
// the kind number that hashing writes first.
class ElementId {
 public:
  using Value = std::variant<element_id::View, element_id::Integer, element_id::Name, element_id::Uuid,
                             element_id::FocusHandle, element_id::NamedInteger, element_id::Path,
                             element_id::CodeLocation, element_id::NamedChild, element_id::OpaqueId>;

  ElementId(Value value) : value_(std::move(value)) {}
  ElementId(uint64_t integer) : value_(element_id::Integer{integer}) {}
  ElementId(SharedString name) : value_(element_id::Name{std::move(name)}) {}
  ElementId(const char* name) : value_(element_id::Name{SharedString::from_static(name)}) {}
  static ElementId view(EntityId entity) { return ElementId(element_id::View{entity}); }
  static ElementId named_integer(SharedString name, uint64_t value) {
    return ElementId(element_id::NamedInteger{std::move(name), value});
  }
  static ElementId named_child(ElementId parent, SharedString name) {
    return ElementId(element_id::NamedChild{std::make_shared<const ElementId>(std::move(parent)), std::move(name)});
  }
  static ElementId path(std::filesystem::path path) {
    return ElementId(element_id::Path{std::make_shared<const std::filesystem::path>(std::move(path))});
  }

  const Value& value() const { return value_; }
  uint8_t kind() const { return static_cast<uint8_t>(value_.index()); }

  void hash_into(IdHasher& hasher) const;
  std::string to_string() const;

  friend bool operator==(const ElementId& a, const ElementId& b);

 private:
  Value value_;
};

}  // namespace brix

template <>
struct fmt::formatter<brix::ElementId> : fmt::formatter<std::string_view> {
  auto format(const brix::ElementId& id, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(id.to_string(), ctx);
  }
};

#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace flexbox {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Names a node of a Tree: a slot and the version of that slot, so an id of a removed node
// never names the node that later reuses its slot.
struct NodeId {
  uint32_t index = 0;
  uint32_t version = 0;
  friend bool operator==(const NodeId&, const NodeId&) = default;
};

template <class T>
struct Size {
  T width{};
  T height{};
  friend bool operator==(const Size&, const Size&) = default;
};

template <class T>
struct Point {
  T x{};
  T y{};
  friend bool operator==(const Point&, const Point&) = default;
};

// Per-edge values, in the order CSS writes them.
template <class T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};
  friend bool operator==(const Edges&, const Edges&) = default;
};

// The room a box may take along one axis: a definite length, or the content's own
// minimum or maximum size when nothing limits it.
struct AvailableSpace {
  enum class Kind : uint8_t { Definite, MinContent, MaxContent };
  Kind kind = Kind::MaxContent;
  float value = 0;

  static constexpr AvailableSpace definite(float v) { return {Kind::Definite, v}; }
  static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0}; }
  static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0}; }

  bool is_definite() const { return kind == Kind::Definite; }
  std::optional<float> as_definite() const {
    return kind == Kind::Definite ? std::optional<float>(value) : std::nullopt;
  }
  friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

using KnownSize = Size<std::optional<float>>;
using AvailableSize = Size<AvailableSpace>;

}  // namespace flexbox

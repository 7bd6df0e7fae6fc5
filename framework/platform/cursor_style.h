#pragma once

#include <cstdint>

namespace brix {

// A mouse cursor kind as the platform's one-byte code; 0 is the default arrow.
struct CursorStyle {
  uint8_t code = 0;
  friend constexpr bool operator==(CursorStyle, CursorStyle) = default;
};

}  // namespace brix

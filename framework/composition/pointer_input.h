#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "framework/geometry/geometry.h"
#include "framework/platform/platform_input.h"
#include "framework/scene/bounds_ops.h"

// The mouse input that the window composition routes to native surfaces, and the per-frame
// hit data it routes by.
namespace brix {

struct PointerInput {
  enum class Kind : uint8_t { MouseDown, MouseUp, MouseMove, MouseExited, ScrollWheel, Other };
  Kind kind = Kind::Other;
  Point<float> position;  // logical pixels
  uint8_t button = 0;     // the button pressed or released
  std::optional<uint8_t> pressed_button;
  Modifiers modifiers;
};

// A native surface's owner handling the input routed to it.
using NativeInputHandler = std::function<DispatchEventResult(const PointerInput&)>;

struct CompositionSurfaceId;

struct SurfaceHitbox {
  uint64_t hitbox_id = 0;
  SceneBounds visible;
  SceneBounds content_mask;
  uint8_t behavior = 0;
};

// A hitbox of the frame as the window registered it.
struct FrameHitbox {
  uint64_t id = 0;
  SceneBounds bounds;
  SceneBounds content_mask;
  uint8_t behavior = 0;
};

// Where the pointer is and who holds it, as the window knows it when input arrives.
struct PointerState {
  Point<float> position;  // logical pixels
  float scale_factor = 1;
  // The framework hitbox that holds the pointer capture.
  std::optional<uint64_t> captured_hitbox;
  // The current dispatch's flag: a handler asked the platform not to do its default.
  bool default_prevented = false;
};

}  // namespace brix

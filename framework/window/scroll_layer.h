#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "framework/geometry/geometry.h"
#include "framework/window/global_element_id.h"
#include "framework/window/hitbox.h"

namespace brix {

// What a scrolling element's prepaint does with its children in this frame.
enum class ScrollLayerKind : uint8_t {
  Plain = 0,      // no layer: the children prepaint as usual
  Recording = 1,  // the children prepaint into the layer's recording, closed afterwards
  Replayed = 2,   // the layer replayed what the children made last time: none prepaints
};

// The answer to a scrolling element's prepaint. `offset` is the scroll offset snapped to
// device pixels, which the element uses in place of its own.
struct ScrollLayerOutcome {
  Point<Pixels> offset;
  ScrollLayerKind kind = ScrollLayerKind::Plain;
  // The paint policy kept the element out of a layer.
  bool declined = false;
};

// The largest finite float: a content origin nobody knows.
inline constexpr float kUnknownContentOrigin = 3.4028235e+38f;

// What a scrolling element tells its layer: where it lies, where its content lies before
// scrolling (an origin of `kUnknownContentOrigin` meaning unknown), its scroll offset and
// which of its axes scroll.
struct ScrollLayerRequest {
  std::optional<GlobalElementId> id;
  Bounds<Pixels> bounds;
  Point<Pixels> content_origin{Pixels(kUnknownContentOrigin), Pixels(kUnknownContentOrigin)};
  Size<Pixels> content_size;
  Point<Pixels> scroll_offset;
  bool scrolls_x = false;
  bool scrolls_y = false;
};

// How a layer's replay of its recorded prepaint differs from a plain copy: its hitboxes are
// the layer's copies, moved by `delta` (the offset now less the offset recorded at) and cut
// to `viewport`; a tooltip request stays with the pointer it was placed against, so it goes
// along only while the layer did not move.
struct LayerPrepaintReplay {
  std::span<const Hitbox> hitboxes;
  Point<Pixels> delta;
  Bounds<Pixels> viewport;
  bool unchanged = true;
  bool copy_element_states = true;
};

}  // namespace brix

#pragma once

#include <cstdint>
#include <optional>

#include "framework/scene/bounds_ops.h"

namespace brix {

// A rounded clipping box in device pixels.
struct RoundedClip {
  // Horizontal and vertical radius per corner: top-left x, y, top-right x, y, bottom-right
  // x, y, bottom-left x, y.
  float corner_radii[8] = {};
  SceneBounds bounds;

  // All twelve floats equal (a NaN never is).
  friend bool operator==(const RoundedClip& a, const RoundedClip& b);
};

enum class RoundedClipAction : uint32_t { Open = 0, Close = 1 };

// Opens or closes a clip; a close carries the shape of the clip it closes.
struct RoundedClipOp {
  RoundedClipAction action = RoundedClipAction::Open;
  RoundedClip clip;
};

// One opened clip and the operations it encloses.
struct RoundedClipEntry {
  std::optional<uint64_t> parent;  // the clip that was innermost open when this one opened
  uint64_t start = 0;              // index of its open operation
  uint64_t end = 0;                // one past its close operation; start while open
  RoundedClip clip;
};

}  // namespace brix

namespace brix {

class Scene;

// The rounded clip of a box that clips its overflow on both axes, from its style's lengths
// already resolved to logical pixels: none unless a corner radius, clamped to half the
// shorter side, is above zero. The clip is the box inside its borders, in device pixels, each
// corner's radii reduced by the borders beside it.
std::optional<RoundedClip> rounded_clip_inside_borders(bool clips_both_axes, const Corners<float>& corner_radii,
                                         const Edges<float>& border_widths, const SceneBounds& bounds,
                                         float scale_factor);

void open_rounded_clip(Scene& scene, const RoundedClip& clip);
void close_rounded_clip(Scene& scene, const RoundedClip& clip);

// Paints `content` inside the clip when there is one, directly otherwise.
template <class Content>
void paint_clipped_content(Scene& scene, const std::optional<RoundedClip>& clip, Content&& content) {
  if (!clip) {
    content();
    return;
  }
  open_rounded_clip(scene, *clip);
  content();
  close_rounded_clip(scene, *clip);
}

}  // namespace brix

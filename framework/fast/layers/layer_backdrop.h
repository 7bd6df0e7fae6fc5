#pragma once

#include <optional>
#include <span>

#include "framework/color/color.h"
#include "framework/scene/op_list.h"

namespace brix {

class Window;

// The opaque colour a retained layer lies on. A layer's tiles are painted over that colour,
// so a layer is kept in tiles only where one is known: under its clip, the topmost thing
// painted so far must be one opaque, solid quad covering the whole clip with its border and
// rounded corners outside it.

// The colour under `device_clip` among `operations` (what was painted below the layer).
std::optional<Rgba> backdrop_under(std::span<const SceneOp> operations, const SceneBounds& device_clip);

// The colour under the window's current content mask in its scene; none when the window's
// background lets what lies behind it show.
std::optional<Rgba> find_layer_backdrop(Window& window);

}  // namespace brix

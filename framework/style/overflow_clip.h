#pragma once

#include <optional>

#include "framework/geometry/geometry.h"
#include "framework/scene/rounded_clip.h"
#include "framework/style/style.h"

namespace brix {

// The rounded clip a style puts around its element's content: present only when it clips
// its overflow on both axes and has a rounded corner. In device pixels.
std::optional<RoundedClip> overflow_clip(const Style& style, const Bounds<Pixels>& bounds, Pixels rem_size,
                                         float scale_factor);

}  // namespace brix

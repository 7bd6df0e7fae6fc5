#pragma once

#include "lib/flexbox/style.h"

namespace flexbox {

// How free space along one axis is shared out by a content-distribution value: the offset
// before the first box and the extra space between neighbours.
struct Distribution {
  float leading = 0;
  float between = 0;
};

// `free` is the space left after the boxes; `count` the number of boxes (lines or tracks).
// `reversed` says the axis runs against the direction start and end are written in.
// Stretch and an unset value distribute like flex-start (stretching is done by the caller).
Distribution distribute(std::optional<AlignContent> value, float free, size_t count, bool reversed);

// The offset of a box inside a space `free` larger than it, for one self-alignment value
// along an axis that runs the way start and end are written.
float align_offset(AlignItems value, float free);

}  // namespace flexbox

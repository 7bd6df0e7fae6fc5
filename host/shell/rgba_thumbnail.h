#pragma once

#include <cstdint>

#include "base/result.h"
#include "host/shell/image_decoder.h"

namespace host::shell {

// The picture resampled to exactly width × height with libvips's thumbnail shrinking (a box
// reduction by whole factors, then a Lanczos finish), its alpha premultiplied while it is
// filtered so that transparent pixels lend no colour to their neighbours.
base::Result<RgbaFrame> shrink_rgba(const RgbaFrame& frame, uint32_t width, uint32_t height);

}  // namespace host::shell

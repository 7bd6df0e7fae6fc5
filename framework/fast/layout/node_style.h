#pragma once

#include <cstdint>

#include "framework/style/style.h"
#include "lib/flexbox/style.h"

namespace brix {

// A 64-bit Fx hash of exactly what the node-style conversion reads of a style (each field's
// kind and raw value bits), the rem size and the scale factor: equal inputs give equal
// fingerprints, so an unchanged fingerprint means nothing to convert. Paint-only fields do
// not enter it.
uint64_t style_fingerprint(const Style& style, float rem_size, float scale_factor);

}  // namespace brix

#pragma once

#include <cstdint>

#include "host/gpu/descriptors.h"
#include "host/gpu/program.h"

// Conversions between shader values and stored texels.
namespace host::gpu {

// Float to UNORM8: NaN gives 0, then clamp to [0, 1], scale by 255 and round half to even.
uint8_t to_unorm8(float value);

// Writes a colour (or, for d32_float, the depth in x) as one texel of the format.
void encode_texel(Format format, const Float4& value, uint8_t* texel);
// Reads one texel as a shader sees it: R8 gives (r, 0, 0, 1), BGRA8 gives (r, g, b, a).
Float4 decode_texel(Format format, const uint8_t* texel);

}  // namespace host::gpu

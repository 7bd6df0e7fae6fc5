#pragma once

#include "base/result.h"
#include "framework/geometry/geometry.h"
#include "framework/scene/primitives.h"
#include "framework/text_system/font.h"
#include "framework/text_system/text_run.h"

namespace brix {

class Window;

// One monochrome glyph as a sprite: its origin kept to a quarter of a device pixel
// horizontally and snapped to whole pixels vertically, its colour's alpha times the window's
// opacity. A glyph without raster bounds (a space) paints nothing.
base::Result<void> paint_text_glyph(Window& window, Point<Pixels> origin, FontId font_id, GlyphId glyph_id,
                                    Pixels font_size, Hsla color, const ContentMask& device_mask);

}  // namespace brix

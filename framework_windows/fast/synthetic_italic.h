#pragma once

#include <memory>

#include "framework/text_system/font.h"
#include "host/text/face.h"
#include "host/text/font_library.h"

namespace brix_windows {

// The face to draw a style with: sheared when an italic or oblique is asked of a family that
// has only upright faces, thickened when a bold is asked of one whose nearest face is light.
std::shared_ptr<const host::text::Face> with_synthetic_style(const host::text::FontLibrary& library,
                                                             std::shared_ptr<const host::text::Face> face,
                                                             brix::FontStyle style, brix::FontWeight weight);

}  // namespace brix_windows

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/composition/composition_surface.h"
#include "framework/composition/window_composition.h"
#include "framework/fast/retained_tree.h"
#include "framework/scene/primitives.h"
#include "framework/text_system/text_style_stack.h"
#include "framework/window/global_element_id.h"

namespace brix {

class Window;

namespace splice {

// The window's context stacks as they stood before a descendant's recorded context replaced
// them.
struct DescendantContext {
  ElementIdStack element_ids;
  TextStyleSnapshot text_style;
  std::vector<ContentMask> content_masks;
  std::vector<Point<Pixels>> element_offsets;
  std::vector<Pixels> rem_sizes;
  float opacity = 1;
  std::optional<CompositionSurfaceId> surface;
  // While painting, the mark that entered the descendant's surface in the frame's range list.
  SurfaceRestoreToken surface_mark;
};

// Puts the window into the context a descendant view was built in, as if its ancestors had
// just been built: its path without its own id, and the text styles, content mask, element
// offset, rem size, opacity and surface recorded for it (while painting, its surface is
// entered in the frame's surface ranges instead). The path must not be empty.
DescendantContext enter_descendant_context(Window& window, const GlobalElementId& id, const ViewSnapshot& snapshot,
                                           const ViewContextRecord& context);
void leave_descendant_context(Window& window, DescendantContext saved);

}  // namespace splice
}  // namespace brix

#pragma once

#include "framework/elements/list/list.h"

namespace brix {

// Carries out a reveal that waited for a re-measure, at the list's prepaint: an item above
// or at the top goes to the top; one below puts its bottom at the viewport's bottom, measuring
// at the content width the items on the way whose size is not final. The list only moves
// forward for an item below its top, so one already wholly in view leaves it where it is.
void reveal_deferred_item(ListStateData& list, const Bounds<Pixels>& bounds, const Edges<float>& insets, float width,
                          ListRenderItem& render_item, ElementWindow& window, App& app);

}  // namespace brix

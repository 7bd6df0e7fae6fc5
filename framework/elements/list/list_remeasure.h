#pragma once

#include "framework/elements/list/list.h"

namespace brix {

// What a change of a list's content width does to the sizes it measured: a list that had
// measured every item keeps them as hints and measures each again over the frames that
// follow, within its budget per frame; any other list forgets them.
namespace list_remeasure {

// Compares the content width with the last prepaint's and, when it changed (or there was no
// last prepaint), keeps the sizes as hints or forgets them.
void reconcile_width(ListStateData& list, const Bounds<Pixels>& bounds, const Edges<float>& insets);

// Goes on with the re-measure from where it stopped, at least one item and then while the
// budget lasts; not in the frame of the width change itself. Answers whether it measured
// any item.
bool continue_remeasure(ListStateData& list, float width, ListRenderItem& render_item, ElementWindow& window, App& app);

// At the end of the width change's frame: the hints of the items the frame did not lay out
// grow or shrink as the laid-out ones did.
void rescale_hints(ListStateData& list);

}  // namespace list_remeasure

}  // namespace brix

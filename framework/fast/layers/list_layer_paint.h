#pragma once

#include "framework/elements/list/list_layer_calls.h"
#include "framework/window/global_element_id.h"

namespace brix {

class App;
class Window;

// A virtualised list's paint through its retained list layer: the kept items' outputs
// replayed, the others painted into the layer's own scene (or, when neither kept nor to be
// recorded, into the window's), then merged into the layer's item map and shown from it.
// Without a layer recording the items paint inside the list's clip.
namespace list_layer_paint {

void paint(Window& window, App& app, ListLayerPaint& list);

// Merges what the list's paint captured into its layer's entries and shows the layer.
void diff_layer_lists(Window& window, App& app, const GlobalElementId& id);

}  // namespace list_layer_paint

}  // namespace brix

#pragma once

#include <cstdint>

#include "base/unique_function.h"
#include "framework/elements/list/list_layer_calls.h"

namespace brix {

class App;
class Window;

// A virtualised list's prepaint as a retained list layer: whether the layer records this
// frame and keeps its entries, the item hooks around the list's layout, and the plan after
// it (kept entries replayed at a whole-pixel translation, the items prepared past the
// laid-out ones prepainted), left in the layer's frame state for the paint.
namespace list_layer_prepaint {

// Before the layout: answers whether the list's layer recording is open.
bool begin(Window& window, App& app, ListStateData& list, const Bounds<Pixels>& bounds);

// One item's build and measurement, with what it read and touched noted for the item.
void measure_item(Window& window, App& app, uint64_t index, FunctionRef<void()> measure);

// Just before a laid-out item's prepaint.
void start_item(Window& window, App& app, const ListStateData& list, uint64_t index, Point<Pixels>& origin);

// After the layout: plans, replays and prepaints, and closes the recording.
void finish(Window& window, App& app, ListLayerPrepaint& list);

}  // namespace list_layer_prepaint

}  // namespace brix

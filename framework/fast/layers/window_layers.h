#pragma once

#include <optional>
#include <utility>

#include "framework/app/read_cells.h"
#include "framework/fast/layers/layer_policy.h"

namespace brix {

class App;
class Window;

// The window's side of the retained layers: the hooks the window's draw, its elements and
// its composition call, over the layers kept in the window's retained state.
namespace window_layers {

// The end of every draw, after the paint phase: nothing stays pending in any layer, then the
// policy's end of frame (which advances the layers' frame).
void finish_draw(Window& window);

// A scrollable element registered its scroll-wheel listener for the frame: notes which view
// painted it and what its shared state (when it has one) stood at.
void note_element(Window& window, const GlobalElementId& element, const VersionCellRef& shared_state);
// The view being rendered asked for an animation frame.
void note_animation_request(Window& window, EntityId view);

// Queues the layer for a repaint when the surface retained layers paint into is not the one
// the layer was recorded into.
void surface_for_layer(Window& window, const GlobalElementId& element);
// The layer, with its surface-changed flag brought up to date when it was painted in this
// frame and nothing is pending in it.
RetainedLayer* get_with_surface_check(Window& window, const GlobalElementId& element);

}  // namespace window_layers

}  // namespace brix

#pragma once

#include "framework/fast/tab_stop.h"
#include "framework/key_dispatch/dispatch_tree.h"
#include "framework/window/element_state.h"

namespace brix {

// What one draw of a window produces and the next one reads back. A window keeps two: the
// rendered frame, which input reads, and the next frame, which a draw builds; the draw
// swaps them when it ends.
struct Frame {
  FrameElementStates element_states;
  DispatchTree dispatch_tree;
  TabStopMap tab_stops;

  // Readies a frame to be built again; storage is kept.
  void clear() {
    element_states.clear();
    dispatch_tree.clear();
    tab_stops.clear();
  }
};

}  // namespace brix

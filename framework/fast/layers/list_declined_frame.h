#pragma once

#include <cstdint>

#include "framework/elements/list/list_state.h"
#include "framework/fast/layers/layer_store.h"

namespace brix {

// A frame in which a list kept no layer recording still notes, in the layer it had, which
// items it showed, so that the next recorded frame knows which of them left the view; and a
// layer the policy just declined is not promoted again while the composition stays as it was.
void record_declined_list_frame(RetainedLayer& layer, const ListStateData& list, float bounds_height, uint64_t frame,
                                uint64_t composition_counter);

}  // namespace brix

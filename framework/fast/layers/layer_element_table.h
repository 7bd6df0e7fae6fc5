#pragma once

#include <memory>
#include <unordered_map>

#include "framework/fast/dependencies.h"
#include "framework/fast/retained_tree.h"
#include "framework/window/global_element_id.h"

namespace brix {

// A retained view that finished its prepaint inside a layer's recording: its layout build's
// record and everything it read, which is what reusing it from the recording needs.
struct LayerViewEntry {
  std::shared_ptr<const NodeLayoutRecord> layout;
  DependencySet reads;
};

// The retained views a layer's recording holds, by element id. Views inside a recording get
// no retained node of their own; they come back through the layer.
struct LayerElementTable {
  std::unordered_map<GlobalElementId, LayerViewEntry, GlobalElementIdHash> views;
};

}  // namespace brix

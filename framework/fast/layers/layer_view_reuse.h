#pragma once

#include <memory>
#include <optional>

#include "framework/app/entity_id.h"
#include "framework/fast/dependencies.h"
#include "framework/fast/retained_tree.h"
#include "framework/layout/layout_engine.h"
#include "framework/window/global_element_id.h"

namespace brix {

class App;
class Window;

namespace window_layers {

// A view's prepaint closed while a layer recording was open: the view enters the recording's
// table under its id with its layout record and reads, replacing what the id held. Nothing
// happens when no recording is open.
void note_layer_prepaint_reads(Window& window, const GlobalElementId& id,
                               std::shared_ptr<const NodeLayoutRecord> layout, DependencySet reads);

// A view that a retained layer's last recording holds and that nothing it read changed for:
// its layout keys are claimed, its element states kept and its reads counted for the
// enclosing scope, and its root layout node and record are answered. Its outputs come from
// the layer's replay.
struct LayerReusedView {
  LayoutId root;
  std::shared_ptr<const NodeLayoutRecord> layout;
};
std::optional<LayerReusedView> reuse_for_view(Window& window, const GlobalElementId& id, EntityId view, App& app);

}  // namespace window_layers
}  // namespace brix

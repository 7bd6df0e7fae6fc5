#include "framework/window/rerender_views.h"

#include <optional>

#include "framework/key_dispatch/dispatch_tree.h"

namespace brix {

void mark_view_and_ancestors(const DispatchTree& tree, EntityId view, EntityIdSet& marked) {
  for (std::optional<size_t> node = tree.view_node_id(view); node; node = tree.node(*node).parent) {
    const std::optional<EntityId>& owner = tree.node(*node).view_id;
    if (owner && !marked.insert(*owner)) return;
  }
}

}  // namespace brix

#pragma once

#include "framework/app/entity_id.h"
#include "framework/app/entity_id_table.h"

namespace brix {

class DispatchTree;

// Marks the view and every view above it in the tree for rendering again, from the view's
// node towards the root, stopping at the first view already marked (its ancestors are then
// marked too). A view that made no node in the tree marks nothing.
void mark_view_and_ancestors(const DispatchTree& tree, EntityId view, EntityIdSet& marked);

}  // namespace brix

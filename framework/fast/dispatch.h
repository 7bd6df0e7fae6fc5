#pragma once

#include <cstddef>

#include "framework/key_dispatch/dispatch_tree.h"

namespace brix::fast_dispatch {

// copy_dispatch_nodes is declared beside DispatchTree, which lets it build nodes directly.

// Pops the spliced nodes from the tree's node stack: all of them, or those opened after the
// copy of source node `keep`, which stays open.
void pop_spliced_nodes(DispatchTree& tree, SpliceRecord& splice);
void pop_spliced_nodes_to(DispatchTree& tree, SpliceRecord& splice, size_t keep);

}  // namespace brix::fast_dispatch

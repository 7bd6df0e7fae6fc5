#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "framework/key_dispatch/dispatch_tree.h"

namespace brix::fast_dispatch {

// copy_dispatch_nodes is declared beside DispatchTree, which lets it build nodes directly.

// One copied range: its positions in the rendered tree, and the target tree's length before
// and after the copy. Retained layers map their recorded node ranges through these.
struct CopiedDispatchRange {
  size_t source_start = 0;
  size_t source_end = 0;
  size_t target_start = 0;
  size_t target_end = 0;
  friend bool operator==(const CopiedDispatchRange&, const CopiedDispatchRange&) = default;
};

// Where a node of the rendered tree landed in the target tree, when one of `copies` copied it.
std::optional<size_t> map_dispatch_index(std::span<const CopiedDispatchRange> copies, size_t index);

// copy_dispatch_nodes, without and with a splice record, appending the copied range to
// `copies`.
bool copy_dispatch_nodes_recorded(DispatchTree& target, DispatchTree& source, size_t start, size_t end, FocusId focused,
                                  std::vector<CopiedDispatchRange>& copies);
bool copy_spliced_dispatch_nodes_recorded(DispatchTree& target, DispatchTree& source, size_t start, size_t end,
                                          SpliceRecord& splice, FocusId focused,
                                          std::vector<CopiedDispatchRange>& copies);

// Pops the spliced nodes from the tree's node stack: all of them, or those opened after the
// copy of source node `keep`, which stays open.
void pop_spliced_nodes(DispatchTree& tree, SpliceRecord& splice);
void pop_spliced_nodes_to(DispatchTree& tree, SpliceRecord& splice, size_t keep);

}  // namespace brix::fast_dispatch

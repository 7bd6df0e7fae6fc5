#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "framework/fast/retained_view.h"
#include "framework/layout/layout_engine.h"

namespace brix {

class App;
class Window;

// Splicing: a view above changed views keeps its node of the last frame, only the changed
// descendant views build again (in the context recorded for them), and everything else the
// kept node recorded is copied from the last frame around them.
namespace splice {

// How a re-rendered descendant's layout compares with the one its node recorded.
enum class LayoutChange : uint8_t {
  Unchanged = 0,          // the same root node, and the engine made or restyled nothing
  InnerNodesChanged = 1,  // the same root node, but nodes inside were made or restyled
  RootChanged = 2,        // another root node: the kept node's layout no longer holds it
};

// How a descendant came into a splice: built again at request_layout, or, inside a view laid
// out as one box, left to render at its own prepaint in the bounds it had.
enum class SpliceEntryKind : uint8_t {
  Rerendered = 0,
  Rebuilt = 1,
};

// One changed descendant inside a spliced node.
struct SpliceEntry {
  AnyView view;
  ViewLayoutState layout;
  // The layout keys and element-state keys its build created, claimed or asked for.
  std::vector<uint64_t> layout_keys;
  std::vector<ElementStateKey> state_keys;
  GlobalElementId id;  // its node's
  DependencySet reads;
  size_t node = 0;  // in the rendered frame's tree
  LayoutId root;
  // Its element's hash under the recorded parent, which its prepaint seeds its children with.
  uint64_t element_hash = 0;
  LayoutChange change = LayoutChange::Unchanged;
  SpliceEntryKind kind = SpliceEntryKind::Rerendered;
  // Where a rebuilt entry's node sat, which it prepaints in again.
  Bounds<Pixels> saved_bounds;
  // Filled by the spliced node's prepaint: the dispatch node it prepainted in, and its state.
  uint64_t dispatch_node = 0;
  std::optional<ViewPrepaintState> prepainted;
};

// What request_layout of a spliced view hands its prepaint.
struct SplicedNodeState {
  std::vector<SpliceEntry> entries;  // in tree order
  // The kept layout nodes' layouts after the splice: none when no entry changed its layout.
  std::vector<LayoutSnapshot> layout_checks;
  size_t node = 0;  // in the rendered frame's tree
  // The App's entity generation at the splice, which the new node's reads are measured from.
  uint64_t entity_generation = 0;
  std::shared_ptr<const NodeLayoutRecord> layout;
};

// What prepaint of a spliced view hands its paint.
struct SplicedPrepaint {
  std::vector<SpliceEntry> entries;
  // (node index in the next frame's tree, the gap it was copied in) of each kept node; gap i
  // lies before entry i, the last after the last entry.
  std::vector<std::pair<size_t, size_t>> copied_nodes;
  size_t old_node = 0;
  size_t new_node = 0;
};

// The splice of a view in the splice set at request_layout: re-renders its changed
// descendants; declines (and the view renders) when the kept node cannot serve.
std::optional<SplicedNodeState> splice_subtree(Window& window, const GlobalElementId& id, App& app);
// Builds the descendant at rendered-tree index `node` in its recorded context.
std::optional<SpliceEntry> request_layout_descendant(Window& window, size_t node, App& app);
// The splice of a view laid out as one box, at its prepaint: its kept node still sits where
// it sat, and the descendants in the splice set, all laid out as boxes too, are left to
// render at their own prepaint. `layout` is the record of this frame's box.
std::optional<SplicedNodeState> prepaint_reusable(Window& window, const GlobalElementId& id,
                                                  const Bounds<Pixels>& bounds,
                                                  std::shared_ptr<const NodeLayoutRecord> layout, App& app);
// The descendant at rendered-tree index `node` as an entry that prepaints in its recorded
// bounds, with nothing read yet.
std::optional<SpliceEntry> rebuild_node(Window& window, size_t node, App& app);
// The layout keys of `old` that none of `removed` names, in order; scans whole runs when each
// removed list lies in order inside `old`, else hashes.
std::vector<uint64_t> splice_layout_ids(std::span<const uint64_t> old,
                                        std::span<const std::span<const uint64_t>> removed);
// The keys of `old` that none of the descendants' layout records holds, in order.
std::vector<ElementStateKey> splice_state_keys(std::span<const ElementStateKey> old,
                                               std::span<const std::span<const ElementStateKey>> removed);
// The old record when nothing changed, else a copy with the new lists.
std::shared_ptr<const NodeLayoutRecord> updated_layout_record(std::vector<uint64_t> keys,
                                                              std::vector<ElementStateKey> state_keys,
                                                              const std::shared_ptr<const NodeLayoutRecord>& old);
// The last id of an entry's path; a descendant without one is a broken contract.
const ElementId& last_element_id(const GlobalElementId& id);

// Prepaint of a spliced view whose node still fits: the new node goes into the next frame's
// tree, the kept parts are copied and each descendant prepaints in place.
SplicedPrepaint prepaint_spliced(Window& window, const GlobalElementId& id, SplicedNodeState spliced, App& app);
// Paint of a spliced view: the kept node's paint output is copied around its descendants'.
void paint_spliced(Window& window, const GlobalElementId& id, SplicedPrepaint& spliced, App& app);

}  // namespace splice
}  // namespace brix

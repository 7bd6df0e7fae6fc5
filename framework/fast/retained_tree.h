#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/app/entity_handle.h"
#include "framework/composition/composition_surface.h"
#include "framework/fast/dependencies.h"
#include "framework/geometry/geometry.h"
#include "framework/layout/measure_cache.h"
#include "framework/text_system/text_style.h"
#include "framework/text_system/text_style_stack.h"
#include "framework/window/any_view.h"
#include "framework/window/element_state.h"
#include "framework/window/global_element_id.h"
#include "framework/window/output_index.h"

namespace brix {

class App;
class Window;

// A hover answer that retained output was built with: the hitbox and whether it was hovered.
struct HoverRead {
  uint64_t hitbox = 0;
  bool hovered = false;
  friend bool operator==(const HoverRead&, const HoverRead&) = default;
};
using HoverReads = std::shared_ptr<const std::vector<HoverRead>>;

struct GlobalElementIdHash {
  size_t operator()(const GlobalElementId& id) const { return IdHasher::hash_word(id.hash); }
};
using GlobalElementIdSet = std::unordered_set<GlobalElementId, GlobalElementIdHash>;

// What a view's layout build left, shared by every copy of its node: what the build ran
// under (text style, base size), where it stood (the enclosing element's path hash), the
// layout keys it created or claimed, the element states it asked for, and its root node.
struct NodeLayoutRecord {
  std::shared_ptr<const TextStyle> text_style;
  std::optional<uint64_t> parent_hash;
  std::vector<uint64_t> layout_keys;
  std::vector<ElementStateKey> state_keys;
  LayoutId root;
  float base_size = 0;
};

// What a view's prepaint ran under: its replay needs all of it unchanged.
struct ViewContextRecord {
  std::shared_ptr<const TextStyle> text_style;
  std::optional<CompositionSurfaceId> surface;
  Bounds<Pixels> bounds;
  SceneBounds content_mask;
  float opacity = 1;
};

// What building a view again without its parent needs.
struct ViewSnapshot {
  TextStyleSnapshot text_style;
  AnyView view;
  Point<Pixels> element_offset;
  float base_size = 0;
  uint64_t parent_hash = 0;
};

// Whether a node's paint output is there to copy: only painted and replayed nodes are live.
enum class NodePaintState : uint8_t {
  Painted = 0,
  Replayed = 1,
  NotPainted = 2,  // also a node whose id a later node took again
  Copied = 4,      // copied from the last frame; its paint waits to be replayed
};
inline bool is_live(NodePaintState state) {
  return state == NodePaintState::Painted || state == NodePaintState::Replayed;
}

// One retained view of a frame: what it read, where its outputs lie in the frame's lists,
// the hover answers it used, and what building it again needs.
struct RetainedNode {
  GlobalElementId id;
  NodePaintState paint_state = NodePaintState::NotPainted;
  CellReads build_cell_reads;
  std::shared_ptr<const ViewContextRecord> context;
  DependencySet subtree_reads;
  DependencySet own_reads;
  HoverReads subtree_hover_reads;
  HoverReads own_hover_reads;
  std::shared_ptr<const std::vector<uint64_t>> prepaint_layout_keys;
  PrepaintRange prepaint;
  PaintRange paint;
  uint64_t subtree_size = 0;
  std::optional<DependencySet> render_reads;
  std::shared_ptr<const NodeLayoutRecord> layout;
  std::shared_ptr<const ViewSnapshot> snapshot;
};

// The retained views of one frame in the order their prepaint began, so that a node's
// subtree is the node and the `subtree_size` nodes after it; found by element path.
class RetainedTree {
 public:
  struct Lookup {
    bool mapped = false;
    bool live = false;
    size_t index = 0;
  };
  Lookup index_of(const GlobalElementId& id) const;
  bool contains(const GlobalElementId& id) const { return index_of(id).mapped; }
  // A second node under an id leaves the map on the first and makes it not live, so the
  // next frame reuses neither.
  size_t insert(RetainedNode node);
  void clear();

  size_t size() const { return nodes_.size(); }
  RetainedNode& node(size_t index);
  const RetainedNode& node(size_t index) const;

 private:
  // The slot of the id's entry: the entry names it, or is free (0).
  size_t slot_of(const GlobalElementId& id) const;
  void grow();

  std::vector<RetainedNode> nodes_;
  // An open-addressed index by the path's hash: each entry is a node index plus one, 0 when
  // free. Kept across frames, so a steady tree indexes without allocating.
  std::vector<uint32_t> slots_;
  size_t mapped_ = 0;
};

// Field by field; colours by their bits, lengths and weights as floats.
bool text_style_equal(const TextStyle& a, const TextStyle& b);

}  // namespace brix

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/fast/retained_tree.h"

namespace brix {

class App;
class Window;

// The records a view's node is filled from while its view goes through the phases, and the
// replays that copy a reused node's outputs from the last frame instead of producing them.
namespace node_recording {

// Open around a view's request_layout.
struct NodeLayoutScope {
  std::shared_ptr<const TextStyle> text_style;
  std::optional<uint64_t> parent_hash;
  size_t build_mark = 0;
  size_t untracked_nodes = 0;
  size_t state_keys = 0;
  ReadPositions reads;
  float base_size = 0;
  // The reads of the render call itself, which the view element puts here.
  std::optional<DependencySet> render_reads;
};

// What a layout build leaves for the view's node: its layout record (none when the build
// made a layout node the engine keeps no key for) and its reads.
struct FreshNode {
  std::shared_ptr<const NodeLayoutRecord> layout;
  DependencySet all_reads;
  DependencySet own_reads;
  std::optional<DependencySet> render_reads;
};

NodeLayoutScope begin_layout(Window& window, App& app);
FreshNode finish_layout(Window& window, NodeLayoutScope scope, LayoutId root, App& app);

// Open around a view's prepaint: creates the view's node in the next frame's tree unless
// the id has one already.
struct NodePrepaintScope {
  bool created = false;
  size_t index = 0;
  ReadPositions reads;
  size_t build_mark = 0;
};
NodePrepaintScope begin_prepaint(Window& window, const GlobalElementId& id, App& app);
// Fills the node; answers its index when one was created.
std::optional<size_t> finish_prepaint(Window& window, NodePrepaintScope scope, const Bounds<Pixels>& bounds,
                                      const FreshNode* fresh, std::shared_ptr<const ViewSnapshot> snapshot, App& app);

// Copies the prepaint outputs of the rendered frame's node `index` (with its subtree, when
// they came out whole) into the next frame; answers the copy's index there.
size_t replay_prepaint(Window& window, size_t index, bool reads_merged, App& app);

// Open around a view's paint.
struct NodePaintScope {
  std::optional<size_t> index;
  PaintIndex start;
  size_t hover_start = 0;
  ReadPositions reads;
};
NodePaintScope begin_paint(Window& window, std::optional<size_t> index, const GlobalElementId& id, App& app);
void finish_paint(Window& window, NodePaintScope scope, App& app);

// The paint of a replayed view: copies its recorded paint outputs, and those of the subtree
// copied with it, from the rendered frame. A hover answer or an opacity that changed
// invalidates the node and those around it for the next draw.
void paint_reused(Window& window, size_t index, App& app);

// Counts hover answers of a reused record as answers of the records being built.
void append_hover_reads(Window& window, std::span<const HoverRead> reads);

// Open around the prepaint and the paint of a draw deferred inside retained nodes (indices in
// the next frame's tree, outermost first): the nodes count as open, and what the draw reads
// (and, while painting, hovers) becomes theirs.
struct DeferredReadScope {
  std::vector<size_t> nodes;
  bool painting = false;
  size_t hover_start = 0;
  ReadPositions reads;
};
DeferredReadScope begin_deferred_draw_reads(Window& window, std::span<const size_t> nodes, bool painting, App& app);
// Every node of the scope takes the reads in its subtree's, the innermost as its own too.
void finish_deferred_draw_reads(Window& window, DeferredReadScope scope, App& app);

}  // namespace node_recording
}  // namespace brix

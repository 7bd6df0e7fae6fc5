#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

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

// Around a deferred draw's prepaint or paint: what it reads (and, painting, the hover answers
// it uses) goes to the nodes of the retained views it was deferred inside, which count as
// open meanwhile. Nothing when it was deferred outside every retained view.
void begin_deferred_draw(Window& window, std::span<const uint64_t> nodes, bool paint, App& app);
void finish_deferred_draw(Window& window, App& app);

// Counts hover answers of a reused record as answers of the records being built.
void append_hover_reads(Window& window, std::span<const HoverRead> reads);

}  // namespace node_recording
}  // namespace brix

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/app/entity_id_table.h"
#include "framework/fast/layers/hover_freeze.h"
#include "framework/fast/layers/input_invalidation.h"
#include "framework/fast/retained_tree.h"
#include "framework/fast/retained_view.h"
#include "framework/window/global_element_id.h"

namespace brix {

struct WindowLayers;

// What a window's retained path counted in its last draw, for tests and benchmarks.
struct RetainedDrawCounts {
  uint64_t views_rendered = 0;
  uint64_t nodes_replayed = 0;
  uint64_t nodes_spliced = 0;
  // Views taken from a retained layer's recording instead of rendering.
  uint64_t layer_views_reused = 0;
};

// A view element a given-up splice built, parked until the build that takes its place asks
// for it, with what its build claimed, asked for and read.
struct StashedViewElement {
  std::unique_ptr<StashedView, StashedViewDelete> element;
  std::vector<uint64_t> layout_keys;
  std::vector<ElementStateKey> state_keys;
  DependencySet reads;
  LayoutId root;
};

// The retained path's state of one window, kept in one record on the Window. The per-draw
// parts are emptied when a draw has built its frame; the invalidations noted in one draw are
// what the next draw refuses to reuse.
struct RetainedWindowState {
  RetainedWindowState();
  ~RetainedWindowState();
  RetainedWindowState(const RetainedWindowState&) = delete;
  RetainedWindowState& operator=(const RetainedWindowState&) = delete;

  // Elements not to reuse in this draw, and those paint found to rebuild in the next.
  GlobalElementIdSet invalidated_ids;
  GlobalElementIdSet pending_invalidations;
  // Indices (in the next frame's tree) of the nodes whose prepaint runs, and the ids of the
  // retained views whose prepaint or paint runs; the innermost last.
  std::vector<size_t> open_nodes;
  std::vector<GlobalElementId> open_node_ids;
  // The frame's hover answers in order, those recorded since they were last moved in, and per
  // open paint record the ranges of the list that nested records took.
  std::vector<HoverRead> hover_reads;
  // Recorded by the window's hover test, which answers without changing the window.
  mutable std::vector<HoverRead> pending_hover_reads;
  std::vector<std::vector<LogRange>> hover_read_ranges;
  // Per view rendered in this draw: the App's update counter when first seen, and around its
  // last render.
  EntityIdMap<uint64_t> seen_views;
  EntityIdMap<std::pair<uint64_t, uint64_t>> rendered_views;
  // Built view elements waiting to be taken in this frame's build; what nobody took goes
  // when the build ends.
  std::unordered_map<GlobalElementId, StashedViewElement, GlobalElementIdHash> stash;
  RetainedDrawCounts counts;
  // The window's retained layers.
  std::unique_ptr<WindowLayers> layers;
  // Shared with the listeners of hovered elements and the freeze's end timers, which outlive
  // neither the window nor its App but may outlive a frame.
  std::shared_ptr<HoverFreezeState> hover_freeze = std::make_shared<HoverFreezeState>();
  // Kept by the last input event when it was a scroll, until the next frame takes it.
  std::optional<ScrollSnapshot> scroll_snapshot;
  // The scale factor the rendered frame was drawn at: its scene is in device pixels, so
  // nothing of it serves at another scale.
  float frame_scale_factor = 0;

  // Moves the pending hover reads to the end of the frame's list.
  void drain_pending_hover_reads() {
    hover_reads.insert(hover_reads.end(), pending_hover_reads.begin(), pending_hover_reads.end());
    pending_hover_reads.clear();
  }
  // The start of a draw.
  void begin_draw() {
    counts = {};
    scroll_snapshot.reset();
  }
  // The end of a draw that built its frame.
  void finish_draw(float scale_factor) {
    frame_scale_factor = scale_factor;
    invalidated_ids = std::exchange(pending_invalidations, {});
    seen_views.clear();
    rendered_views.clear();
    stash.clear();
    hover_reads.clear();
    pending_hover_reads.clear();
  }
};

}  // namespace brix

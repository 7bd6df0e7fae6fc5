#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "framework/app/read_cells.h"
#include "framework/color/color.h"
#include "framework/elements/element.h"
#include "framework/fast/dependencies.h"
#include "framework/fast/retained_tree.h"
#include "framework/geometry/geometry.h"
#include "framework/window/element_state.h"
#include "framework/window/output_index.h"

namespace brix {

class Scene;

// Item indices [start, end) of a list.
struct KeyRange {
  uint64_t start = 0;
  uint64_t end = 0;
  bool contains(uint64_t key) const { return start <= key && key < end; }
  bool empty() const { return end <= start; }
  uint64_t size() const { return empty() ? 0 : end - start; }
  friend bool operator==(const KeyRange&, const KeyRange&) = default;
};
using KeySet = std::set<uint64_t>;

// What an item renderer noted just before it built an item's element, so that what it read
// and touched before the list's own hook ran counts for the item.
struct ListItemContext {
  uint64_t index = 0;
  uint64_t read_log = 0;
  uint64_t element_states = 0;
};

// A taken context with where the logs stood when the list took it.
struct TakenListItemContext {
  std::optional<ListItemContext> item;
  uint64_t layout_nodes = 0;
  uint64_t read_log = 0;
  uint64_t leases = 0;
  uint64_t element_states = 0;
};

// The item whose prepaint outputs are being recorded.
struct OpenListItem {
  uint64_t key = 0;
  PrepaintIndex start;
  uint64_t hitbox_masks = 0;
  uint64_t read_log = 0;
  uint64_t leases = 0;
};

// One build and measurement of an item, possibly one of several in a frame.
struct ListItemRegistration {
  std::vector<ElementStateKey> element_states;
  uint64_t key = 0;
  LogRange layout_nodes;
  LogRange read_log;
  LogRange leases;
};

// What one item's prepaint produced, closed when the next item opened or the layout ended.
struct ListItemRecord {
  std::vector<Bounds<Pixels>> hitbox_masks;
  std::vector<uint64_t> layout_nodes;
  std::vector<ElementStateKey> element_states;
  std::vector<LogRange> read_log_ranges;
  std::vector<LogRange> lease_ranges;
  uint64_t key = 0;
  PrepaintRange prepaint;
};

// One item painted in this frame, into the list's capture scene.
struct ListItemPaint {
  HoverReads hover_reads;
  uint64_t key = 0;
  LogRange operations;  // in the capture scene
  PaintRange paint;
  LogRange read_log;
  LogRange leases;
};

// A list's paint into its own scene, from which its painted items become entries.
struct ListLayerCapture {
  std::shared_ptr<Scene> scene;
  // The scene stands in for the window's while items paint, under a clip of its own.
  bool swapped = false;
  std::optional<Rgba> backdrop;  // only when swapped
  std::optional<ReadPositions> scope;
  uint64_t read_log_start = 0;
  PaintIndex paint_start;
  std::vector<ListItemPaint> item_paints;
  // The item being recorded: an item painted inside it is painted plainly.
  std::optional<uint64_t> painting_item;
};

// The first item the list layout laid out this frame, and where.
struct ListAnchor {
  uint64_t index = 0;
  Point<Pixels> origin;
};

// The three item sets a list's prepaint settles on for its kept entries.
struct ListRefreshSets {
  KeySet refresh;             // items painted again although their entries are kept
  KeySet stale;               // entries whose reads changed
  KeySet rebuild_next_frame;  // items that left the view holding element state
};

// One list's work in one frame: what its items produced while they were laid out and
// prepainted, and the plan its paint follows. Lives in the list layer for the frame only.
struct ListLayerState {
  uint64_t owner = 0;  // the list's identity, compared only
  // The dependency scope opened for the list; closed where the list's prepaint ends.
  std::optional<ReadPositions> dependency_scope;
  std::optional<OpenListItem> open_item;
  // The layout engine's node log length when the list began, and the length up to which
  // the log's nodes are attributed to items; absent while item recording is off.
  std::optional<std::pair<uint64_t, uint64_t>> layout_node_counts;
  std::optional<ListAnchor> anchor;
  std::vector<uint64_t> kept_keys;
  std::vector<ListItemRecord> item_records;
  std::vector<ListItemRegistration> registrations;
  std::vector<uint64_t> laid_out_items;
  // The items prepared beyond the laid-out ones, prepainted by the layer for its paint.
  std::vector<std::pair<uint64_t, AnyElement>> prepainted_items;
  // The list's paint, while it runs.
  std::optional<ListLayerCapture> capture;
  // What every item's dependency set starts from: the change counters when the list began.
  DependencySet list_dependencies;
  KeyRange prepared_range;
  KeyRange retained_range;
  ListRefreshSets refresh_sets;
  KeyRange visible_range;
  std::map<uint64_t, Bounds<Pixels>> item_bounds;
  Bounds<Pixels> viewport;
  Bounds<Pixels> region;
  Point<Pixels> snapped_offset;
  Point<float> translation;  // whole device pixels
  // When the state was made (the reference), and the list's own prepaint range.
  std::array<PrepaintIndex, 3> start_positions{};
  // The read log when the state was made, and around the kept reads merged into it.
  std::array<uint64_t, 3> dependency_positions{};
  bool keep = false;
  bool item_reuse_allowed = false;
};

}  // namespace brix

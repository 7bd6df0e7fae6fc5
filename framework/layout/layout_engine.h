#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "base/fx_hash.h"
#include "framework/geometry/geometry.h"
#include "framework/layout/measure_cache.h"
#include "framework/layout/measured_text.h"
#include "framework/layout/node_style.h"
#include "framework/style/style.h"
#include "framework/support/dense_probe_map.h"
#include "lib/flexbox/tree.h"

namespace brix {

class AnyElement;
class ElementWindow;

// What the engine has done, for tests and for retained views that compare counts before
// and after building a subtree.
struct LayoutCounters {
  uint64_t frames_ended = 0;
  uint64_t nodes_created = 0;
  uint64_t keys_claimed = 0;
  uint64_t nodes_removed = 0;
  uint64_t style_checks = 0;
  uint64_t style_sets = 0;
  uint64_t children_sets = 0;
  uint64_t measured_requests = 0;
  uint64_t measured_reused_by_check = 0;
  uint64_t measured_reused_by_remeasure = 0;
  uint64_t measure_calls = 0;
  uint64_t compute_passes = 0;
  uint64_t mutation_count = 0;
  uint64_t measured_reuse_count = 0;
  // Retained layers input events found replayed away from where they were recorded.
  uint64_t layers_invalidated_by_input = 0;
  // Retained layers written into a frame (from tiles or as a list), repainted, and the dirty
  // tiles the tiled ones handed the renderer.
  uint64_t layers_emitted = 0;
  uint64_t layers_repainted = 0;
  uint64_t dirty_tiles = 0;
  // List items painted into a list layer's entries afresh, and kept entries replayed.
  uint64_t list_items_painted = 0;
  uint64_t list_items_kept = 0;
};

// A node's computed layout as it stood when taken, to tell later whether layout moved it.
struct LayoutSnapshot {
  LayoutId node;
  flexbox::Layout layout;
};

// One key's node, kept from frame to frame while the key is requested.
struct ClaimEntry {
  LayoutId node;
  uint64_t claimed_frame = 0;
  uint64_t style_fingerprint = 0;
  // Measured leaves only: the cache the node's measure function records into, which it holds.
  const MeasureCache* measure_cache = nullptr;
  bool measured = false;
  bool claimed_while_measuring = false;         // never cleared
  std::shared_ptr<MeasuredText> element_state;  // text leaves only: the text that measures the node
};

// A window's layout: the per-frame element tree mapped onto a lib/flexbox tree whose nodes
// (and so their cached layouts) survive from frame to frame under the keys elements give.
// Works in device pixels: styles are converted with the scale factor, and bounds come back
// in logical pixels whose edges lie on whole device pixels. Main thread only.
class LayoutEngine {
 public:
  LayoutEngine();
  ~LayoutEngine();
  LayoutEngine(const LayoutEngine&) = delete;
  LayoutEngine& operator=(const LayoutEngine&) = delete;

  // A box with children (the ids its children's requests returned, in order).
  LayoutId request_layout(std::optional<uint64_t> key, const Style& style, float rem_size, float scale_factor,
                          std::span<const LayoutId> children);

  // A leaf sized by `measure`. With `carry_cache`, a reclaimed leaf keeps the measurements of
  // the last frame: it stays clean when the new function still gives every recorded answer.
  LayoutId request_measured_layout(std::optional<uint64_t> key, const Style& style, float rem_size, float scale_factor,
                                   MeasureFn measure, bool carry_cache);

  // A text leaf of the default style, measured by `text`. A key whose text of the last frame
  // was laid out alike keeps its node clean: the new text adopts the previous one's layout,
  // or answers every measurement recorded for the node as it was answered before. The window
  // and App are those the new text is measured with for that check.
  LayoutId request_measured_layout(std::optional<uint64_t> key, std::shared_ptr<MeasuredText> text, float rem_size,
                                   float scale_factor, Window* window, App* app);

  // Lays out the subtree of `root` in the room given (logical pixels). Measure functions
  // are handed the window and App given here.
  void compute_layout(LayoutId root, Size<AvailableSpace> available, float scale_factor, Window* window = nullptr,
                      App* app = nullptr);

  // The node's absolute bounds in logical pixels, both edges snapped to whole device pixels.
  Bounds<Pixels> layout_bounds(LayoutId node, float scale_factor);

  // Lays out the inside of a node again within its current box, which keeps its place.
  void relayout_in_place(LayoutId node, Size<AvailableSpace> available, float scale_factor, Window* window = nullptr,
                         App* app = nullptr);

  // Fixes a root's automatic width and height to the window's content size.
  void pin_root_size(LayoutId root, float width, float height, float scale_factor);

  void remove_node(LayoutId node);

  // Runs a measurement of a list item laid out as a root of its own: keys claimed meanwhile
  // are kept across frames in which the item is not measured.
  template <class F>
  decltype(auto) while_measuring(F&& measure) {
    ++measuring_depth_;
    struct Lower {
      uint64_t& depth;
      ~Lower() { --depth; }
    } lower{measuring_depth_};
    return measure();
  }

  // Measures a list item at `index` as a layout root of its own in `available`; like
  // while_measuring, the keys it claims are kept across frames in which it is not measured.
  // An item without an id of its own is measured under the id "brix::list_item" with its
  // index, so that its layout and state follow its index.
  Size<Pixels> call_measure(ElementWindow& window, AnyElement& item, uint64_t index, Size<AvailableSpace> available,
                            App& app);

  // Recording of claimed keys, for retained views: the mark to pass to nodes_since.
  size_t begin_recording();
  std::vector<uint64_t> nodes_since(size_t mark);
  // The keys recorded so far, for list items that attribute them without ending a recording.
  size_t recorded_count() const { return recorded_keys_.size(); }
  std::span<const uint64_t> recorded_keys() const { return recorded_keys_; }
  // Above 0 while a list item is being measured.
  uint64_t measuring_depth() const { return measuring_depth_; }

  // Claims for this frame, in one go, the keys a retained subtree recorded when it was built,
  // so that the subtree is reused without its elements asking for their nodes again. Claims
  // nothing and answers false when a key has no node any more, was claimed in this frame
  // already, or names a node that lost a child to another parent.
  bool nodes_present(std::span<const uint64_t> keys);
  // Claims for this frame those of the keys that have a node and are not claimed yet (a
  // replayed subtree's keys), recording them while a recording is open.
  void claim(std::span<const uint64_t> keys);
  // The same, but records every key that has a node, claimed now or before (a built
  // subtree taken over by another build, which must still collect its keys).
  void reclaim(std::span<const uint64_t> keys);
  // Undoes this frame's claims of the keys, so that they can be claimed again.
  void release_claims(std::span<const uint64_t> keys);
  // The current layouts of the keys' nodes, in order; keys without a node are skipped.
  std::vector<LayoutSnapshot> snapshot_layouts(std::span<const uint64_t> keys) const;
  // Whether every node still has the layout it had when snapshotted (floats compared, so a
  // NaN never matches).
  bool layouts_unchanged(std::span<const LayoutSnapshot> snapshots) const;
  // Whether `node` is `ancestor` or lies below it.
  bool is_within(LayoutId ancestor, LayoutId node) const;
  // How many keys this frame took over from retained subtrees without building them.
  uint64_t reuse_count() const { return reuse_count_; }

  // The window's end of frame: removes this frame's unkeyed nodes and the keys not claimed.
  void end_frame();

  const LayoutCounters& counters() const { return counters_; }
  LayoutCounters& counters() { return counters_; }
  const flexbox::Tree& tree() const { return tree_; }
  const ClaimEntry* claim(uint64_t key) const;
  bool lost_child(LayoutId parent) const { return lost_child_parents_.contains(id_key(parent)); }
  size_t unkeyed_count() const { return unkeyed_nodes_.size(); }

 private:
  enum class ClaimOutcome { Fresh, Claimed, NewKey };
  struct Claim {
    ClaimOutcome outcome;
    ClaimEntry* entry;  // when claimed
  };
  // A node's absolute place in the window this frame, by slot: its origin (the border box's
  // top-left corner, device pixels) and its bounds. Both are written together and invalidated
  // together, so one stamp serves both, and one record is read for a node and its parent.
  struct PlaceRecord {
    LayoutId node;
    uint32_t stamp = 0;
    Point<float> origin;
    Bounds<Pixels> bounds;
  };
  class LeafMeasure;

  // Ends the program: the id names no live node where the engine needs one.
  [[noreturn]] static void fail_invalid(LayoutId id);
  static uint64_t id_key(LayoutId id) { return (uint64_t{id.index} << 32) | id.version; }
  static LayoutId key_id(uint64_t key) { return {static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)}; }

  // A claim's key; only the default one, held by no claim, tests false.
  struct ClaimKey {
    uint64_t key = 0;
    bool held = false;
    explicit operator bool() const { return held; }
  };
  struct ClaimKeyHash {
    size_t operator()(const ClaimKey& key) const { return base::FxHash<uint64_t>()(key.key); }
  };
  struct SameClaimKey {
    bool operator()(const ClaimKey& a, uint64_t b) const { return a.key == b; }
    bool operator()(const ClaimKey& a, const ClaimKey& b) const { return a.key == b.key; }
  };
  // Claims lie in the order their keys were first requested, which is the order elements
  // request them again every frame.
  using ClaimMap = DenseProbeMap<ClaimKey, ClaimEntry, ClaimKeyHash, SameClaimKey>;

  ClaimEntry* find_claim(uint64_t key);
  Claim claim_key(std::optional<uint64_t> key);
  Claim claim_entry(uint64_t key, ClaimEntry* found);
  void register_node(std::optional<uint64_t> key, LayoutId node, uint64_t fingerprint, bool measured,
                     const MeasureCache* cache, std::shared_ptr<MeasuredText> element_state = nullptr);
  void update_style(ClaimEntry& entry, const Style& style, float rem_size, float scale_factor);
  // The style converted to a node style, taken from the last conversions when its fingerprint
  // is the same.
  const flexbox::Style& node_style_for(const Style& style, float rem_size, float scale_factor, uint64_t fingerprint);
  void update_children(LayoutId node, std::span<const LayoutId> children);
  void set_children(LayoutId node, std::span<const LayoutId> children);
  // A new measured leaf, with a cache of its own, or recording into `shared`.
  LayoutId new_measured_leaf(const flexbox::Style& style, MeasureFn&& measure, MeasureCache* shared);
  // Gives a reclaimed leaf the frame's measure function, its measurements kept or, with
  // `new_cache`, started afresh; returns the cache it records into.
  const MeasureCache* set_leaf_measure(LayoutId node, MeasureFn&& measure, bool new_cache);
  // The cache a measured leaf records into; null for a node without a measure function.
  MeasureCache* leaf_cache(LayoutId node);
  uint64_t default_style_fingerprint(float rem_size, float scale_factor);
  // Whether the key's text of the last frame lets `text` keep the node as it is laid out.
  LayoutAdoption reuse_text_leaf(const ClaimEntry& entry, MeasuredText& text, Window* window, App* app);
  void note_measured_width(LeafMeasure& leaf, LayoutId node, const Size<std::optional<float>>& known,
                           const Size<AvailableSpace>& available);
  void verify_pending_caches(Window* window, App* app);
  void final_measure(float scale_factor, Window* window, App* app);
  void invalidate_subtree_records(LayoutId root);
  void drop_node(LayoutId node);
  void evict_unclaimed();
  flexbox::Layout node_layout(LayoutId node) const;
  const flexbox::Style& node_style(LayoutId node) const;
  void replace_style(LayoutId node, flexbox::Style style);
  void mark_dirty(LayoutId node);

  // The fingerprint of the default style, which every text leaf has, at a rem size and scale.
  struct DefaultStyleFingerprint {
    float rem_size = 0;
    float scale_factor = 0;
    uint64_t fingerprint = 0;
  };

  flexbox::Tree tree_;
  LayoutCounters counters_;
  std::optional<DefaultStyleFingerprint> default_style_fingerprint_;
  std::vector<LayoutId> unkeyed_nodes_;
  std::vector<uint64_t> recorded_keys_;
  std::vector<LayoutId> pending_cache_checks_;  // reclaimed leaves whose carried cache awaits its check
  std::vector<LayoutId> verifying_;             // during a check
  ClaimMap claims_;
  base::FxHashMap<uint64_t, flexbox::Style> saved_root_styles_;
  std::vector<LayoutId> measured_leaves_;  // measured in the current pass, each once
  base::FxHashSet<uint64_t> lost_child_parents_;
  base::FxHashSet<uint64_t> roots_computed_;
  std::vector<PlaceRecord> places_;
  std::vector<LayoutId> work_stack_;
  StyleFingerprints fingerprints_;
  // The last few conversions: siblings of one style (a list's items, a cell's texts) are
  // converted once, and so is their parent's style between them, as children are requested
  // before their parent. Equal fingerprints already stand for equal inputs when a node's style
  // is kept.
  struct Conversion {
    std::optional<uint64_t> fingerprint;
    flexbox::Style style;
  };
  std::array<Conversion, 4> conversions_;
  size_t next_conversion_ = 0;  // the slot the next new conversion replaces
  // What nodes_present stamped so far, to put back when it refuses: the entry, its claimed
  // frame and its flag of being claimed while measuring.
  std::vector<std::tuple<ClaimEntry*, uint64_t, bool>> present_stamps_;
  uint64_t frame_number_ = 0;
  uint64_t claimed_this_frame_ = 0;
  uint64_t reuse_count_ = 0;
  uint64_t recording_depth_ = 0;
  uint64_t measuring_depth_ = 0;
  uint32_t place_stamp_ = 1;
};

}  // namespace brix

/*
 * Keeps a tree of layout nodes alive between frames and lets each frame's requests take those
 * nodes over by key. A request either claims its key's node and brings its style, children and
 * measure function up to date, or creates a node, which is dropped at the end of the frame if it
 * could not be filed under a key. compute_layout first checks carried measurements, then runs the
 * tree, then measures again the leaves whose final width differs from the last one tried. The
 * methods share claims_, where a claimed_frame equal to frame_number_ means taken in this frame.
 * end_frame closes the cycle: it evicts unclaimed entries and advances the frame number, which
 * frees the remaining claims for the next frame.
 */
#include "framework/layout/layout_engine.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/panic.h"
#include "framework/layout/node_style.h"
#include "framework/layout/slot_records.h"

namespace brix {

namespace {

// Unwraps a result of the tree. A failure means that the engine itself passed something wrong, so
// it is fatal here and callers have no error path.
template <class T>
T expect(base::Result<T> result) {
  if (!result)
    base::fatal(fmt::format("layout engine errors should be avoided by construction: {}", result.error().to_string()));
  // A Result<void> has no value to move out, so for it the function just returns.
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Whether the entry's key equals itself: one holding a NaN never does.
bool key_equals_itself(const MeasureEntry& entry) {
  // An absent size has no number to compare and counts as equal. The same goes for a space that is
  // not definite, whose value is not looked at.
  auto known = [](const std::optional<float>& v) { return !v || *v == *v; };
  auto room = [](const AvailableSpace& space) { return !space.is_definite() || space.value == space.value; };
  return known(entry.known.width) && known(entry.known.height) && room(entry.available.width) &&
         room(entry.available.height);
}

}  // namespace

void LayoutEngine::fail_invalid(LayoutId id) {
  base::fatal(fmt::format("invalid LayoutId {}v{}", id.index, id.version));
}

// A measured leaf's function as the tree holds it: the caller's measure, whose every answer
// is recorded in the leaf's cache. The cache lives in it, so that a leaf costs one allocation;
// the leaf's claim reads it there.
class LayoutEngine::LeafMeasure final : public flexbox::MeasureContext {
 public:
  // With `shared`, the answers go to that cache of another leaf instead: a second node of a
  // key in one frame records into the measurements of the key's node, which outlives it.
  LeafMeasure(MeasureFn measure, MeasureCache* shared)
      : measure_(std::move(measure)), cache_(shared ? shared : &own_cache_) {}
  // cache_ may point at own_cache_ inside this very object; a copy would go on recording into the
  // object it was copied from.
  LeafMeasure(const LeafMeasure&) = delete;
  LeafMeasure& operator=(const LeafMeasure&) = delete;

  // A reclaimed leaf takes the frame's new function in place of the old one, and keeps its
  // measurements unless they are to start afresh.
  void replace(MeasureFn&& measure, bool new_cache) {
    measure_ = std::move(measure);
    if (new_cache) {
      // Starting afresh also ends any sharing: from here on the leaf records into its own cache,
      // whatever cache it used before.
      own_cache_.start_over();
      cache_ = &own_cache_;
    }
  }

  Size<float> operator()(const MeasureInput& input) {
    Size<float> size = measure_(input);
    // The answer is recorded as the caller's measure gave it, in logical pixels, before
    // compute_layout scales it and rounds it up. The checks in verify_pending_caches therefore
    // compare unrounded sizes.
    record({input.known, input.available, size.width, size.height});
    return size;
  }

  // The caller's measure alone, for a caller that records the answer itself.
  Size<float> measure(const MeasureInput& input) { return measure_(input); }
  void record(const MeasureEntry& entry) { cache_->record(entry); }
  const MeasureCache& cache() const { return *cache_; }
  MeasureCache* cache() { return cache_; }

  // The width under which the leaf was last measured in the current pass, kept with what it
  // is measured by, which every measurement reaches anyway.
  struct PassWidth {
    bool listed = false;  // in the engine's list of leaves measured in the pass
    bool has_width = false;
    // Means something only while has_width is true; otherwise it holds whatever value an
    // indefinite space carried.
    float width = 0;
  };
  PassWidth pass_width;

 private:
  MeasureFn measure_;
  // Left unused while cache_ points at another leaf's cache.
  MeasureCache own_cache_;
  MeasureCache* cache_;
};

LayoutEngine::LayoutEngine() : tree_(16) {}
LayoutEngine::~LayoutEngine() = default;

// The cast only lets both overloads share one lookup: find_claim changes nothing, and the entry is
// handed out as const.
const ClaimEntry* LayoutEngine::claim(uint64_t key) const { return const_cast<LayoutEngine*>(this)->find_claim(key); }

// Returns a pointer to the entry inside claims_, or null for an unknown key. The methods here
// finish with it before they add or erase a claim.
ClaimEntry* LayoutEngine::find_claim(uint64_t key) {
  size_t found = claims_.find(key, base::FxHash<uint64_t>()(key));
  return found == ClaimMap::npos ? nullptr : &claims_.at(found).value;
}

LayoutEngine::Claim LayoutEngine::claim_key(std::optional<uint64_t> key) {
  if (!key) return {ClaimOutcome::Fresh, nullptr};
  return claim_entry(*key, find_claim(*key));
}

// `found` must be the entry of `key`, or null if there is none; passing it in spares a second
// lookup. NewKey tells the caller to file its new node under the key, Fresh to leave the node
// unkeyed.
LayoutEngine::Claim LayoutEngine::claim_entry(uint64_t key, ClaimEntry* found) {
  if (!found) return {ClaimOutcome::NewKey, nullptr};
  ClaimEntry& entry = *found;
  // A key asked for twice in one frame: the second request gets a node of its own.
  if (entry.claimed_frame == frame_number_) return {ClaimOutcome::Fresh, nullptr};
  // The stamp lets an entry be counted once per frame at most. end_frame relies on that when it
  // compares claimed_this_frame_ with the size of claims_.
  entry.claimed_frame = frame_number_;
  if (measuring_depth_ > 0) entry.claimed_while_measuring = true;
  ++claimed_this_frame_;
  ++counters_.keys_claimed;
  if (recording_depth_ > 0) recorded_keys_.push_back(key);
  return {ClaimOutcome::Claimed, &entry};
}

void LayoutEngine::register_node(std::optional<uint64_t> key, LayoutId node, uint64_t fingerprint, bool measured,
                                 const MeasureCache* cache, std::shared_ptr<MeasuredText> element_state) {
  if (!key) {
    // Unkeyed nodes are not in claims_, so they are not counted as claimed either; this list is
    // what end_frame removes them by.
    unkeyed_nodes_.push_back(node);
    return;
  }
  // The request found no entry for the key, so it is added without looking it up again.
  claims_.add({ClaimKey{*key, true}, ClaimEntry{node, frame_number_, fingerprint, cache, measured, measuring_depth_ > 0,
                                                std::move(element_state)}},
              base::FxHash<uint64_t>()(*key));
  // The entry was added with this frame's stamp, so it must be counted like a claimed one.
  // Otherwise end_frame would see more entries than claims and walk them all for nothing.
  ++claimed_this_frame_;
  if (recording_depth_ > 0) recorded_keys_.push_back(*key);
}

LayoutId LayoutEngine::request_layout(std::optional<uint64_t> key, const Style& style, float rem_size,
                                      float scale_factor, std::span<const LayoutId> children) {
  Claim claim = claim_key(key);
  if (claim.outcome != ClaimOutcome::Claimed) {
    ++counters_.nodes_created;
    ++counters_.mutation_count;
    uint64_t fingerprint = fingerprints_.of(style, rem_size, scale_factor);
    LayoutId node = tree_.new_leaf(node_style_for(style, rem_size, scale_factor, fingerprint));
    if (!children.empty()) set_children(node, children);
    // A second request of a key in one frame comes out as Fresh and is registered without the key,
    // so the entry keeps pointing at the first node.
    register_node(claim.outcome == ClaimOutcome::NewKey ? key : std::nullopt, node, fingerprint, false, nullptr);
    return node;
  }
  ClaimEntry& entry = *claim.entry;
  update_style(entry, style, rem_size, scale_factor);
  update_children(entry.node, children);
  if (entry.measured) {
    // The key was a measured leaf and is a plain box now.
    entry.measured = false;
    // The pointer leads into the leaf's measure context, which the tree is told to give up below,
    // so it is cleared first. The node is then marked dirty because its style and children may be
    // unchanged although it is no longer sized by a measure function.
    entry.measure_cache = nullptr;
    entry.element_state.reset();
    expect(tree_.set_context(entry.node, nullptr));
    mark_dirty(entry.node);
  }
  return entry.node;
}

void LayoutEngine::update_style(ClaimEntry& entry, const Style& style, float rem_size, float scale_factor) {
  uint64_t fingerprint = fingerprints_.of(style, rem_size, scale_factor);
  ++counters_.style_checks;
  if (fingerprint == entry.style_fingerprint) return;
  // Stored even when the converted styles turn out equal below, so that the next request with the
  // same inputs stops at the fingerprint comparison.
  entry.style_fingerprint = fingerprint;
  const flexbox::Style& converted = node_style_for(style, rem_size, scale_factor, fingerprint);
  uint64_t node_key = id_key(entry.node);
  // A node with a saved style is compared with that one, not with the style the tree holds at the
  // moment, so an unchanged request leaves the tree's style alone. A real change discards the
  // saved style and puts the new one in the tree.
  auto saved = saved_root_styles_.find(node_key);
  const flexbox::Style& current = saved != saved_root_styles_.end() ? saved->second : node_style(entry.node);
  if (converted == current) return;
  if (saved != saved_root_styles_.end()) saved_root_styles_.erase(saved);
  ++counters_.style_sets;
  ++counters_.mutation_count;
  replace_style(entry.node, converted);
  mark_dirty(entry.node);
}

// The reference points into one of the four slots of conversions_ and holds only until that slot
// is reused, so callers pass it on at once. On a miss the slots are replaced in turn: 0, 1, 2, 3,
// then 0 again, whether or not a slot was used lately.
const flexbox::Style& LayoutEngine::node_style_for(const Style& style, float rem_size, float scale_factor,
                                                   uint64_t fingerprint) {
  for (const Conversion& conversion : conversions_) {
    if (conversion.fingerprint == fingerprint) return conversion.style;
  }
  Conversion& conversion = conversions_[next_conversion_];
  next_conversion_ = (next_conversion_ + 1) % conversions_.size();
  conversion.style = style.to_node_style(rem_size, scale_factor);
  conversion.fingerprint = fingerprint;
  return conversion.style;
}

void LayoutEngine::update_children(LayoutId node, std::span<const LayoutId> children) {
  // The parent is being given its children for this frame, so an earlier loss no longer matters.
  // This has to happen before the early return, or a parent whose list already matches would stay
  // marked and nodes_present would keep refusing it.
  if (!lost_child_parents_.empty()) lost_child_parents_.erase(id_key(node));
  std::span<const LayoutId> current = tree_.children(node);
  // The order counts: the same children in another order are set again.
  if (std::equal(current.begin(), current.end(), children.begin(), children.end())) return;
  ++counters_.children_sets;
  ++counters_.mutation_count;
  set_children(node, children);
}

void LayoutEngine::set_children(LayoutId node, std::span<const LayoutId> children) {
  for (LayoutId child : children) {
    // Checked before the tree is asked about the child's parent; a dead child ends the program.
    if (!tree_.is_live(child)) fail_invalid(child);
    std::optional<LayoutId> parent = tree_.parent(child);
    // The child is about to leave its former parent, whose retained content no longer matches its
    // node. The mark makes nodes_present refuse that parent's key until its children are requested
    // again or the node is dropped.
    if (parent && *parent != node) lost_child_parents_.insert(id_key(*parent));
  }
  expect(tree_.set_children(node, children));
}

LayoutId LayoutEngine::new_measured_leaf(const flexbox::Style& style, MeasureFn&& measure, MeasureCache* shared) {
  ++counters_.nodes_created;
  ++counters_.mutation_count;
  return tree_.new_leaf_with_context(style, std::make_unique<LeafMeasure>(std::move(measure), shared));
}

const MeasureCache* LayoutEngine::set_leaf_measure(LayoutId node, MeasureFn&& measure, bool new_cache) {
  // A context found here is taken to be a LeafMeasure, the type the engine gives its measured
  // leaves. A node without one was a plain box until now and gets a new leaf with an empty cache.
  if (auto* leaf = static_cast<LeafMeasure*>(tree_.context(node))) {
    leaf->replace(std::move(measure), new_cache);
    return &std::as_const(*leaf).cache();
  }
  auto leaf = std::make_unique<LeafMeasure>(std::move(measure), nullptr);
  const MeasureCache* cache = &std::as_const(*leaf).cache();
  expect(tree_.set_context(node, std::move(leaf)));
  return cache;
}

MeasureCache* LayoutEngine::leaf_cache(LayoutId node) {
  auto* leaf = static_cast<LeafMeasure*>(tree_.context(node));
  return leaf ? leaf->cache() : nullptr;
}

LayoutId LayoutEngine::request_measured_layout(std::optional<uint64_t> key, const Style& style, float rem_size,
                                               float scale_factor, MeasureFn measure, bool carry_cache) {
  ++counters_.measured_requests;
  // Looked up before claiming, because the entry is also needed when the claim fails: on a second
  // request of the key in one frame, the new node records into the cache of the entry's node.
  ClaimEntry* previous = key ? find_claim(*key) : nullptr;
  // Carrying needs at least one recorded answer; with none there is nothing to check the new
  // function against, and the leaf is handled as changed.
  bool carried = carry_cache && previous && previous->measure_cache && previous->measure_cache->holds_measurements();

  Claim claimed = key ? claim_entry(*key, previous) : Claim{ClaimOutcome::Fresh, nullptr};
  if (claimed.outcome != ClaimOutcome::Claimed) {
    uint64_t fingerprint = fingerprints_.of(style, rem_size, scale_factor);
    LayoutId node = new_measured_leaf(node_style_for(style, rem_size, scale_factor, fingerprint), std::move(measure),
                                      carried ? leaf_cache(previous->node) : nullptr);
    bool new_key = claimed.outcome == ClaimOutcome::NewKey;
    register_node(new_key ? key : std::nullopt, node, fingerprint, true, new_key ? leaf_cache(node) : nullptr);
    return node;
  }
  ClaimEntry& entry = *claimed.entry;
  update_style(entry, style, rem_size, scale_factor);
  update_children(entry.node, {});
  // set_leaf_measure returns the cache in use, which is a different one if the node was a plain
  // box before, so the entry's pointer is refreshed every time.
  ++counters_.measured_reuse_count;
  // A carried cache is the leaf's own, which goes on as it is.
  entry.measure_cache = set_leaf_measure(entry.node, std::move(measure), !carried);
  if (carried) {
    // The node stays clean for now. verify_pending_caches settles it in the next compute_layout,
    // and end_frame marks it dirty if no pass came in between.
    pending_cache_checks_.push_back(entry.node);
  } else {
    mark_dirty(entry.node);
  }
  entry.measured = true;
  entry.element_state.reset();
  return entry.node;
}

void LayoutEngine::compute_layout(LayoutId root, Size<AvailableSpace> available, float scale_factor, Window* window,
                                  App* app) {
  // A second pass from the same root in one frame may move what the first one placed.
  if (!roots_computed_.insert(id_key(root)).second) invalidate_subtree_records(root);
  // Only a definite space has a length to convert; other kinds pass through unchanged. The tree
  // works in device pixels, so 100 logical pixels at scale 1.5 become 150.
  auto scaled = [&](AvailableSpace space) {
    return space.is_definite() ? AvailableSpace::definite(space.value * scale_factor) : space;
  };
  flexbox::AvailableSize device{scaled(available.width), scaled(available.height)};

  // Must come before the tree runs, since it decides which carried leaves are dirty, and the pass
  // has to see that.
  verify_pending_caches(window, app);

  uint64_t calls = 0;
  auto logical_known = [&](const std::optional<float>& v) {
    return v ? std::optional<float>(*v / scale_factor) : std::nullopt;
  };
  auto logical_space = [&](AvailableSpace space) {
    return space.is_definite() ? AvailableSpace::definite(space.value / scale_factor) : space;
  };
  // Translates between the tree's device pixels and the logical pixels of measure functions.
  // Answers are raised to at least 0 and rounded up to whole device pixels, so that content is not
  // cut short: a width of 10.2 at scale 1.5 is 15.3 and becomes 16.
  flexbox::MeasureFunction measure = [&](const flexbox::MeasureRequest& request) {
    MeasureInput input{{logical_known(request.known.width), logical_known(request.known.height)},
                       {logical_space(request.available.width), logical_space(request.available.height)},
                       window,
                       app};
    auto& leaf = static_cast<LeafMeasure&>(request.context);
    Size<float> size = leaf(input);
    ++calls;
    note_measured_width(leaf, request.node, input.known, input.available);
    return flexbox::Size<float>{std::ceil(base::float_max(size.width, 0.0f) * scale_factor),
                                std::ceil(base::float_max(size.height, 0.0f) * scale_factor)};
  };
  expect(tree_.compute_layout(root, device, measure));
  ++counters_.compute_passes;
  counters_.measure_calls += calls;
  final_measure(scale_factor, window, app);
}

void LayoutEngine::note_measured_width(LeafMeasure& leaf, LayoutId node, const Size<std::optional<float>>& known,
                                       const Size<AvailableSpace>& available) {
  LeafMeasure::PassWidth& record = leaf.pass_width;
  // A leaf may be measured several times in one pass. It is listed on the first call only, while
  // the width below is overwritten by each call, so the last one stands.
  if (!record.listed) {
    record.listed = true;
    measured_leaves_.push_back(node);
  }
  record.has_width = known.width.has_value() || available.width.is_definite();
  // A known width wins over the available one, as it is the size the leaf is told to have.
  record.width = known.width ? *known.width : available.width.value;
}

void LayoutEngine::verify_pending_caches(Window* window, App* app) {
  // Taken out by a swap with a list emptied last time, so both keep their room.
  verifying_.swap(pending_cache_checks_);
  // The entries are copied out because recording reorders the cache while they are being walked.
  std::array<MeasureEntry, MeasureCache::kMaxEntries> entries;
  for (LayoutId node : verifying_) {
    auto* leaf = static_cast<LeafMeasure*>(tree_.context(node));
    size_t count = leaf ? std::as_const(*leaf).cache().copy_entries(entries) : 0;
    // Recording an answer equal to its entry only moves the entry to the end; done for every
    // entry in order, that leaves the cache as it was. So the answers are recorded only when
    // one differs, or when an entry's key is not equal to itself (a NaN) and would be added
    // again rather than moved.
    size_t agreed = 0;
    bool all_keys_match = true;
    std::optional<Size<float>> differing;
    for (; leaf && agreed < count; ++agreed) {
      const MeasureEntry& entry = entries[agreed];
      ++counters_.measure_calls;
      // Calls the measure alone, not the leaf's call operator, which would record every answer
      // straight away.
      Size<float> size = leaf->measure(MeasureInput{entry.known, entry.available, window, app});
      all_keys_match = all_keys_match && key_equals_itself(entry);
      if (size.width != entry.width || size.height != entry.height) {
        differing = size;
        break;
      }
    }
    if (leaf && (differing || !all_keys_match)) {
      // The entries before the differing one are recorded again first, so that the differing
      // answer ends up after them, as if each measurement had been recorded as it was made.
      for (size_t i = 0; i < agreed; ++i) leaf->record(entries[i]);
    }
    if (differing) {
      leaf->record({entries[agreed].known, entries[agreed].available, differing->width, differing->height});
      ++counters_.mutation_count;
      mark_dirty(node);
      continue;
    }
    ++counters_.measured_reused_by_remeasure;
    // A leaf that stays clean may not be measured by the tree at all in this pass. Noting its
    // latest recorded measurement puts it on the list, so that final_measure still compares that
    // width with the box it gets.
    if (count > 0) note_measured_width(*leaf, node, entries[count - 1].known, entries[count - 1].available);
  }
  verifying_.clear();
}

// After a pass every measured leaf has been measured at least once at the content size it
// finally got, so that what it shows matches the box it was given.
void LayoutEngine::final_measure(float scale_factor, Window* window, App* app) {
  for (size_t i = 0; i < measured_leaves_.size(); ++i) {
    LayoutId node = measured_leaves_[i];
    auto* leaf = static_cast<LeafMeasure*>(tree_.context(node));
    const flexbox::Layout* layout = tree_.layout_ref(node);
    if (!leaf || !layout) continue;
    LeafMeasure::PassWidth measured = leaf->pass_width;
    // Cleared so that the next pass can list the leaf again; left set, note_measured_width would
    // skip it and final_measure would not visit it.
    leaf->pass_width.listed = false;
    // The content box is what remains inside padding and border, and at least 0. A box 120 device
    // pixels wide with 10 of padding and 1 of border on each side leaves 98, which is 49 logical
    // pixels at scale 2.
    float content_width = base::float_max(
        layout->size.width - layout->padding.left - layout->padding.right - layout->border.left - layout->border.right,
        0.0f);
    float content_height = base::float_max(
        layout->size.height - layout->padding.top - layout->padding.bottom - layout->border.top - layout->border.bottom,
        0.0f);
    Size<float> content{content_width / scale_factor, content_height / scale_factor};
    // Only the width decides: a leaf last measured at its final width is left alone, whatever its
    // height. Otherwise it is measured once more with both sizes known, and that answer goes into
    // its cache too.
    if (measured.has_width && measured.width == content.width) continue;
    ++counters_.measure_calls;
    (*leaf)(MeasureInput{{content.width, content.height},
                         {AvailableSpace::definite(content.width), AvailableSpace::definite(content.height)},
                         window,
                         app});
  }
  measured_leaves_.clear();
}

void LayoutEngine::remove_node(LayoutId node) { expect(tree_.remove(node)); }

// Recordings may nest and share one list; the mark is where this one begins. With key 1 recorded
// by the outer one and key 2 by an inner one with mark 1, the inner gets {2} and the outer, with
// mark 0, gets {1, 2}.
size_t LayoutEngine::begin_recording() {
  ++recording_depth_;
  return recorded_keys_.size();
}

// Ends one recording, so each begin_recording needs exactly one call. The list is cleared only
// when the outermost recording ends, as the outer ones still need the keys of those inside them.
std::vector<uint64_t> LayoutEngine::nodes_since(size_t mark) {
  if (mark > recorded_keys_.size()) {
    base::fatal(fmt::format("recording mark {} is beyond the {} recorded keys", mark, recorded_keys_.size()));
  }
  std::vector<uint64_t> keys(recorded_keys_.begin() + static_cast<ptrdiff_t>(mark), recorded_keys_.end());
  if (recording_depth_ > 0 && --recording_depth_ == 0) recorded_keys_.clear();
  return keys;
}

bool LayoutEngine::nodes_present(std::span<const uint64_t> keys) {
  // Keys are stamped (and recorded) as they are checked, in one walk over the claims; a
  // refusal puts back the stamps of those before it.
  present_stamps_.clear();
  size_t recorded = recorded_keys_.size();
  bool check_lost = !lost_child_parents_.empty();
  auto stamped_here = [&](const ClaimEntry* entry) {
    // A linear search, but reached only for a key that already carries this frame's stamp, which
    // is either a repeat in `keys` or a reason to refuse.
    return std::any_of(present_stamps_.begin(), present_stamps_.end(),
                       [&](const auto& stamp) { return std::get<0>(stamp) == entry; });
  };
  for (uint64_t key : keys) {
    ClaimEntry* entry = find_claim(key);
    bool claimed_before = entry && entry->claimed_frame == frame_number_;
    if (claimed_before && stamped_here(entry)) continue;  // a key named twice
    if (!entry || claimed_before || (check_lost && lost_child_parents_.contains(id_key(entry->node)))) {
      for (auto [claimed, frame, while_measuring] : present_stamps_) {
        claimed->claimed_frame = frame;
        claimed->claimed_while_measuring = while_measuring;
      }
      // Cuts off the keys this call recorded, so a refusal leaves the recording as it was.
      recorded_keys_.resize(recorded);
      return false;
    }
    present_stamps_.push_back({entry, entry->claimed_frame, entry->claimed_while_measuring});
    entry->claimed_frame = frame_number_;
    if (measuring_depth_ > 0) entry->claimed_while_measuring = true;
    if (recording_depth_ > 0) recorded_keys_.push_back(key);
  }
  // Counted only once the whole list has passed, so a refusal has no counts to undo. The stamps
  // are counted rather than the keys, because a key named twice claims one entry: {1, 1, 2} adds
  // 2.
  claimed_this_frame_ += present_stamps_.size();
  counters_.keys_claimed += present_stamps_.size();
  reuse_count_ += keys.size();
  return true;
}

void LayoutEngine::claim(std::span<const uint64_t> keys) {
  if (claims_.empty()) return;
  for (uint64_t key : keys) {
    ClaimEntry* entry = find_claim(key);
    // Keys already claimed are passed over and so not recorded a second time; reclaim differs in
    // just that.
    if (entry && entry->claimed_frame != frame_number_) claim_entry(key, entry);
  }
}

void LayoutEngine::reclaim(std::span<const uint64_t> keys) {
  if (claims_.empty()) return;
  for (uint64_t key : keys) {
    ClaimEntry* entry = find_claim(key);
    if (!entry) continue;
    if (entry->claimed_frame != frame_number_) {
      entry->claimed_frame = frame_number_;
      if (measuring_depth_ > 0) entry->claimed_while_measuring = true;
      ++claimed_this_frame_;
      ++counters_.keys_claimed;
    }
    if (recording_depth_ > 0) recorded_keys_.push_back(key);
  }
}

void LayoutEngine::release_claims(std::span<const uint64_t> keys) {
  if (claims_.empty()) return;
  for (uint64_t key : keys) {
    ClaimEntry* entry = find_claim(key);
    if (!entry || entry->claimed_frame != frame_number_) continue;
    // Any value other than the current frame would free the key; the previous one makes its age 1.
    // In frame 0 this wraps to the largest uint64_t, and the unsigned subtraction in
    // evict_unclaimed still gives 1. Unless claimed again before end_frame, the entry counts as
    // unclaimed there.
    entry->claimed_frame = frame_number_ - 1;
    if (claimed_this_frame_ > 0) --claimed_this_frame_;
    if (reuse_count_ > 0) --reuse_count_;
  }
}

std::vector<LayoutSnapshot> LayoutEngine::snapshot_layouts(std::span<const uint64_t> keys) const {
  // Keys without a node are left out, so the result can be shorter than `keys` and its positions
  // need not match; each snapshot therefore carries its node.
  std::vector<LayoutSnapshot> snapshots;
  snapshots.reserve(keys.size());
  for (uint64_t key : keys) {
    if (const ClaimEntry* entry = claim(key)) snapshots.push_back({entry->node, node_layout(entry->node)});
  }
  return snapshots;
}

// The snapshotted nodes must still be live, as node_layout ends the program for a dead one. An
// empty list counts as unchanged.
bool LayoutEngine::layouts_unchanged(std::span<const LayoutSnapshot> snapshots) const {
  return std::all_of(snapshots.begin(), snapshots.end(),
                     [&](const LayoutSnapshot& snapshot) { return node_layout(snapshot.node) == snapshot.layout; });
}

bool LayoutEngine::is_within(LayoutId ancestor, LayoutId node) const {
  node_style(node);  // a dead node fails here
  for (std::optional<LayoutId> at = node; at; at = tree_.parent(*at)) {
    if (*at == ancestor) return true;
  }
  return false;
}

void LayoutEngine::drop_node(LayoutId node) {
  uint64_t node_key = id_key(node);
  // Both tables are keyed by node id, so their entries go together with the node.
  saved_root_styles_.erase(node_key);
  lost_child_parents_.erase(node_key);
  remove_node(node);
  ++counters_.nodes_removed;
}

void LayoutEngine::end_frame() {
  // No pass has checked these carried caches, so their old layouts cannot be relied on. It is done
  // before any node is dropped, because marking a dead node is fatal.
  for (LayoutId node : pending_cache_checks_) mark_dirty(node);
  pending_cache_checks_.clear();
  ++counters_.frames_ended;
  for (LayoutId node : unkeyed_nodes_) drop_node(node);
  unkeyed_nodes_.clear();
  // Each entry is counted once per frame at most, so equal numbers mean that all were claimed and
  // the walk can be skipped. With 5 claims and 3 claimed in this frame, the walk runs.
  if (claims_.size() > claimed_this_frame_) evict_unclaimed();
  claimed_this_frame_ = 0;
  reuse_count_ = 0;
  // Advanced only after eviction, which measures ages against the frame now ending.
  ++frame_number_;
  // Raising the stamp makes all place records stale without touching them. When it wraps to 0, the
  // value an unwritten record has, the records are reset and counting restarts at 1, so that no
  // old record can match by chance.
  auto advance = [](uint32_t& stamp, auto& records) {
    if (++stamp == 0) {
      std::fill(records.begin(), records.end(), typename std::decay_t<decltype(records)>::value_type{});
      stamp = 1;
    }
  };
  advance(place_stamp_, places_);
  roots_computed_.clear();
}

// Nodes built while measuring (list items) survive frames without their key, youngest first,
// at most 8192 of them and for fewer than 240 frames; every other node goes at once.
void LayoutEngine::evict_unclaimed() {
  constexpr uint64_t kMaxAge = 240;
  constexpr uint64_t kMaxKept = 8192;
  // Counts the entries that may be kept by how many frames ago they were last claimed. Age 0,
  // claimed in this frame, is left out since those stay anyway.
  std::array<uint64_t, kMaxAge> by_age{};
  claims_.for_each([&](const ClaimMap::Entry& claim) {
    uint64_t age = frame_number_ - claim.value.claimed_frame;
    if (claim.value.claimed_while_measuring && age >= 1 && age < kMaxAge) ++by_age[age];
  });
  uint64_t threshold = kMaxAge;
  uint64_t kept = 0;
  // Finds the youngest age at which the limit is passed; that age and all older ones go as a
  // whole. With 5000 entries of age 1, 3000 of age 2 and 500 of age 3, the sum reaches 8500 at age
  // 3, so the threshold is 3 and 8000 are kept.
  for (uint64_t age = 1; age < kMaxAge; ++age) {
    kept += by_age[age];
    if (kept > kMaxKept) {
      threshold = age;
      break;
    }
  }
  auto evicted = [&](const ClaimMap::Entry& claim) {
    const ClaimEntry& entry = claim.value;
    uint64_t age = frame_number_ - entry.claimed_frame;
    bool unclaimed = entry.claimed_frame != frame_number_;
    return unclaimed && (!entry.claimed_while_measuring || age >= threshold);
  };
  // Nodes are dropped while their entries still exist, since the entries hold the ids. Nothing is
  // stamped between the two walks, so the predicate picks the same entries both times.
  claims_.for_each([&](const ClaimMap::Entry& claim) {
    if (evicted(claim)) drop_node(claim.value.node);
  });
  claims_.erase_if(evicted);
}

flexbox::Layout LayoutEngine::node_layout(LayoutId node) const {
  base::Result<flexbox::Layout> layout = tree_.layout(node);
  if (!layout) fail_invalid(node);
  return *layout;
}

// Returns a reference to the tree's own style, so it is read before replace_style is called for
// the node.
const flexbox::Style& LayoutEngine::node_style(LayoutId node) const {
  base::Result<const flexbox::Style*> style = tree_.style(node);
  if (!style) fail_invalid(node);
  return **style;
}

void LayoutEngine::replace_style(LayoutId node, flexbox::Style style) {
  expect(tree_.set_style(node, std::move(style)));
}

void LayoutEngine::mark_dirty(LayoutId node) { expect(tree_.mark_dirty(node)); }

}  // namespace brix

/*
 * Sorts a list layer's entries into those to refresh now, those to rebuild next frame and those to
 * replay. stale_items finds the keys that left the view, checks recorded hover answers against a
 * hit test over last frame's hitboxes, then adds flagged items and the caller's stale keys. The
 * layer is only read, so its flags stay set.
 */
#include "framework/fast/layers/list_stale_items.h"

#include <algorithm>
#include <vector>

namespace brix::list_stale_items {
namespace {

// A freeze holds hover answers this long after the scroll that began it.
constexpr uint64_t kFreezeHoldNs = 100'000'000;
constexpr uint8_t kFreezeUntilMoved = 2;

// Keys visible at the layer's last recorded frame that are out of view now and cannot simply
// be kept: no entry stands for them, or theirs holds element state.
KeySet left_view(const RetainedLayer& layer, KeyRange visible) {
  KeySet keys;
  if (!layer.visible_record) return keys;
  // The end is exclusive: with 0..4 recorded and 2..6 visible now, only 0 and 1 get past the first
  // check.
  for (uint64_t key = layer.visible_record->first; key < layer.visible_record->end; ++key) {
    if (visible.contains(key)) continue;
    auto entry = layer.items.find(key);
    if (entry == layer.items.end() || entry->second.uses_element_state) keys.insert(key);
  }
  return keys;
}

bool any_hover_reads(const ListItemMap& items) {
  return std::any_of(items.begin(), items.end(),
                     [](const auto& item) { return item.second.hover_reads && !item.second.hover_reads->empty(); });
}

KeySet hover_changed(const RetainedLayer& layer, Point<float> translation, const HoverProbe& probe) {
  KeySet keys;
  if (!any_hover_reads(layer.items)) return keys;
  // Without a recorded paint the list's own range in last frame's hitboxes is unknown, so every
  // item counts as changed, even one without hover answers.
  if (!layer.recorded_paint) {
    for (const auto& item : layer.items) keys.insert(item.first);
    return keys;
  }
  HitTest hit;
  // When the test is skipped the hit stays empty, so without a capture an item recorded as hovered
  // counts as changed.
  if (pointer_test_runs(probe.freeze, probe.pointer.position, probe.now_ns)) {
    hit = retained_hit_test(layer, probe, translation);
  }
  for (const auto& [key, entry] : layer.items) {
    if (item_hover_changed(probe.pointer, hit, entry)) keys.insert(key);
  }
  return keys;
}

}  // namespace

bool pointer_test_runs(const HoverFreezeState& freeze, Point<Pixels> pointer, uint64_t now_ns) {
  if (!freeze.started_ns) return true;
  // A clock that went backwards counts as no time passed.
  uint64_t elapsed = now_ns > *freeze.started_ns ? now_ns - *freeze.started_ns : 0;
  // At exactly 100 ms the hold is over. Mode 2 never leaves here, only through a changed x or y
  // below.
  if (freeze.mode != kFreezeUntilMoved && elapsed >= kFreezeHoldNs) return true;
  return !(pointer.x.value == freeze.pointer.x.value && pointer.y.value == freeze.pointer.y.value);
}

HitTest retained_hit_test(const RetainedLayer& layer, const HoverProbe& probe, Point<float> translation) {
  std::span<const Hitbox> previous = probe.previous_hitboxes;
  const PrepaintRange& own = layer.recorded_paint->prepaint_positions;
  // Both cuts are clamped to the span, and the second never precedes the first, so no hitbox is
  // copied twice. With 3 hitboxes and an own range of 1..2, index 0 goes below and index 2 above.
  size_t below_end = std::min<size_t>(previous.size(), own.start.hitboxes);
  size_t above_start = std::min<size_t>(previous.size(), std::max<uint64_t>(below_end, own.end.hitboxes));
  // Bottom to top, the order the hit test walks backwards: below the list, its entries by
  // ascending key, above it.
  std::vector<Hitbox> stack(previous.begin(), previous.begin() + static_cast<ptrdiff_t>(below_end));
  for (const auto& [key, entry] : layer.items) {
    // Translations are in device pixels, hitboxes in logical ones: a move of -20 at scale 2 shifts
    // a hitbox by -10.
    Pixels dx((translation.x - entry.recorded_translation.x) / probe.scale);
    Pixels dy((translation.y - entry.recorded_translation.y) / probe.scale);
    for (Hitbox hitbox : entry.hitboxes) {
      hitbox.bounds.origin.x = hitbox.bounds.origin.x + dx;
      hitbox.bounds.origin.y = hitbox.bounds.origin.y + dy;
      hitbox.content_mask.bounds.origin.x += dx.value;
      hitbox.content_mask.bounds.origin.y += dy.value;
      stack.push_back(hitbox);
    }
  }
  stack.insert(stack.end(), previous.begin() + static_cast<ptrdiff_t>(above_start), previous.end());
  HitTest hit;
  hit_test(stack, probe.pointer.position, hit);
  return hit;
}

bool item_hover_changed(const PointerState& pointer, const HitTest& hit, const ListItemEntry& entry) {
  if (!entry.hover_reads) return false;
  for (const HoverRead& read : *entry.hover_reads) {
    HitboxId id{read.hitbox};
    bool now = false;
    // Capture goes first, so the capturing hitbox is hovered even while hover is suppressed.
    if (pointer.capture) {
      now = *pointer.capture == id;
    } else if (!pointer.hover_suppressed) {
      now = hit.hovers(id);
    }
    if (now != read.hovered) return true;
  }
  return false;
}

StaleSets stale_items(const RetainedLayer& layer, bool keep, Point<float> translation, KeyRange visible,
                      const KeySet& stale, const HoverProbe& probe) {
  StaleSets sets;
  sets.rebuild_next_frame = left_view(layer, visible);
  if (!keep) {
    sets.reusable = sets.rebuild_next_frame;
    return sets;
  }
  for (uint64_t key : hover_changed(layer, translation, probe)) {
    if (visible.contains(key) && !sets.rebuild_next_frame.contains(key)) sets.refresh.insert(key);
  }
  for (auto it = layer.items.lower_bound(visible.start); it != layer.items.end() && it->first < visible.end; ++it) {
    if (it->second.stale || it->second.rebuild) sets.refresh.insert(it->first);
  }
  // These keys may lie out of view. One already due for a rebuild is left out, which keeps refresh
  // and rebuild_next_frame disjoint.
  for (uint64_t key : stale) {
    if (!sets.rebuild_next_frame.contains(key)) sets.refresh.insert(key);
  }
  for (const auto& item : layer.items) {
    if (!sets.refresh.contains(item.first)) sets.reusable.insert(item.first);
  }
  // Keys due for a rebuild are listed as reusable even when no entry stands for them.
  sets.reusable.insert(sets.rebuild_next_frame.begin(), sets.rebuild_next_frame.end());
  return sets;
}

}  // namespace brix::list_stale_items

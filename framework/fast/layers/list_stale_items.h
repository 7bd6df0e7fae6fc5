#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "framework/fast/layers/layer_store.h"
#include "framework/fast/layers/list_layer_state.h"
#include "framework/window/hit_testing.h"

// Which kept entries of a list layer may not be replayed although nothing they read changed:
// those whose hover answers the pointer now contradicts, and those that left the view
// holding element state.
namespace brix::list_stale_items {

// The pointer's state the hover answers are checked against.
struct PointerState {
  Point<Pixels> position;
  std::optional<HitboxId> capture;  // a hitbox holding the pointer hovers, nothing else does
  bool hover_suppressed = false;
};

// Where a hover freeze (content scrolled under a resting pointer) stands.
struct HoverFreezeState {
  std::optional<uint64_t> started_ns;  // none: no freeze
  uint8_t mode = 0;
  Point<Pixels> pointer;
};

// What the list's prepaint hands over to test its entries' hover answers.
struct HoverProbe {
  PointerState pointer;
  HoverFreezeState freeze;
  uint64_t now_ns = 0;
  // The rendered frame's hitboxes, and the range the list's own prepaint added to them.
  std::span<const Hitbox> previous_hitboxes;
  float scale = 1;
};

// The three sets, as the list's prepaint stores them.
struct StaleSets {
  KeySet refresh;
  KeySet reusable;
  KeySet rebuild_next_frame;
  friend bool operator==(const StaleSets&, const StaleSets&) = default;
};

// Whether the pointer must be hit-tested again: not during the first 100 ms of a freeze
// (or ever in mode 2) while the pointer rests where the freeze began.
bool pointer_test_runs(const HoverFreezeState& freeze, Point<Pixels> pointer, uint64_t now_ns);

// The hit test over last frame's hitboxes with the list's own replaced by its entries'
// hitboxes, each moved to where the entry now lies.
HitTest retained_hit_test(const RetainedLayer& layer, const HoverProbe& probe, Point<float> translation);

// Whether one of the entry's recorded hover answers differs from the pointer's now.
bool item_hover_changed(const PointerState& pointer, const HitTest& hit, const ListItemEntry& entry);

// The items to refresh, the reusable keys and the items to rebuild next frame.
StaleSets stale_items(const RetainedLayer& layer, bool keep, Point<float> translation, KeyRange visible,
                      const KeySet& stale, const HoverProbe& probe);

}  // namespace brix::list_stale_items

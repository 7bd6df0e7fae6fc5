/*
 * Keeps a window's composition surfaces in reusable slots and answers questions about the tree
 * they form. Ids pair a slot index with a version, and lookups go through `get`, so an id kept
 * after its surface was removed finds nothing. Roots and each surface's children are ordered lists
 * of ids, and that order decides how scene ranges are listed. Visibility and clipping are worked
 * out by walking parent links up to a root.
 */
#include "framework/composition/composition_state.h"

#include <algorithm>
#include <limits>

#include "base/panic.h"

namespace brix {

base::Error surface_missing() { return base::Error("composition surface does not exist"); }

const CompositionSurface* WindowComposition::State::get(CompositionSurfaceId id) const {
  // Index 0 never names a surface, so an id with that index is refused before its slot is looked
  // at.
  if (id.index == 0 || id.index >= slots.size()) return nullptr;
  const Slot& slot = slots[id.index];
  return slot.version == id.version && slot.surface ? &*slot.surface : nullptr;
}

CompositionSurface* WindowComposition::State::get(CompositionSurfaceId id) {
  return const_cast<CompositionSurface*>(std::as_const(*this).get(id));
}

CompositionSurfaceId WindowComposition::State::insert(CompositionSurface surface) {
  uint32_t index;
  if (!free_slots.empty()) {
    index = free_slots.back();
    free_slots.pop_back();
  } else {
    // The new index must fit in 32 bits, so the limit is checked before the slot is added.
    if (slots.size() > std::numeric_limits<uint32_t>::max() - 1) base::fatal("too many composition surfaces");
    index = uint32_t(slots.size());
    slots.emplace_back();
  }
  Slot& slot = slots[index];
  slot.version += 1;  // even (free) to odd (occupied)
  slot.surface = std::move(surface);
  ++count;
  return {index, slot.version};
}

// Empties the slot and makes its version even again. A slot used at version 1 goes to 2 here and
// to 3 on reuse, so the old id no longer matches. The root and child lists, handles and visibility
// are not touched.
bool WindowComposition::State::remove(CompositionSurfaceId id) {
  if (!get(id)) return false;
  Slot& slot = slots[id.index];
  slot.surface.reset();
  slot.version += 1;
  free_slots.push_back(id.index);
  --count;
  return true;
}

std::vector<CompositionSurfaceId> WindowComposition::State::in_order() const {
  std::vector<CompositionSurfaceId> out;
  for (CompositionSurfaceId root : roots) collect_surface_subtree(root, out);
  return out;
}

// Parents come before their children. The id is added before it is looked up, so a stale id stays
// in the list and callers have to check for it.
void WindowComposition::State::collect_surface_subtree(CompositionSurfaceId id,
                                                       std::vector<CompositionSurfaceId>& out) const {
  out.push_back(id);
  if (const CompositionSurface* surface = get(id)) {
    for (CompositionSurfaceId child : surface->children) collect_surface_subtree(child, out);
  }
}

base::Result<void> WindowComposition::State::restack(CompositionSurfaceId surface, CompositionSurfaceId sibling,
                                                     bool above) {
  if (surface == sibling) return base::Error("a composition surface cannot be ordered relative to itself");
  const CompositionSurface* s = get(surface);
  const CompositionSurface* t = get(sibling);
  if (!s || !t) return surface_missing();
  if (s->parent != t->parent) return base::Error("composition surfaces must share a parent to be reordered");
  std::vector<CompositionSurfaceId>* siblings = &roots;
  if (s->parent) {
    CompositionSurface* parent = get(*s->parent);
    if (!parent) return surface_missing();
    siblings = &parent->children;
  }
  const base::Error missing("composition sibling is missing from its parent");
  if (siblings->empty()) return missing;
  // Removing the surface first keeps the position found next valid. Moving a above c in [a, b, c]
  // leaves [b, c] and then gives [b, c, a]: above means later in the list.
  std::erase(*siblings, surface);
  if (siblings->empty()) return missing;
  auto found = std::find(siblings->begin(), siblings->end(), sibling);
  if (found == siblings->end()) return missing;
  siblings->insert(above ? found + 1 : found, surface);
  return {};
}

// Each start runs to the next one, and the last to the operation count. Starts A 0, B 3, A 5 with
// 8 operations give A the ranges 0-3 and 5-8 and B 3-5, ends excluded.
base::Result<std::vector<SurfaceSceneRanges>> WindowComposition::State::apply_scene_ranges(
    const std::vector<SurfaceRangeStart>& ranges, uint64_t operation_count) const {
  SurfaceMap<std::vector<OpRange>> collected;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const CompositionSurface* surface = get(ranges[i].surface);
    if (!surface) return surface_missing();
    if (surface->kind != CompositionSurfaceKind::Framework) {
      return base::Error("scene operations target a non-BRIX composition surface");
    }
    const uint64_t start = ranges[i].start;
    const uint64_t end = i + 1 < ranges.size() ? ranges[i + 1].start : operation_count;
    if (end > operation_count || end < start) return base::Error("composition scene ranges are not monotonic");
    // Two equal starts mean nothing was drawn in between, so no empty range is recorded.
    if (start < end) collected[ranges[i].surface].push_back({size_t(start), size_t(end)});
  }
  std::vector<SurfaceSceneRanges> out;
  for (CompositionSurfaceId id : in_order()) {
    const CompositionSurface* surface = get(id);
    if (!surface) return surface_missing();
    if (surface->kind != CompositionSurfaceKind::Framework) continue;
    auto found = collected.find(id);
    // A framework surface without operations is still listed, with no ranges.
    out.push_back({found != collected.end() ? std::move(found->second) : std::vector<OpRange>{}, id});
  }
  return out;
}

std::optional<SceneBounds> WindowComposition::State::visible_surface_bounds(CompositionSurfaceId surface,
                                                                            SceneBounds bounds,
                                                                            float scale_factor) const {
  for (std::optional<CompositionSurfaceId> at = surface; at;) {
    const CompositionSurface* s = get(*at);
    if (!s) return std::nullopt;
    // A surface without a visibility entry counts as visible; one hidden ancestor hides the whole
    // subtree.
    if (auto visible = visibility.find(*at); visible != visibility.end() && !*visible->second) return std::nullopt;
    if (auto handle = handles.find(*at); handle != handles.end()) {
      // Handle bounds are divided by the scale to match `bounds`: a width of 200 at scale 2 clips
      // to 100.
      SurfaceBounds b = handle->second->bounds();
      bounds = clip_to(bounds, {{float(b.x) / scale_factor, float(b.y) / scale_factor},
                                {float(b.width) / scale_factor, float(b.height) / scale_factor}});
    }
    at = s->parent;
  }
  // Written as a negated test so that a NaN size also counts as nothing visible.
  if (!(bounds.size.width > 0 && bounds.size.height > 0)) return std::nullopt;
  return bounds;
}

// Follows the same parent walk without looking at bounds, so a surface clipped to nothing still
// counts as shown.
bool WindowComposition::State::is_surface_shown(CompositionSurfaceId surface) const {
  for (std::optional<CompositionSurfaceId> at = surface; at;) {
    const CompositionSurface* s = get(*at);
    if (!s) return false;
    if (auto visible = visibility.find(*at); visible != visibility.end() && !*visible->second) return false;
    at = s->parent;
  }
  return true;
}

}  // namespace brix

// The marks a window's draw leaves in the next frame's range list: which surface the scene
// operations from each mark on belong to.
#include <algorithm>

#include "framework/composition/composition_state.h"
#include "framework/composition/window_composition.h"

namespace brix {

namespace {

// Appends a mark unless the list already ends on that surface, so the list grows by at most
// one entry per surface change.
void mark(std::vector<SurfaceRangeStart>& ranges, CompositionSurfaceId surface, uint64_t start) {
  if (ranges.empty() || ranges.back().surface != surface) ranges.push_back({surface, start});
}

}  // namespace

void WindowComposition::begin_base_paint() {
  auto state = state_->borrow();
  *paint_phase_ = 0;
  // Hitboxes go to the base in both paint passes, and only while some surface has a registered
  // handle; the enabled flag plays no part here.
  hitbox_surface_ = state->handles.empty() ? std::nullopt : std::optional(state->base);
  current_surface_ = state->enabled ? std::optional(state->base) : std::nullopt;
}

// Phase 1 is the value the geometry pass later compares with a handle's recorded phase to stack
// its surface above the overlay.
void WindowComposition::begin_overlay_paint() {
  auto state = state_->borrow();
  *paint_phase_ = 1;
  hitbox_surface_ = state->handles.empty() ? std::nullopt : std::optional(state->base);
  current_surface_ = state->enabled ? std::optional(state->overlay) : std::nullopt;
}

void WindowComposition::mark_base_range(std::vector<SurfaceRangeStart>& next_ranges, uint64_t scene_length) {
  *paint_phase_ = 2;
  mark(next_ranges, state_->borrow()->base, scene_length);
}

void WindowComposition::mark_overlay_range(std::vector<SurfaceRangeStart>& next_ranges, uint64_t scene_length) {
  mark(next_ranges, state_->borrow()->overlay, scene_length);
}

// While painting, the switch is recorded as a mark; before painting, it swaps current_surface_.
// The token remembers which of the two happened, so it has to go back to restore_surface.
SurfaceRestoreToken WindowComposition::enter_surface(std::optional<CompositionSurfaceId> surface,
                                                     const PaintPosition& at) {
  if (!surface || at.in_retained_layer) return std::monostate{};
  if (at.painting) {
    std::vector<SurfaceRangeStart>& ranges = *at.next_ranges;
    // With no earlier mark there is no surface to return to, so nothing is switched.
    if (ranges.empty()) return std::monostate{};
    const CompositionSurfaceId previous = ranges.back().surface;
    mark(ranges, *surface, at.scene_length);
    return SurfaceRangeMark{previous};
  }
  SwappedPaintSurface token{current_surface_};
  current_surface_ = surface;
  return token;
}

void WindowComposition::restore_surface(const SurfaceRestoreToken& token, const PaintPosition& at) {
  struct Restore {
    WindowComposition& composition;
    const PaintPosition& at;
    void operator()(std::monostate) const {}
    void operator()(const SwappedPaintSurface& swapped) const { composition.current_surface_ = swapped.previous; }
    // The closing mark uses the scene length at the time of leaving, so the position passed in
    // must be up to date and point to the same list as on entry.
    void operator()(const SurfaceRangeMark& range) const { mark(*at.next_ranges, range.previous, at.scene_length); }
  };
  std::visit(Restore{*this, at}, token);
}

void WindowComposition::replay_range_starts(const std::vector<SurfaceRangeStart>& rendered,
                                            std::vector<SurfaceRangeStart>& next, uint64_t begin, uint64_t end,
                                            uint64_t at) {
  auto by_start = [](const SurfaceRangeStart& entry, uint64_t value) { return entry.start < value; };
  // The binary search needs rendered sorted by start. For marks at 0, 5 and 9 and the range [3,
  // 8), first is the mark at 5 and last the one at 9. Copied to position 20, the switch lands at
  // 20 + 5 - 3 = 22 and the closing mark at 25.
  auto first = std::lower_bound(rendered.begin(), rendered.end(), begin, by_start);
  auto last = std::lower_bound(first, rendered.end(), end, by_start);
  if (first == last || next.empty()) return;
  const CompositionSurfaceId before = next.back().surface;
  for (auto entry = first; entry != last; ++entry) mark(next, entry->surface, at + entry->start - begin);
  // The surface current before the replay is current again after it.
  mark(next, before, end < begin ? at : at + end - begin);
}

}  // namespace brix

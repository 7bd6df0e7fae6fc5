/*
 * Decides whether a scrolling element paints directly, records into a retained layer or replays
 * one, and keeps the per-layer state that choice rests on. `decide` finds the layer, chooses from
 * what earlier frames left, and only then stores this frame's state; painting and recording are
 * the caller's work. `note_layer_work` adds costs to a history that a later `decide` consults.
 * `end_frame` must come last in a draw: it judges the decisions made under the current frame
 * number, evicts stale layers, then advances the number.
 */
#include "framework/fast/layers/layer_policy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "framework/app/watched_entities.h"
#include "framework/text_system/text_style.h"

namespace brix {

namespace {

// Doubles with each busy reset, from 60 up to 60 << 5 = 1920 frames.
constexpr uint64_t kResetHoldFrames = 60;
constexpr uint8_t kMaxLevel = 5;
// Doubles with each drop of unreplayable content, from 8 up to 8 << 5 = 256 frames.
constexpr uint64_t kBackoffFrames = 8;
constexpr uint64_t kUnusedFrames = 120;
// One less than the longest hold, so a layer inactive through all 1920 frames of it starts again
// at level 0.
constexpr uint64_t kIdleFramesBeforeLevelReset = 1919;
constexpr uint64_t kTileBudget = 64;

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

float px(Pixels value) { return value.value; }

struct Rect {
  float x, y, w, h;
};

Rect rect_of(const Bounds<Pixels>& bounds) {
  return {px(bounds.origin.x), px(bounds.origin.y), px(bounds.size.width), px(bounds.size.height)};
}

// Strict overlap on both axes.
bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Rect moved(Rect rect, float dx, float dy) { return {rect.x + dx, rect.y + dy, rect.w, rect.h}; }

bool registered_deferred_draws(const RecordedLayerPaint& recording) {
  return recording.prepaint_positions.end.deferred_draws > recording.prepaint_positions.start.deferred_draws;
}

bool registered_input_handlers(const RecordedLayerPaint& recording) {
  return recording.paint_positions.end.input_handlers > recording.paint_positions.start.input_handlers;
}

// Tiles along one side of the visible area, one more for a partly shown tile at each edge.
uint64_t tiles_along(float length, float scale_factor) {
  float device = length * scale_factor;
  // Negated so that NaN lands here along with zero and negative lengths.
  if (!(device > 0)) return 1;
  float tiles = std::ceil(device / 512.0f);
  // The maximum rounds up to 2^64 as a float, so a value that gets past this check fits the
  // integer cast below.
  if (tiles >= static_cast<float>(std::numeric_limits<uint64_t>::max())) return std::numeric_limits<uint64_t>::max();
  return saturating_add(static_cast<uint64_t>(tiles), 1);
}

// Clears the snapshot with the recording it describes, but keeps the layer's entry with its holds
// and counts.
void drop_content(RetainedLayer& layer) {
  layer.recorded_paint.reset();
  layer.policy.snapshot.reset();
}

}  // namespace

bool snapshots_equal(const LayerSnapshot& a, const LayerSnapshot& b) {
  bool styles_equal =
      a.text_style == b.text_style || (a.text_style && b.text_style && text_style_equal(*a.text_style, *b.text_style));
  auto surface_is_none = [](const std::optional<CompositionSurfaceId>& s) { return !s || s->is_none(); };
  // A missing surface and an id that is none count as the same, so a change between them causes no
  // repaint.
  bool surfaces_equal = surface_is_none(a.surface) ? surface_is_none(b.surface) : a.surface == b.surface;
  return styles_equal && surfaces_equal && a.bounds == b.bounds && a.content_size == b.content_size &&
         a.content_mask == b.content_mask && a.opacity == b.opacity && a.rem_size == b.rem_size &&
         a.scale_factor == b.scale_factor;
}

WindowLayers::WindowLayers() = default;
WindowLayers::~WindowLayers() = default;

void WindowLayers::check_viewport(Size<Pixels> viewport_size, float scale_factor) {
  if (viewport && viewport->first == viewport_size && viewport->second == scale_factor) return;
  // Takes every layer's holds and counts along, and leaves earlier layer pointers dangling;
  // `decide` therefore calls this before its lookup.
  map.clear();
  viewport = std::pair{viewport_size, scale_factor};
}

void WindowLayers::clear_pending() {
  map.for_each([](const GlobalElementId&, RetainedLayer& layer) {
    layer.pending_paint = std::monostate{};
    layer.list_state.reset();
  });
}

namespace layer_policy {

bool fits_tiles(const RecordedLayerPaint& recording, float scale_factor) {
  if (recording.oversized) return false;
  uint64_t columns = tiles_along(px(recording.viewport_bounds.size.width), scale_factor);
  uint64_t rows = tiles_along(px(recording.viewport_bounds.size.height), scale_factor);
  // Divides first, because the product of two huge counts could wrap to a small number and pass
  // the budget.
  if (columns != 0 && rows > std::numeric_limits<uint64_t>::max() / columns) return false;
  return columns * rows <= kTileBudget;
}

// Grows the visible area, cuts it to the content at the new offset, and asks whether the shifted
// recording contains the rest. With 0..600 visible and -300..900 recorded at offset 0, offset -150
// needs -150..750 and has -450..750, which covers; at -151 the recording ends at 749 and falls
// short.
bool covers(const RecordedLayerPaint& recording, Bounds<Pixels> bounds, Size<float> content_size,
            std::pair<float, float> offset) {
  Rect visible = rect_of(recording.viewport_bounds);
  Rect painted = rect_of(recording.content_bounds);
  // Asks for a margin only on an axis where the recording reaches past the visible area; one of
  // exactly that size could not supply it.
  float margin_x = painted.w > visible.w ? visible.w / 4 : 0;
  float margin_y = painted.h > visible.h ? visible.h / 4 : 0;
  Rect grown{visible.x - margin_x, visible.y - margin_y, visible.w + 2 * margin_x, visible.h + 2 * margin_y};
  Rect content{px(bounds.origin.x) + offset.first, px(bounds.origin.y) + offset.second, content_size.width,
               content_size.height};
  float left = std::max(grown.x, content.x);
  float top = std::max(grown.y, content.y);
  float right = std::min(grown.x + grown.w, content.x + content.w);
  float bottom = std::min(grown.y + grown.h, content.y + content.h);
  if (!(right > left) || !(bottom > top)) return true;
  Rect shown =
      moved(painted, offset.first - px(recording.extra_offset.x), offset.second - px(recording.extra_offset.y));
  return shown.x <= left && shown.y <= top && shown.x + shown.w >= right && shown.y + shown.h >= bottom;
}

// Earlier state is read before it is overwritten, so the updates after the choice must stay below
// it. Busy outranks every other outcome and resets the layer; next comes a drop, then the
// bookkeeping of a repaint or reuse.
LayerDecision decide(WindowLayers& layers, const LayerPolicyFrame& frame, LayerChecks& checks,
                     const GlobalElementId& element, const LayerSnapshot& current, std::pair<float, float> offset) {
  layers.invalidation.begin_frame();
  layers.check_viewport(frame.viewport_size, frame.scale_factor);
  if (!frame.layers_allowed) return LayerDecision::PaintDirect;

  const uint64_t now = layers.frame;
  bool invalidated = checks.element_invalidated();
  RetainedLayer* found = layers.map.get(element);
  if (found == nullptr) {
    if (!invalidated) return LayerDecision::PaintDirect;
    found = &layers.map.ensure(element, layers.ids, now);
  }
  RetainedLayer& layer = *found;
  LayerPolicyState& policy = layer.policy;
  const bool list = policy.is_list_layer;

  // Being invalidated is not enough: without an owner and cell in the note, a first decision or a
  // new offset, the frame adds nothing to the run that leads to promotion.
  bool changed =
      invalidated && (checks.note_has_owner_and_cell() || !policy.last_offset ||
                      policy.last_offset->first != offset.first || policy.last_offset->second != offset.second);

  bool moved_out = false;
  if (layer.recorded_paint) {
    const RecordedLayerPaint& recording = *layer.recorded_paint;
    Rect shown = moved(rect_of(recording.content_bounds), offset.first - px(recording.extra_offset.x),
                       offset.second - px(recording.extra_offset.y));
    moved_out = !overlaps(shown, rect_of(recording.viewport_bounds));
  }

  uint8_t consecutive = 0;
  if (changed) {
    bool jumped = false;
    if (policy.last_offset) {
      float width = px(current.bounds.size.width);
      float height = px(current.bounds.size.height);
      jumped = (width > 0 && std::fabs(offset.first - policy.last_offset->first) >= width) ||
               (height > 0 && std::fabs(offset.second - policy.last_offset->second) >= height);
    }
    // A scroll by a full width or height leaves the count at 0, so the next changed frame counts 1
    // and the one after it 2.
    if (!jumped) {
      bool follows = policy.last_invalidated && now > 0 && *policy.last_invalidated == now - 1;
      consecutive = follows ? static_cast<uint8_t>(std::min<int>(policy.consecutive + 1, 255)) : 1;
    }
  }

  bool holding = false;
  bool pending = false;
  if (policy.reset_until) {
    pending = checks.has_pending_changes();
    // Changes that keep coming can only push the end out: at frame 5 a hold until 10 becomes 65,
    // while one until 500 stays.
    if (pending) policy.reset_until = std::max(now + kResetHoldFrames, *policy.reset_until);
    holding = now < *policy.reset_until;
  }

  bool focus_changed = !policy.recorded_focus.is_none() && policy.recorded_focus != frame.focused;
  bool backoff_expired = focus_changed || !policy.hold_until || now >= *policy.hold_until;

  bool busy = layer.recorded_paint && !list && policy.work_history.is_busy();

  LayerDecision decision = LayerDecision::PaintDirect;
  bool drop = false;
  bool start_backoff = false;
  bool record_focus = false;
  bool repainting = false;
  bool reuse_despite_notify = false;
  if (holding) {
    drop = moved_out;
  } else if (moved_out || checks.animation_outside()) {
    // No back-off is started, so two changed frames in a row can promote the element again at
    // once.
    drop = true;
  } else if (!layer.recorded_paint) {
    // `repainting` stays false here: a first recording does not count towards busy.
    if (consecutive >= 2 && backoff_expired && !policy.no_promote) decision = LayerDecision::Repaint;
  } else {
    const RecordedLayerPaint& recording = *layer.recorded_paint;
    bool same_snapshot = policy.snapshot && snapshots_equal(*policy.snapshot, current);
    if (!list && !fits_tiles(recording, frame.scale_factor)) {
      // Takes the long reset hold instead of the short back-off below.
      busy = true;
    } else if (registered_deferred_draws(recording) || registered_input_handlers(recording) || policy.replay_blocked ||
               checks.animation_inside()) {
      drop = true;
      start_backoff = true;
      // Only input handlers tie the back-off to the focus; after other causes it runs its full
      // length.
      record_focus = registered_input_handlers(recording);
    } else if (same_snapshot && checks.content_valid(recording)) {
      // Lists skip the coverage check. A repaint for missing coverage leaves `repainting` false,
      // so scrolling alone does not make a layer busy.
      decision = list || covers(recording, current.bounds, current.content_size, offset) ? LayerDecision::Reuse
                                                                                         : LayerDecision::Repaint;
    } else if (same_snapshot && policy.list_flag_2 && !policy.view_reuse_blocked &&
               checks.only_view_changed(recording)) {
      decision = LayerDecision::Reuse;
      reuse_despite_notify = true;
    } else {
      decision = LayerDecision::Repaint;
      repainting = true;
    }
  }

  uint64_t since_decision = now - policy.last_decision_frame;
  // Each bit stands for one of the last 16 frames. Three frames after the last decision the bits
  // move up by 3; a second decision in the same frame moves them by 0 and shares its bit. Gaps
  // above 15 would push out everything, so they clear the bits.
  policy.repaint_bits = since_decision > 15 ? 0 : static_cast<uint16_t>(policy.repaint_bits << since_decision);
  if (repainting) {
    policy.repaint_bits |= 1;
    if (std::popcount(policy.repaint_bits) >= (list ? 14 : 8)) busy = true;
  }
  if (busy) decision = LayerDecision::PaintDirect;

  EntityId view = frame.enclosing_view.value_or(EntityId{0, 0});
  // Version 0 means no view, so it is neither acquired nor released; skipping that test would
  // unbalance the watches.
  if (view != policy.watched_view) {
    WatchedEntities& watched = WatchedEntities::current();
    if (policy.watched_view.version != 0) watched.release(policy.watched_view);
    if (view.version != 0) watched.acquire(view);
    policy.watched_view = view;
  }
  policy.watched_count = view.version != 0 ? WatchedEntities::current().notify_count(view) : 0;

  policy.consecutive = consecutive;
  if (changed) policy.last_invalidated = now;
  policy.last_decision_frame = now;
  policy.composition_counter = frame.composition_counter;
  policy.last_offset = offset;
  policy.decision = decision;
  if (!holding) policy.reset_until.reset();
  policy.reused_despite_notify = reuse_despite_notify && decision == LayerDecision::Reuse;
  // Stands before the drop below, so that content dropped in the same frame backs off from 8
  // frames again.
  if (focus_changed) {
    policy.hold_until.reset();
    policy.backoff_level = 0;
    policy.recorded_focus = FocusId{};
  }
  // Costs are also recorded while the element paints directly; a new recording must not be judged
  // by them.
  if (decision == LayerDecision::Repaint && !layer.recorded_paint) policy.work_history = LayerWorkHistory{};
  // Has to precede the next line, which would make an idle layer look active and keep its old
  // level.
  if (now - policy.last_active_frame > kIdleFramesBeforeLevelReset) policy.reset_level = 0;
  if (repainting || pending) policy.last_active_frame = now;

  if (busy) {
    layer.recorded_paint.reset();
    layer.items.clear();
    policy.work_history = LayerWorkHistory{};
    policy.snapshot.reset();
    policy.repaint_bits = 0;
    policy.consecutive = 0;
    policy.last_reset_frame = now;
    // Uses the level before it is raised: 60 frames for the first reset, 120 for the second.
    policy.reset_length = kResetHoldFrames << policy.reset_level;
    policy.reset_until = now + policy.reset_length;
    policy.reset_level = std::min<uint8_t>(policy.reset_level + 1, kMaxLevel);
    ++layers.layer_resets;
    return LayerDecision::PaintDirect;
  }

  if (pending) policy.last_reset_frame = now;
  if (drop) {
    drop_content(layer);
    if (start_backoff) {
      policy.hold_until = now + (kBackoffFrames << policy.backoff_level);
      policy.backoff_level = std::min<uint8_t>(policy.backoff_level + 1, kMaxLevel);
      policy.recorded_focus = record_focus ? frame.focused : FocusId{};
    }
    // Still PaintDirect, as no branch that sets `drop` changes the decision.
    return decision;
  }
  if (decision == LayerDecision::Repaint) {
    policy.snapshot = current;
    policy.last_used_frame = now;
  } else if (decision == LayerDecision::Reuse) {
    policy.last_used_frame = now;
    // A replay wins back the shortest back-off for the next drop.
    policy.backoff_level = 0;
    policy.recorded_focus = FocusId{};
  }
  return decision;
}

void end_frame(WindowLayers& layers, Size<Pixels> viewport_size, float scale_factor) {
  layers.check_viewport(viewport_size, scale_factor);
  const uint64_t now = layers.frame;
  const std::vector<GlobalElementId>& touched = layers.invalidation.touched;
  layers.map.for_each([&](const GlobalElementId& element, RetainedLayer& layer) {
    LayerPolicyState& policy = layer.policy;
    // A layer not decided in this frame still carries an older frame's decision, which says
    // nothing about what was touched now.
    if (!layer.recorded_paint || policy.last_decision_frame != now) return;
    bool was_touched = std::any_of(touched.begin(), touched.end(),
                                   [&](const GlobalElementId& id) { return path_starts_with(id, element); });
    // A repaint made a new recording, so its answer replaces the old one; a replay kept the old
    // recording, so it can only add a block.
    if (policy.decision == LayerDecision::Repaint) policy.replay_blocked = was_touched;
    if (policy.decision == LayerDecision::Reuse) policy.replay_blocked = policy.replay_blocked || was_touched;
  });
  layers.map.remove_if([&](const GlobalElementId&, const RetainedLayer& layer) {
    const LayerPolicyState& policy = layer.policy;
    // All four conditions must agree, so that eviction cannot erase a hold or a raised level
    // early. A layer last used at 100 with a raised back-off until 150 goes at the end of frame
    // 270, not 220.
    return now >= saturating_add(policy.last_used_frame, kUnusedFrames) &&
           (policy.backoff_level == 0 || !policy.hold_until ||
            now >= saturating_add(*policy.hold_until, kUnusedFrames)) &&
           (policy.reset_level == 0 || now >= saturating_add(policy.last_decision_frame, kUnusedFrames)) &&
           (!policy.reset_until || now >= saturating_add(*policy.reset_until, kUnusedFrames));
  });
  // `touched` refers into this state, so the reset must stay below the loop that reads it.
  layers.invalidation.end_frame(now, layers.map);
  ++layers.frame;
}

}  // namespace layer_policy

// Belongs between the element's `decide` and `end_frame`, since the checks compare against the
// current frame number.
ExpensiveRepaint note_layer_work(WindowLayers& layers, const GlobalElementId& element, float cost) {
  RetainedLayer* layer = layers.map.get(element);
  if (layer == nullptr) return {};
  const uint64_t now = layers.frame;
  LayerPolicyState& policy = layer->policy;
  policy.work_history.record(now, cost);
  // `decide` marks a layer active when it repaints an existing recording or sees pending changes,
  // so a costly first recording is normally not noted.
  if (policy.last_decision_frame == now && policy.decision == LayerDecision::Repaint && cost > kExpensiveRepaintCost &&
      policy.last_active_frame == now) {
    policy.work_history.note_expensive_frame(now);
  }
  return {policy.work_history.previous_expensive.has_value(), policy.work_history.expensive_frame == now};
}

}  // namespace brix

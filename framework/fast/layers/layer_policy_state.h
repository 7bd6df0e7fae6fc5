#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "framework/app/entity_id.h"
#include "framework/composition/composition_surface.h"
#include "framework/fast/layers/work_history.h"
#include "framework/focus/focus_id.h"
#include "framework/geometry/geometry.h"
#include "framework/scene/primitives.h"

namespace brix {

struct TextStyle;

// What the paint policy answers for a layered element in one frame.
enum class LayerDecision : uint8_t {
  PaintDirect = 0,  // no layer: prepaint and paint as an ordinary element
  Repaint = 1,      // paint into the layer and record it
  Reuse = 2,        // replay the recording at the new offset
  None = 255,       // nothing decided yet
};

// What a layer's recorded paint depended on outside the element. Floats compare exactly, so
// a NaN never matches.
struct LayerSnapshot {
  std::shared_ptr<const TextStyle> text_style;
  std::optional<CompositionSurfaceId> surface;
  Bounds<Pixels> bounds;
  Size<float> content_size;
  ContentMask content_mask;
  float opacity = 1;
  Pixels rem_size;
  float scale_factor = 1;
};
bool snapshots_equal(const LayerSnapshot& a, const LayerSnapshot& b);

// The paint policy's record of one layer. Frames are the window's frame numbers.
struct LayerPolicyState {
  std::optional<uint64_t> reset_until;  // after a busy reset no layer before this frame
  std::optional<uint64_t> hold_until;   // the short back-off: no promotion before this frame
  std::optional<uint64_t> last_invalidated;
  LayerWorkHistory work_history;
  std::optional<LayerSnapshot> snapshot;  // none while nothing is recorded
  std::optional<std::pair<float, float>> last_offset;
  uint64_t last_decision_frame = 0;
  uint64_t last_reset_frame = 0;
  uint64_t reset_length = 0;
  uint64_t last_active_frame = 0;
  uint8_t reset_level = 0;    // 0..5
  uint8_t backoff_level = 0;  // 0..5
  uint16_t repaint_bits = 0;  // bit 0 = the latest decision frame
  uint8_t consecutive = 0;    // frames in a row invalidated or scrolled, saturating
  LayerDecision decision = LayerDecision::None;
  EntityId watched_view{0, 0};  // version 0: none
  uint64_t watched_count = 0;
  FocusId recorded_focus{};
  uint64_t composition_counter = 0;
  bool no_promote = false;
  uint64_t last_used_frame = 0;
  bool reused_despite_notify = false;
  bool is_list_layer = false;
  bool list_flag_2 = false;
  bool view_reuse_blocked = false;
  bool replay_blocked = false;
};

}  // namespace brix

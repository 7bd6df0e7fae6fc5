#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/app/entity_id.h"
#include "framework/fast/layers/layer_invalidation.h"
#include "framework/fast/layers/layer_policy_state.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/focus/focus_id.h"
#include "framework/geometry/geometry.h"

namespace brix {

class App;
class Window;

// A window's retained layers and what deciding about them keeps between frames. Frames are
// counted by `frame`, the only clock layers know: it starts at 0 and each draw's end
// advances it.
struct WindowLayers {
  WindowLayers();
  ~WindowLayers();

  LayerMap map;
  LayerIdCounter ids;
  // The viewport size and scale factor the layers were painted for.
  std::optional<std::pair<Size<Pixels>, float>> viewport;
  uint64_t frame = 0;
  // The layer being prepainted or painted; while it is set nothing inside becomes a layer
  // and no retained view is made or reused.
  std::optional<LayerPaintRecord> current;
  LayerInvalidationState invalidation;
  // Layers whose composition surface changed since they were recorded, to paint again.
  std::vector<GlobalElementId> layers_to_repaint;
  uint64_t layer_resets = 0;
  // The scene the last list capture painted into, emptied. The next capture paints into it,
  // so that its bounds tree keeps the grid it grew instead of growing one from nothing.
  std::shared_ptr<Scene> spare_capture_scene;

  // Drops the layers when the window's viewport or scale factor is not what they were
  // painted for.
  void check_viewport(Size<Pixels> viewport_size, float scale_factor);
  // At the end of a draw: nothing stays pending in any layer, and no list's frame state
  // outlives its frame.
  void clear_pending();

  void set_current(LayerPaintRecord record) { current = std::move(record); }
  std::optional<LayerPaintRecord> take_current() { return std::exchange(current, std::nullopt); }
  bool has_current() const { return current.has_value(); }
};

// What a decision reads of the window besides the element's layer.
struct LayerPolicyFrame {
  Size<Pixels> viewport_size;
  float scale_factor = 1;
  // Scroll layers and view retention on, no full redraw, no drag, no accessibility build
  // that cannot carry actions over, and no layer being recorded.
  bool layers_allowed = true;
  FocusId focused;
  // The innermost retained view around the element, if any.
  std::optional<EntityId> enclosing_view;
  uint64_t composition_counter = 0;
};

// The invalidation answers a decision asks of one element.
class LayerChecks {
 public:
  virtual ~LayerChecks() = default;
  virtual bool element_invalidated() = 0;
  virtual bool note_has_owner_and_cell() = 0;
  virtual bool has_pending_changes() = 0;
  virtual bool animation_inside() = 0;
  virtual bool animation_outside() = 0;
  virtual bool content_valid(const RecordedLayerPaint& recording) = 0;
  virtual bool only_view_changed(const RecordedLayerPaint& recording) = 0;
};

// Whether a scrolling element or list paints straight into the frame, into its layer, or
// replays its layer. An element becomes a layer only after it changed in two frames in a
// row; a layer that costs more than it saves is dropped and held off for a while that
// doubles with each drop.
namespace layer_policy {
LayerDecision decide(WindowLayers& layers, const LayerPolicyFrame& frame, LayerChecks& checks,
                     const GlobalElementId& element, const LayerSnapshot& current, std::pair<float, float> offset);
// The same for an element of the window being prepainted.
LayerDecision decide(Window& window, App& app, const GlobalElementId& element, Bounds<Pixels> bounds,
                     Size<float> content_size, std::pair<float, float> offset);
// Whether the recording's visible area fits the tile budget at the scale factor.
bool fits_tiles(const RecordedLayerPaint& recording, float scale_factor);
// Whether the recorded painting, moved to the offset, still covers what is to be seen.
bool covers(const RecordedLayerPaint& recording, Bounds<Pixels> bounds, Size<float> content_size,
            std::pair<float, float> offset);
// The end of every draw: blocks the replay of layers touched while recorded, evicts layers
// unused for 120 frames, resets the frame's invalidation state and advances the frame.
void end_frame(WindowLayers& layers, Size<Pixels> viewport_size, float scale_factor);
}  // namespace layer_policy

// Records a frame's cost for the element's layer and notes an expensive repaint; answers
// whether an expensive repaint was noted before and whether it was this frame's.
struct ExpensiveRepaint {
  bool previous_set = false;
  bool this_frame = false;
};
ExpensiveRepaint note_layer_work(WindowLayers& layers, const GlobalElementId& element, float cost);

}  // namespace brix

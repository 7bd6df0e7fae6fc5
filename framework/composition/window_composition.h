#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "base/borrow_cell.h"
#include "base/fx_hash.h"
#include "base/result.h"
#include "framework/composition/composition_surface.h"
#include "framework/composition/composition_surface_handle.h"
#include "framework/composition/pointer_input.h"

// A window's composition surface tree: which surface each stretch of the frame's scene
// belongs to, how the surfaces stack, and which native surface pointer input goes to. It is
// created disabled; while disabled every frame's scene is drawn whole, no hit regions are
// kept and no input is routed.
namespace brix {

struct SurfaceRegion {
  CompositionSurfaceId surface;
  uint32_t has_bounds = 0;
  SceneBounds visible;
};

// What each frame keeps for the routing; a window has one per frame and swaps them with the
// frames.
struct CompositionHitData {
  std::vector<SurfaceRegion> surface_regions;
  SurfaceMap<std::vector<SurfaceHitbox>> surface_hitboxes;
  base::FxHashMap<uint64_t, CompositionSurfaceId> hitbox_surfaces;
};

// Where the window's paint stands when a surface is entered.
struct PaintPosition {
  // Painting (range marks go into the next frame's list) rather than prepainting.
  bool painting = false;
  // A retained layer is being painted: surfaces are not switched inside it.
  bool in_retained_layer = false;
  std::vector<SurfaceRangeStart>* next_ranges = nullptr;
  uint64_t scene_length = 0;
};

// What undoes an enter_surface.
struct SwappedPaintSurface {
  std::optional<CompositionSurfaceId> previous;
};
struct SurfaceRangeMark {
  CompositionSurfaceId previous;
};
using SurfaceRestoreToken = std::variant<std::monostate, SwappedPaintSurface, SurfaceRangeMark>;

class WindowComposition {
 public:
  struct State;

  // The base surface, then the overlay above it, both drawn by the framework.
  WindowComposition();
  ~WindowComposition();
  WindowComposition(const WindowComposition&) = delete;
  WindowComposition& operator=(const WindowComposition&) = delete;

  CompositionSurfaceId base() const;
  CompositionSurfaceId overlay() const;
  bool enabled() const;
  bool geometry_dirty() const { return *geometry_dirty_; }
  std::vector<CompositionSurfaceId> applied_order() const;
  std::vector<uint8_t> pressed_buttons() const;
  std::optional<CompositionSurfaceId> captured() const;
  std::optional<CompositionSurfaceId> hovered() const;

  // Building the tree. Nothing in the program enables composition or adds surfaces; these
  // keep the tree consistent for whoever does.
  void set_enabled(bool enabled);
  // A new surface at the top of its parent's children (or of the roots).
  base::Result<CompositionSurfaceId> add_surface(std::optional<CompositionSurfaceId> parent,
                                                 CompositionSurfaceKind kind);
  // Frees the surface's slot; ids of it left in the tree are skipped as dead.
  bool remove_surface(CompositionSurfaceId id);
  // A handle wired to this composition's geometry and paint-phase cells.
  std::shared_ptr<CompositionSurfaceHandle> make_handle(std::shared_ptr<PlatformCompositionSurface> surface);
  // Registers a native or external surface's handle, its visibility cell and its input
  // handler (may be null).
  void register_surface(CompositionSurfaceId id, std::shared_ptr<CompositionSurfaceHandle> handle,
                        std::shared_ptr<NativeInputHandler> input_handler);

  // After each draw: the frame's scene whole, reordered so overlay content comes last, or
  // split among the surfaces.
  void update(const Scene& scene, const std::vector<SurfaceRangeStart>& ranges, CompositionPresenter& presenter);
  void update_composition_geometry(CompositionPresenter& presenter);
  base::Result<void> resolve_surfaces(CompositionPresenter& presenter);
  base::Result<std::vector<SurfaceSceneRanges>> apply_scene_ranges(const std::vector<SurfaceRangeStart>& ranges,
                                                                   uint64_t operation_count) const;
  base::Result<void> restack_composition_surface(CompositionSurfaceId surface, CompositionSurfaceId sibling,
                                                 bool above);
  std::vector<CompositionSurfaceId> surfaces_in_order() const;
  base::Result<CompositionSurfaceKind> surface_kind(CompositionSurfaceId id) const;

  // Range marks of the window's draw.
  void begin_base_paint();
  void begin_overlay_paint();
  void mark_base_range(std::vector<SurfaceRangeStart>& next_ranges, uint64_t scene_length);
  void mark_overlay_range(std::vector<SurfaceRangeStart>& next_ranges, uint64_t scene_length);
  SurfaceRestoreToken enter_surface(std::optional<CompositionSurfaceId> surface, const PaintPosition& at);
  void restore_surface(const SurfaceRestoreToken& token, const PaintPosition& at);
  // A retained range [begin, end) of the rendered frame copied into the next frame at
  // scene position `at`.
  static void replay_range_starts(const std::vector<SurfaceRangeStart>& rendered, std::vector<SurfaceRangeStart>& next,
                                  uint64_t begin, uint64_t end, uint64_t at);
  // The surface retained layers are painted into.
  std::optional<CompositionSurfaceId> current_surface() const { return current_surface_; }
  // The surface the window's hitboxes are registered against.
  std::optional<CompositionSurfaceId> hitbox_surface() const { return hitbox_surface_; }

  // Hit regions and pointer routing.
  void assign_hitboxes(CompositionPresenter& presenter, float scale_factor, std::span<const FrameHitbox> hitboxes,
                       const CompositionHitData& rendered, CompositionHitData& next);
  void assign_hitbox_to_current(uint64_t hitbox_id, CompositionHitData& next) const;
  std::optional<SceneBounds> visible_surface_bounds(CompositionSurfaceId surface, SceneBounds bounds,
                                                    float scale_factor) const;
  bool is_surface_shown(CompositionSurfaceId surface) const;
  std::optional<CompositionSurfaceId> native_surface_at_pointer(const PointerState& pointer,
                                                                const CompositionHitData& rendered,
                                                                bool for_scroll) const;
  std::optional<CompositionSurfaceId> input_target(const PointerInput& event, const PointerState& pointer,
                                                   const CompositionHitData& rendered) const;
  bool should_bubble_mouse(const PointerInput& event, const PointerState& pointer, const CompositionHitData& rendered,
                           bool propagation_stopped, bool drag_active) const;
  void forward_input(const PointerInput& event, std::optional<CompositionSurfaceId> target, bool& propagate,
                     PointerState& pointer);

 private:
  std::unique_ptr<base::BorrowCell<State>> state_;
  std::shared_ptr<bool> geometry_dirty_ = std::make_shared<bool>(false);
  std::shared_ptr<uint8_t> paint_phase_ = std::make_shared<uint8_t>(2);
  std::optional<CompositionSurfaceId> current_surface_;
  std::optional<CompositionSurfaceId> hitbox_surface_;
};

}  // namespace brix

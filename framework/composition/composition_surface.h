#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "base/result.h"
#include "framework/geometry/geometry.h"
#include "framework/scene/scene.h"

// The records of a window's composition surface tree and what it exchanges with the window
// and the platform window.
namespace brix {

class CompositionSurfaceHandle;

// The key of a surface in the window's slot map; version 0 names no surface.
struct CompositionSurfaceId {
  uint32_t index = 0;
  uint32_t version = 0;  // odd while the slot is occupied
  bool is_none() const { return version == 0; }
  friend bool operator==(const CompositionSurfaceId&, const CompositionSurfaceId&) = default;
};

struct CompositionSurfaceIdHash {
  size_t operator()(const CompositionSurfaceId& id) const {
    base::FxHasher hasher;
    hasher.add_word(id.index);
    hasher.add_word(id.version);
    return hasher.finish();
  }
};

template <class V>
using SurfaceMap = std::unordered_map<CompositionSurfaceId, V, CompositionSurfaceIdHash>;

enum class CompositionSurfaceKind : uint8_t { Framework = 0, Native = 1, ExternalGpu = 2 };

struct CompositionSurface {
  // Bottom first: later children stack above earlier ones.
  std::vector<CompositionSurfaceId> children;
  std::optional<CompositionSurfaceId> parent;
  CompositionSurfaceKind kind = CompositionSurfaceKind::Framework;
};

// Device-pixel bounds of a platform surface.
struct SurfaceBounds {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const SurfaceBounds&, const SurfaceBounds&) = default;
};

// The first scene operation of a stretch that belongs to `surface`.
struct SurfaceRangeStart {
  CompositionSurfaceId surface;
  uint64_t start = 0;
  friend bool operator==(const SurfaceRangeStart&, const SurfaceRangeStart&) = default;
};

// The scene operations one framework surface draws, in scene order.
struct SurfaceSceneRanges {
  std::vector<OpRange> ranges;
  CompositionSurfaceId surface;
};

enum class SurfaceHandleKind : uint64_t { None = 0, Native = 1, ExternalGpu = 2 };

// One surface of the tree as the platform window's tree update takes it, in tree order.
struct CompositionSurfaceEntry {
  SurfaceHandleKind handle_kind = SurfaceHandleKind::None;
  std::shared_ptr<CompositionSurfaceHandle> handle;
  CompositionSurfaceId id;
  CompositionSurfaceId parent;  // version 0: none
  Point<int32_t> origin;
  Point<int32_t> parent_origin;
  uint32_t bounds_present = 0;  // 1 exactly when the entry has a handle
  SurfaceBounds bounds;
};

// What the window's platform window does for its composition: draw a whole scene, present a
// scene split among framework surfaces, and take a new surface tree.
class CompositionPresenter {
 public:
  virtual ~CompositionPresenter();
  virtual void draw(const Scene& scene) = 0;
  virtual void present_via_composition(std::vector<SurfaceSceneRanges> ranges, const Scene& scene) = 0;
  virtual base::Result<void> update_composition_tree(const std::vector<CompositionSurfaceEntry>& entries) = 0;
};

}  // namespace brix

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/scene/primitives.h"
#include "framework_windows/directx_renderer/bound_state_cache.h"

namespace brix {
class Scene;
}

// Large opaque rectangles of a scene, and the instances they hide: an instance that lies
// wholly inside an opaque rectangle drawn after it is left out of the draw.
namespace brix_windows {

class DirectXAtlas;

struct Occluder {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint32_t order = 0;
  friend bool operator==(const Occluder&, const Occluder&) = default;
};

inline constexpr size_t max_occluders = 16;
inline constexpr float min_occluder_area = 4096.0f;

std::vector<Occluder> select_occluders(const std::vector<brix::Quad>& quads,
                                       const std::vector<brix::PolychromeSprite>& sprites, DirectXAtlas& atlas);

std::vector<InstanceRun> cull_shadows(size_t start, size_t end, const std::vector<Occluder>& occluders,
                                      const brix::Scene& scene);
std::vector<InstanceRun> cull_quads(size_t start, size_t end, const std::vector<Occluder>& occluders,
                                    const brix::Scene& scene);
std::vector<InstanceRun> cull_monochrome_sprites(size_t start, size_t end, const std::vector<Occluder>& occluders,
                                                 const brix::Scene& scene);
std::vector<InstanceRun> cull_subpixel_sprites(size_t start, size_t end, const std::vector<Occluder>& occluders,
                                               const brix::Scene& scene);
std::vector<InstanceRun> cull_polychrome_sprites(size_t start, size_t end, const std::vector<Occluder>& occluders,
                                                 const brix::Scene& scene);

bool sprite_is_occluded(const std::vector<Occluder>& occluders, uint32_t order, const brix::SceneBounds& bounds,
                        const brix::ContentMask& content_mask, const brix::TransformationMatrix& transformation);

}  // namespace brix_windows

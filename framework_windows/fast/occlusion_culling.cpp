#include "framework_windows/fast/occlusion_culling.h"

#include <algorithm>
#include <cmath>

#include "framework/geometry/floats.h"
#include "framework/scene/scene.h"
#include "framework_windows/directx_atlas.h"

namespace brix_windows {
namespace {

struct Rectangle {
  float left = 0, top = 0, right = 0, bottom = 0;
};

bool no_radii(const brix::Corners<float>& radii) {
  return radii.top_left == 0 && radii.top_right == 0 && radii.bottom_right == 0 && radii.bottom_left == 0;
}

// The bounds cut to the mask. A right or bottom edge the mask cut at a half pixel moves out by
// 1/64, so an edge that rounds to a half pixel is not taken for one inside an occluder.
Rectangle visible_rect(const brix::SceneBounds& bounds, const brix::ContentMask& mask) {
  const brix::SceneBounds& m = mask.bounds;
  const auto cut_edge = [](float edge, float mask_edge) {
    float cut = std::fmin(edge, mask_edge);
    if (edge > cut && std::fabs(cut - std::floor(cut) - 0.5f) < 1.0f / 64.0f) cut += 1.0f / 64.0f;
    return cut;
  };
  return {std::fmax(bounds.origin.x, m.origin.x), std::fmax(bounds.origin.y, m.origin.y),
          cut_edge(bounds.origin.x + bounds.size.width, m.origin.x + m.size.width),
          cut_edge(bounds.origin.y + bounds.size.height, m.origin.y + m.size.height)};
}

bool hidden(const Rectangle& r, uint32_t order, const std::vector<Occluder>& occluders) {
  if (!(r.right > r.left) || !(r.bottom > r.top)) return true;
  for (const Occluder& o : occluders) {
    if (o.order > order && r.left >= o.x0 && r.top >= o.y0 && r.right <= o.x1 && r.bottom <= o.y1) return true;
  }
  return false;
}

// The runs of start..end whose instances `drop` keeps.
template <class Drop>
std::vector<InstanceRun> kept_runs(size_t start, size_t end, Drop&& drop) {
  std::vector<InstanceRun> runs;
  size_t run_start = start;
  for (size_t i = start; i < end; ++i) {
    if (!drop(i)) continue;
    if (run_start < i) runs.push_back({run_start, i});
    run_start = i + 1;
  }
  if (run_start < end) runs.push_back({run_start, end});
  return runs;
}

// An occluder from a candidate whose rectangle is the bounds inset and cut to the mask.
void add_candidate(std::vector<Occluder>& out, const brix::SceneBounds& b, const brix::ContentMask& mask, float inset_x,
                   float inset_y, uint32_t order) {
  const brix::SceneBounds& m = mask.bounds;
  const Occluder o{std::fmax(b.origin.x + inset_x, m.origin.x), std::fmax(b.origin.y + inset_y, m.origin.y),
                   std::fmin(b.origin.x + b.size.width - inset_x, m.origin.x + m.size.width),
                   std::fmin(b.origin.y + b.size.height - inset_y, m.origin.y + m.size.height), order};
  if (std::fmax(o.x1 - o.x0, 0.0f) * std::fmax(o.y1 - o.y0, 0.0f) >= min_occluder_area) out.push_back(o);
}

float area(const Occluder& o) { return (o.x1 - o.x0) * (o.y1 - o.y0); }

}  // namespace

std::vector<Occluder> select_occluders(const std::vector<brix::Quad>& quads,
                                       const std::vector<brix::PolychromeSprite>& sprites, DirectXAtlas& atlas) {
  std::vector<Occluder> out;
  for (const brix::Quad& quad : quads) {
    const brix::Edges<float>& w = quad.border_widths;
    const bool bordered = w.top != 0 || w.right != 0 || w.bottom != 0 || w.left != 0;
    if (!no_radii(quad.corner_radii) || quad.background.tag != brix::BackgroundTag::Solid ||
        !(quad.background.solid.a >= 1.0f) || (bordered && !(quad.border_color.a >= 1.0f))) {
      continue;
    }
    const float inset = bordered ? 1.0f : 0.0f;
    add_candidate(out, quad.bounds, quad.content_mask, inset, inset, quad.order);
  }
  for (const brix::PolychromeSprite& sprite : sprites) {
    if (!no_radii(sprite.corner_radii) || !(sprite.opacity >= 1.0f)) continue;
    if (!atlas.is_opaque({sprite.tile.texture_id.index, sprite.tile.texture_id.kind, sprite.tile.tile_id})) continue;
    const float scale_x = sprite.bounds.size.width / float(std::max(sprite.tile.bounds.size.width, 1));
    const float scale_y = sprite.bounds.size.height / float(std::max(sprite.tile.bounds.size.height, 1));
    add_candidate(out, sprite.bounds, sprite.content_mask, scale_x * 0.5f + 1.0f, scale_y * 0.5f + 1.0f, sprite.order);
  }
  if (out.size() > 1) {
    std::stable_sort(out.begin(), out.end(),
                     [](const Occluder& a, const Occluder& b) { return brix::total_order_less(area(b), area(a)); });
  }
  if (out.size() > max_occluders) out.resize(max_occluders);
  return out;
}

std::vector<InstanceRun> cull_quads(size_t start, size_t end, const std::vector<Occluder>& occluders,
                                    const brix::Scene& scene) {
  return kept_runs(start, end, [&](size_t i) {
    const brix::Quad& q = scene.quads[i];
    return hidden(visible_rect(q.bounds, q.content_mask), q.order, occluders);
  });
}

std::vector<InstanceRun> cull_polychrome_sprites(size_t start, size_t end, const std::vector<Occluder>& occluders,
                                                 const brix::Scene& scene) {
  return kept_runs(start, end, [&](size_t i) {
    const brix::PolychromeSprite& s = scene.polychrome_sprites[i];
    return hidden(visible_rect(s.bounds, s.content_mask), s.order, occluders);
  });
}

bool sprite_is_occluded(const std::vector<Occluder>& occluders, uint32_t order, const brix::SceneBounds& bounds,
                        const brix::ContentMask& content_mask, const brix::TransformationMatrix& transformation) {
  const bool identity = transformation.rotation_scale[0][0] == 1 && transformation.rotation_scale[0][1] == 0 &&
                        transformation.rotation_scale[1][0] == 0 && transformation.rotation_scale[1][1] == 1 &&
                        transformation.translation[0] == 0 && transformation.translation[1] == 0;
  return identity && hidden(visible_rect(bounds, content_mask), order, occluders);
}

std::vector<InstanceRun> cull_monochrome_sprites(size_t start, size_t end, const std::vector<Occluder>& occluders,
                                                 const brix::Scene& scene) {
  return kept_runs(start, end, [&](size_t i) {
    const brix::MonochromeSprite& s = scene.monochrome_sprites[i];
    return sprite_is_occluded(occluders, s.order, s.bounds, s.content_mask, s.transformation);
  });
}

std::vector<InstanceRun> cull_subpixel_sprites(size_t start, size_t end, const std::vector<Occluder>& occluders,
                                               const brix::Scene& scene) {
  return kept_runs(start, end, [&](size_t i) {
    const brix::SubpixelSprite& s = scene.subpixel_sprites[i];
    return sprite_is_occluded(occluders, s.order, s.bounds, s.content_mask, s.transformation);
  });
}

std::vector<InstanceRun> cull_shadows(size_t start, size_t end, const std::vector<Occluder>& occluders,
                                      const brix::Scene& scene) {
  return kept_runs(start, end, [&](size_t i) {
    const brix::Shadow& s = scene.shadows[i];
    // An inset shadow paints its box outside the hole, so a cover of the hole alone hides none
    // of it.
    if (s.inset == 1) return hidden(visible_rect(s.bounds, s.content_mask), s.order, occluders);
    Rectangle r = visible_rect(s.bounds, s.content_mask);
    const float grow = 3.0f * std::fmax(s.blur_radius, 0.0f);
    r = {r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
    return hidden(r, s.order, occluders);
  });
}

}  // namespace brix_windows

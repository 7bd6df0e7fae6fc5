#pragma once

// Builders of scene records for the scene's tests.
#include <vector>

#include "framework/path_winding/path_winding.h"
#include "framework/path_winding/vector_path_builder.h"
#include "framework/scene/scene.h"

namespace brix::testing {

inline SceneBounds rect(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }
inline const SceneBounds kEverywhere = rect(-10000, -10000, 20000, 20000);

inline Quad quad(SceneBounds bounds, SceneBounds mask = kEverywhere) {
  Quad q;
  q.bounds = bounds;
  q.content_mask.bounds = mask;
  q.background.solid = {0, 0, 0.5f, 1};
  return q;
}

inline Shadow shadow(SceneBounds bounds) {
  Shadow s;
  s.bounds = bounds;
  s.content_mask.bounds = kEverywhere;
  return s;
}

inline Underline underline(SceneBounds bounds) {
  Underline u;
  u.bounds = bounds;
  u.content_mask.bounds = kEverywhere;
  return u;
}

inline MonochromeSprite glyph(SceneBounds bounds, uint32_t texture = 0, uint32_t tile = 0) {
  MonochromeSprite s;
  s.bounds = bounds;
  s.content_mask.bounds = kEverywhere;
  s.tile.texture_id = {texture, 0};
  s.tile.tile_id = tile;
  return s;
}

inline PolychromeSprite image(SceneBounds bounds, uint32_t texture = 0) {
  PolychromeSprite s;
  s.bounds = bounds;
  s.content_mask.bounds = kEverywhere;
  s.tile.texture_id = {texture, 0};
  return s;
}

inline Surface surface(SceneBounds bounds, uint32_t order = 0) {
  Surface s;
  s.bounds = bounds;
  s.content_mask.bounds = kEverywhere;
  s.order = order;
  return s;
}

inline NativeView native_view(SceneBounds bounds, uint64_t view, uint64_t instance = 0) {
  NativeView v;
  v.bounds = bounds;
  v.content_mask.bounds = kEverywhere;
  v.view = view;
  v.instance = instance;
  return v;
}

inline Path path(SceneBounds bounds, Rc<PreparedPath> geometry = make_rc<PreparedPath>()) {
  Path p;
  p.bounds = bounds;
  p.paint.bounds = bounds;
  p.paint.content_mask.bounds = kEverywhere;
  p.geometry = std::move(geometry);
  return p;
}

// The prepared geometry of the square (x0, y0) to (x1, y1), at scale 1.
inline Rc<PreparedPath> square_path_geometry(float x0, float y0, float x1, float y1) {
  VectorPathBuilder builder;
  builder.move_to({x0, y0}).line_to({x1, y0}).line_to({x1, y1}).line_to({x0, y1}).end();
  return make_rc<PreparedPath>(compute_path_winding(std::move(builder).build().value(), 1));
}

template <class T>
Primitive ordered(T record, uint32_t order) {
  record.order = order;
  return record;
}

inline RoundedClip clip(SceneBounds bounds, float radius = 4) {
  RoundedClip c;
  for (float& r : c.corner_radii) r = radius;
  c.bounds = bounds;
  return c;
}

inline RoundedClipOp open_clip(SceneBounds bounds, float radius = 4) {
  return {RoundedClipAction::Open, clip(bounds, radius)};
}
inline RoundedClipOp close_clip(SceneBounds bounds = {}, float radius = 4) {
  return {RoundedClipAction::Close, clip(bounds, radius)};
}

template <class T>
std::vector<uint32_t> orders(const std::vector<T>& records) {
  std::vector<uint32_t> out;
  for (const T& r : records) out.push_back(r.order);
  return out;
}

inline std::vector<uint32_t> op_orders(const Scene& scene) {
  std::vector<uint32_t> out;
  for (const SceneOp& op : scene.ops) {
    if (const Primitive* p = as_primitive(op)) out.push_back(order_of(*p));
  }
  return out;
}

}  // namespace brix::testing

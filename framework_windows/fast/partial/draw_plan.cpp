/*
 * Reduces a scene to a flat list of items that can be compared between frames. The builder walks
 * the scene's primitive vectors in a fixed order, hashes the look of each primitive, and works out
 * the pixels it can touch from its bounds, a margin and its clip. A sprite that stands for a
 * rounded clip is planned by running the same walk over the clip's own scene and folding the inner
 * items into one. Anything the plan cannot express makes the whole build return nothing, also from
 * inside a nested clip.
 */
#include "framework_windows/fast/partial/draw_plan.h"

#include <algorithm>
#include <cmath>

#include "framework/platform/platform_atlas.h"
#include "framework/scene/layer_tiles.h"
#include "framework/scene/scene.h"
#include "framework_windows/fast/dynamic_textures.h"
#include "framework_windows/fast/partial/content_hash.h"

namespace brix_windows {
namespace {

// Written first into each hash, so that primitives of different kinds with the same field values
// feed different bytes.
enum KindTag : uint8_t {
  kQuadTag = 1,
  kShadowTag = 2,
  kUnderlineTag = 3,
  kMonochromeTag = 4,
  kSubpixelTag = 5,
  kPolychromeTag = 6,
  kPathTag = 7,
  kRoundedClipTag = 8,
};

PlanRect corners_of(const brix::SceneBounds& b) {
  return {b.origin.x, b.origin.y, b.origin.x + b.size.width, b.origin.y + b.size.height};
}

// The bounds grown by the margin and cut to the clip; a NaN clip edge yields to the bounds.
PlanRect reach_within_clip(const PlanRect& grown, const PlanRect& clip) {
  // fmax and fmin return the other operand when one is NaN, which std::max and std::min do not
  // promise.
  return {std::fmax(grown.min_x, clip.min_x), std::fmax(grown.min_y, clip.min_y), std::fmin(grown.max_x, clip.max_x),
          std::fmin(grown.max_y, clip.max_y)};
}

PlanRect grown_by(const PlanRect& r, float margin) {
  return {r.min_x - margin, r.min_y - margin, r.max_x + margin, r.max_y + margin};
}

// The origin is left out on purpose: an item that only moved must keep its hash, and its place is
// compared through its bounds.
void hash_size(ContentHasher& h, const brix::SceneBounds& b) {
  h.write_f32(b.size.width);
  h.write_f32(b.size.height);
}

void hash_color(ContentHasher& h, const brix::Hsla& c) {
  h.write_f32(c.h);
  h.write_f32(c.s);
  h.write_f32(c.l);
  h.write_f32(c.a);
}

void hash_corners(ContentHasher& h, const brix::Corners<float>& c) {
  h.write_f32(c.top_left);
  h.write_f32(c.top_right);
  h.write_f32(c.bottom_right);
  h.write_f32(c.bottom_left);
}

void hash_atlas_tile(ContentHasher& h, const brix::AtlasTile& tile) {
  h.write_u64(tile.texture_id.index);
  h.write_u64(tile.texture_id.kind);
  h.write_u64(tile.tile_id);
  for (int32_t v : {tile.bounds.origin.x, tile.bounds.origin.y, tile.bounds.size.width, tile.bounds.size.height}) {
    h.write_u64(uint64_t(int64_t(v)));
  }
}

void hash_sprite_transformation(ContentHasher& h, const brix::TransformationMatrix& m,
                                const brix::Point<float>& origin) {
  for (float v : {m.rotation_scale[0][0], m.rotation_scale[0][1], m.rotation_scale[1][0], m.rotation_scale[1][1],
                  m.translation[0], m.translation[1]}) {
    h.write_f32(v);
  }
  // The matrix maps absolute positions, so with any other matrix than the identity the same sprite
  // at another origin lands differently. The origin then counts as part of the look, and moving
  // such a sprite changes its hash.
  if (!m.is_identity()) {
    h.write_f32(origin.x);
    h.write_f32(origin.y);
  }
}

// The fill as its bytes: equal fills hash alike and different ones apart.
void hash_background(ContentHasher& h, const brix::Background& background) {
  // A solid fill is hashed as a zero and its color alone, so whatever its other fields hold cannot
  // make two equal colors differ. Other fills go in whole, including fields their kind may not
  // use.
  if (background.tag == brix::BackgroundTag::Solid) {
    h.write_u64(0);
    hash_color(h, background.solid);
  } else {
    h.write(&background, sizeof background);
  }
}

// Keeps a reference to the changed tiles, so the set must outlive the builder. The dynamic texture
// registry is looked up once at construction and may be null. The items made so far stay in the
// output list when add_scene fails, so callers have to discard the list then.
class PlanBuilder {
 public:
  explicit PlanBuilder(const AtlasTileSet& changed_tiles)
      : changed_tiles_(changed_tiles), dynamic_textures_(DynamicTextureRegistry::installed()) {}

  // False when the scene refuses a plan.
  bool add_scene(const brix::Scene& scene, std::vector<PlanItem>& out) {
    if (!scene.surfaces.empty()) return false;
    for (const brix::LayerTileRecord& record : scene.layer_tiles) {
      // Records with a tile size of zero pass, since clip content is described by such records and
      // is looked up when its sprite comes up below.
      if (record.tile_size != 0) return false;
    }
    out.reserve(out.size() + scene.quads.size() + scene.shadows.size() + scene.underlines.size() +
                scene.monochrome_sprites.size() + scene.subpixel_sprites.size() + scene.polychrome_sprites.size() +
                scene.paths.size());
    for (const brix::Quad& q : scene.quads) out.push_back(quad_item(q));
    for (const brix::Shadow& s : scene.shadows) out.push_back(shadow_item(s));
    for (const brix::Underline& u : scene.underlines) out.push_back(underline_item(u));
    for (const brix::MonochromeSprite& s : scene.monochrome_sprites) out.push_back(glyph_item(kMonochromeTag, s));
    for (const brix::SubpixelSprite& s : scene.subpixel_sprites) out.push_back(glyph_item(kSubpixelTag, s));
    for (const brix::PolychromeSprite& s : scene.polychrome_sprites) {
      const brix::LayerTileRecord* content = clip_content_record(scene, s);
      if (content == nullptr) {
        out.push_back(polychrome_item(s));
        continue;
      }
      // The clip's content has to be exactly one painted scene, because a single scene is what
      // clip_item can walk.
      if (!content->paint_states || content->paint_states->size() != 1) return false;
      std::optional<PlanItem> clip = clip_item(s, *(*content->paint_states)[0].state->scene);
      if (!clip) return false;
      out.push_back(*clip);
    }
    for (const brix::Path& p : scene.paths) out.push_back(path_item(p));
    return true;
  }

 private:
  static const brix::LayerTileRecord* clip_content_record(const brix::Scene& scene, const brix::PolychromeSprite& s) {
    // Texture indexes from the base upward may name clip content, and adding the offset gives the
    // id of the record to look for. A sprite without a matching record is treated as an ordinary
    // polychrome sprite.
    if (s.tile.texture_id.index < brix::kClipContentTextureBase) return nullptr;
    const uint32_t id = s.tile.texture_id.index + 0x10000000u;
    for (const brix::LayerTileRecord& record : scene.layer_tiles) {
      if (record.id == id && record.tile_size == 0) return &record;
    }
    return nullptr;
  }

  // The reach is separate from the bounds because a transformed sprite can draw outside them. The
  // margin is added before clipping, so it never extends past the clip. A quad from (10, 20) to
  // (40, 60) with no margin and a clip ending at x 35 is visible from (10, 20) to (35, 60).
  static PlanItem placed(const brix::SceneBounds& bounds, const brix::ContentMask& mask, const PlanRect& reach,
                         float margin, uint32_t order, uint64_t hash) {
    PlanItem item;
    item.bounds = corners_of(bounds);
    item.clip = corners_of(mask.bounds);
    item.visible = reach_within_clip(grown_by(reach, margin), item.clip);
    item.hash = hash;
    item.order = order;
    return item;
  }

  static PlanItem quad_item(const brix::Quad& q) {
    ContentHasher h;
    h.write_u8(kQuadTag);
    hash_size(h, q.bounds);
    h.write_u64(q.border_style);
    hash_background(h, q.background);
    hash_color(h, q.border_color);
    hash_corners(h, q.corner_radii);
    for (float w : {q.border_widths.top, q.border_widths.right, q.border_widths.bottom, q.border_widths.left}) {
      h.write_f32(w);
    }
    PlanItem item = placed(q.bounds, q.content_mask, corners_of(q.bounds), 0, q.order, h.finish());
    const brix::Corners<float>& r = q.corner_radii;
    const brix::Edges<float>& w = q.border_widths;
    // Alpha is not looked at, so a translucent quad without corners or borders is also a plain
    // rectangle.
    item.plain_rect = q.background.tag == brix::BackgroundTag::Solid && r.top_left == 0 && r.top_right == 0 &&
                      r.bottom_right == 0 && r.bottom_left == 0 && w.top == 0 && w.right == 0 && w.bottom == 0 &&
                      w.left == 0;
    return item;
  }

  static PlanItem shadow_item(const brix::Shadow& s) {
    ContentHasher h;
    h.write_u8(kShadowTag);
    hash_size(h, s.bounds);
    h.write_f32(s.blur_radius);
    hash_corners(h, s.corner_radii);
    hash_color(h, s.color);
    // The shape's position is hashed as an offset from the bounds, so moving both together leaves
    // the look alone.
    h.write_f32(s.shape_bounds.origin.x - s.bounds.origin.x);
    h.write_f32(s.shape_bounds.origin.y - s.bounds.origin.y);
    hash_size(h, s.shape_bounds);
    hash_corners(h, s.shape_corner_radii);
    h.write_bool(s.inset == 1);
    // fmax turns a negative or NaN blur into zero, leaving a margin of one pixel. A blur of 2
    // gives 2 * 3 + 1 = 7 pixels on each side.
    return placed(s.bounds, s.content_mask, corners_of(s.bounds), std::fmax(s.blur_radius, 0.0f) * 3 + 1, s.order,
                  h.finish());
  }

  static PlanItem underline_item(const brix::Underline& u) {
    ContentHasher h;
    h.write_u8(kUnderlineTag);
    hash_size(h, u.bounds);
    hash_color(h, u.color);
    h.write_f32(u.thickness);
    h.write_bool(u.wavy == 1);
    return placed(u.bounds, u.content_mask, corners_of(u.bounds), 1, u.order, h.finish());
  }

  // An item's hash covers a tile's ids and its place in the atlas but not its pixels, so equal
  // hashes do not prove equal images. A tile in the changed set, or a polychrome texture found in
  // the dynamic registry, therefore marks its sprite as changed on every build where that holds.
  bool tile_forced_dirty(const brix::AtlasTile& tile) const {
    if (changed_tiles_.contains({tile.texture_id.index, tile.texture_id.kind, tile.tile_id})) return true;
    if (tile.texture_id.kind != uint32_t(brix::AtlasTextureKind::Polychrome) || dynamic_textures_ == nullptr) {
      return false;
    }
    return dynamic_textures_->lookup_view(tile.texture_id) != nullptr;
  }

  template <class Sprite>
  PlanItem glyph_item(uint8_t tag, const Sprite& s) const {
    ContentHasher h;
    h.write_u8(tag);
    hash_size(h, s.bounds);
    hash_atlas_tile(h, s.tile);
    hash_color(h, s.color);
    hash_sprite_transformation(h, s.transformation, s.bounds.origin);
    // The item's bounds stay untransformed while its visible area follows the transformed corners.
    PlanItem item = placed(s.bounds, s.content_mask, corners_of(sprite_transformed_bounds(s.bounds, s.transformation)),
                           1, s.order, h.finish());
    item.forced_dirty = tile_forced_dirty(s.tile);
    return item;
  }

  PlanItem polychrome_item(const brix::PolychromeSprite& s) const {
    ContentHasher h;
    h.write_u8(kPolychromeTag);
    hash_size(h, s.bounds);
    hash_atlas_tile(h, s.tile);
    h.write_bool(s.grayscale == 1);
    h.write_f32(s.opacity);
    hash_corners(h, s.corner_radii);
    PlanItem item = placed(s.bounds, s.content_mask, corners_of(s.bounds), 1, s.order, h.finish());
    item.forced_dirty = tile_forced_dirty(s.tile);
    return item;
  }

  // One item for a rounded clip: its look is its shape and everything its content draws,
  // placed relative to the clip.
  std::optional<PlanItem> clip_item(const brix::PolychromeSprite& s, const brix::Scene& content) {
    // Going through add_scene again handles clips inside clips, and a refusal at any depth refuses
    // the outer plan too.
    std::vector<PlanItem> inner;
    if (!add_scene(content, inner)) return std::nullopt;
    ContentHasher h;
    h.write_u8(kRoundedClipTag);
    hash_size(h, s.bounds);
    hash_corners(h, s.corner_radii);
    h.write_f32(s.opacity);
    for (const brix::LayerTileRecord& record : content.layer_tiles) {
      // Only the geometry record's values are mixed in; they are part of what the clip draws, so a
      // change in them must change the hash.
      if (record.id != brix::kClipGeometryRecord) continue;
      for (float v : record.clear_color) h.write_f32(v);
    }
    bool forced = false;
    for (const PlanItem& item : inner) {
      h.write_u64(item.hash);
      h.write_u64(item.order);
      // Offsets from the clip's corner stay the same when clip and content move together by whole
      // pixels, but change when an item moves inside the clip.
      h.write_f32(item.bounds.min_x - s.bounds.origin.x);
      h.write_f32(item.bounds.min_y - s.bounds.origin.y);
      h.write_f32(item.clip.min_x - s.bounds.origin.x);
      h.write_f32(item.clip.min_y - s.bounds.origin.y);
      // One changed inner tile marks the whole clip, because the inner items are not kept for a
      // finer comparison.
      forced = forced || item.forced_dirty;
    }
    PlanItem item = placed(s.bounds, s.content_mask, corners_of(s.bounds), 1, s.order, h.finish());
    item.forced_dirty = forced;
    return item;
  }

  static PlanItem path_item(const brix::Path& p) {
    // The path supplies its own hash and draw order, so no geometry is hashed here.
    const brix::Path::Fingerprint fingerprint = p.fingerprint();
    ContentHasher h;
    h.write_u8(kPathTag);
    h.write_u64(fingerprint.hash);
    return placed(p.bounds, p.paint.content_mask, corners_of(p.bounds), 1, fingerprint.order, h.finish());
  }

  const AtlasTileSet& changed_tiles_;
  DynamicTextureRegistry* dynamic_textures_;
};

}  // namespace

brix::SceneBounds sprite_transformed_bounds(const brix::SceneBounds& bounds,
                                            const brix::TransformationMatrix& transformation) {
  // Skips the mapping, so the bounds of an ordinary sprite come back exactly as given.
  if (transformation.is_identity()) return bounds;
  brix::TransformationMatrix transposed = transformation;
  // Only the 2 by 2 part is transposed; the translation is the same in both mappings. For a
  // quarter turn of a 10 by 4 sprite the two results lie apart, and their union covers both and
  // the space between.
  std::swap(transposed.rotation_scale[0][1], transposed.rotation_scale[1][0]);
  const PlanRect a = corners_of(transformation.mapped_corner_bounds(bounds));
  const PlanRect b = corners_of(transposed.mapped_corner_bounds(bounds));
  const PlanRect both = rect_union(a, b);
  return {{both.min_x, both.min_y}, {both.max_x - both.min_x, both.max_y - both.min_y}};
}

std::optional<DrawPlan> DrawPlan::build(const brix::Scene& scene, const AtlasTileSet& changed_tiles) {
  DrawPlan plan;
  PlanBuilder builder(changed_tiles);
  // A refusal can leave some items in the list; returning nothing drops them with the plan.
  if (!builder.add_scene(scene, plan.items)) return std::nullopt;
  return plan;
}

}  // namespace brix_windows

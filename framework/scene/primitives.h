#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/path_winding/prepared_path.h"
#include "framework/scene/background.h"
#include "framework/scene/bounds_ops.h"
#include "framework/support/rc.h"

// The primitive records of a scene. Their layouts are the renderer's instance records, byte
// for byte: kind vectors are uploaded without conversion.
namespace brix {

struct ContentMask {
  SceneBounds bounds;
  friend bool operator==(const ContentMask&, const ContentMask&) = default;
};

struct AtlasTextureId {
  uint32_t index = 0;
  uint32_t kind = 0;
  friend bool operator==(const AtlasTextureId&, const AtlasTextureId&) = default;
};

struct AtlasTile {
  AtlasTextureId texture_id{};
  uint32_t tile_id = 0;
  uint32_t padding = 0;
  Bounds<int32_t> bounds{};  // device pixels in the atlas texture
};

// Maps (x, y) to (r00·x + r01·y + t0, r10·x + r11·y + t1).
struct TransformationMatrix {
  float rotation_scale[2][2] = {{1, 0}, {0, 1}};
  float translation[2] = {0, 0};

  // Exact comparisons: -0.0 counts as zero, NaN never matches.
  bool is_identity() const {
    return rotation_scale[0][0] == 1 && rotation_scale[0][1] == 0 && rotation_scale[1][0] == 0 &&
           rotation_scale[1][1] == 1 && translation[0] == 0 && translation[1] == 0;
  }
  // The smallest bounds holding the four mapped corners. Inline for the identity, which
  // nearly every sprite carries.
  SceneBounds apply_to_bounds(const SceneBounds& bounds) const {
    return is_identity() ? bounds : mapped_corner_bounds(bounds);
  }
  SceneBounds mapped_corner_bounds(const SceneBounds& bounds) const;
};

struct Quad {
  uint32_t order = 0;
  uint32_t border_style = 0;  // 0 solid; other values pass through to the quad shader
  SceneBounds bounds;
  ContentMask content_mask;
  Background background;
  Hsla border_color;
  Corners<float> corner_radii;
  Edges<float> border_widths;
};

struct Shadow {
  uint32_t order = 0;
  float blur_radius = 0;
  SceneBounds bounds;
  Corners<float> corner_radii;
  ContentMask content_mask;
  Hsla color;
  SceneBounds shape_bounds;
  Corners<float> shape_corner_radii;
  uint32_t inset = 0;
  uint32_t pad = 0;
};

struct Underline {
  uint32_t order = 0;
  uint32_t pad = 0;
  SceneBounds bounds;
  ContentMask content_mask;
  Hsla color;
  float thickness = 0;
  uint32_t wavy = 0;
};

// A pad of kStillSprite (or any value past the animated records) marks a sprite that does
// not move; otherwise pad is the index of its animated-sprite record.
inline constexpr uint32_t kStillSprite = 0xFFFFFFFF;

struct MonochromeSprite {
  uint32_t order = 0;
  uint32_t pad = kStillSprite;
  AtlasTile tile;
  SceneBounds bounds;
  ContentMask content_mask;
  Hsla color;
  TransformationMatrix transformation;
};

struct SubpixelSprite {
  uint32_t order = 0;
  uint32_t pad = 0;
  AtlasTile tile;
  SceneBounds bounds;
  ContentMask content_mask;
  Hsla color;
  TransformationMatrix transformation;
};

struct PolychromeSprite {
  uint32_t order = 0;
  uint32_t pad = 0;
  AtlasTile tile;
  uint32_t grayscale = 0;
  float opacity = 1;
  SceneBounds bounds;
  ContentMask content_mask;
  Corners<float> corner_radii;
};

struct PathPaint {
  SceneBounds bounds;
  ContentMask content_mask;
  Background color;
  uint32_t even_odd = 0;  // 1 even-odd fill rule, 0 non-zero
  uint32_t pad = 0;
};

struct Path {
  PathPaint paint;
  Rc<PreparedPath> geometry;  // shared by every copy of the path
  SceneBounds bounds;
  uint32_t order = 0;

  struct Fingerprint {
    uint32_t order;
    uint64_t hash;
  };
  // What the path looks like, to tell changed paths from frame to frame. The geometry is
  // taken by its content: an address could be reused by other geometry in a later frame.
  Fingerprint fingerprint() const;
};

// An externally rendered surface.
struct Surface {
  SceneBounds bounds;
  ContentMask content_mask;
  uint32_t order = 0;
};

// A native child view placed in the window; `view` and `instance` together name a placement.
struct NativeView {
  SceneBounds bounds;
  ContentMask content_mask;
  uint8_t extra[16] = {};
  uint64_t view = 0;
  uint64_t instance = 0;
  uint32_t order = 0;
};

static_assert(sizeof(Background) == 72 && offsetof(Background, solid) == 8 &&
              offsetof(Background, gradient_angle_or_pattern_height) == 24 && offsetof(Background, colors) == 28 &&
              offsetof(Background, pad) == 68);
static_assert(sizeof(LinearColorStop) == 20);
static_assert(sizeof(AtlasTile) == 32 && offsetof(AtlasTile, tile_id) == 8 && offsetof(AtlasTile, padding) == 12 &&
              offsetof(AtlasTile, bounds) == 16);
static_assert(sizeof(TransformationMatrix) == 24 && offsetof(TransformationMatrix, translation) == 16);
static_assert(sizeof(Quad) == 160 && offsetof(Quad, border_style) == 4 && offsetof(Quad, bounds) == 8 &&
              offsetof(Quad, content_mask) == 24 && offsetof(Quad, background) == 40 &&
              offsetof(Quad, border_color) == 112 && offsetof(Quad, corner_radii) == 128 &&
              offsetof(Quad, border_widths) == 144);
static_assert(sizeof(Shadow) == 112 && offsetof(Shadow, blur_radius) == 4 && offsetof(Shadow, bounds) == 8 &&
              offsetof(Shadow, corner_radii) == 24 && offsetof(Shadow, content_mask) == 40 &&
              offsetof(Shadow, color) == 56 && offsetof(Shadow, shape_bounds) == 72 &&
              offsetof(Shadow, shape_corner_radii) == 88 && offsetof(Shadow, inset) == 104 &&
              offsetof(Shadow, pad) == 108);
static_assert(sizeof(Underline) == 64 && offsetof(Underline, bounds) == 8 && offsetof(Underline, content_mask) == 24 &&
              offsetof(Underline, color) == 40 && offsetof(Underline, thickness) == 56 &&
              offsetof(Underline, wavy) == 60);
static_assert(sizeof(MonochromeSprite) == 112 && offsetof(MonochromeSprite, tile) == 8 &&
              offsetof(MonochromeSprite, bounds) == 40 && offsetof(MonochromeSprite, content_mask) == 56 &&
              offsetof(MonochromeSprite, color) == 72 && offsetof(MonochromeSprite, transformation) == 88);
static_assert(sizeof(SubpixelSprite) == 112 && offsetof(SubpixelSprite, tile) == 8 &&
              offsetof(SubpixelSprite, bounds) == 40 && offsetof(SubpixelSprite, content_mask) == 56 &&
              offsetof(SubpixelSprite, color) == 72 && offsetof(SubpixelSprite, transformation) == 88);
static_assert(sizeof(PolychromeSprite) == 96 && offsetof(PolychromeSprite, tile) == 8 &&
              offsetof(PolychromeSprite, grayscale) == 40 && offsetof(PolychromeSprite, opacity) == 44 &&
              offsetof(PolychromeSprite, bounds) == 48 && offsetof(PolychromeSprite, content_mask) == 64 &&
              offsetof(PolychromeSprite, corner_radii) == 80);
static_assert(sizeof(PathPaint) == 112 && offsetof(PathPaint, content_mask) == 16 && offsetof(PathPaint, color) == 32 &&
              offsetof(PathPaint, even_odd) == 104 && offsetof(PathPaint, pad) == 108);

}  // namespace brix

/*
 * Hashes what a scene primitive draws, as seen through a clip, into a hasher the caller owns.
 * hash_primitive_into feeds the variant index, the bounds and the visible part of the content
 * mask, then picks the feed_fields overload for the primitive's type. Everything ends up as 64-bit
 * words, so changing the order or packing of the fields changes the hashes.
 */
#include "framework/fast/layers/primitive_hash.h"

#include <bit>
#include <type_traits>

namespace brix {
namespace {

class PrimitiveFeed {
 public:
  explicit PrimitiveFeed(IdHasher& hasher) : hasher_(hasher) {}

  void word(uint64_t value) { hasher_.write(value); }
  void floats(float a, float b) { hash_float_pair(a, b, hasher_); }
  void bounds(const SceneBounds& b) { hash_bounds(b, hasher_); }
  void color(const Hsla& c) {
    floats(c.h, c.s);
    floats(c.l, c.a);
  }
  void corners(const Corners<float>& c) {
    floats(c.top_left, c.top_right);
    floats(c.bottom_right, c.bottom_left);
  }
  void edges(const Edges<float>& e) {
    floats(e.top, e.right);
    floats(e.bottom, e.left);
  }
  // Both the solid colour and the gradient stops are fed whatever the tag says, so a difference in
  // either changes the hash.
  void background(const Background& b) {
    word(static_cast<uint64_t>(b.tag) | static_cast<uint64_t>(b.color_space) << 32);
    color(b.solid);
    for (const LinearColorStop& stop : b.colors) {
      color(stop.color);
      floats(stop.percentage, 0);
    }
    floats(b.gradient_angle_or_pattern_height, 0);
  }
  void tile(const AtlasTile& t) {
    word(t.texture_id.index | static_cast<uint64_t>(t.texture_id.kind) << 32);
    word(t.tile_id | static_cast<uint64_t>(t.padding) << 32);
    // Each coordinate passes through uint32_t before it is widened, so a negative x cannot spread
    // its sign bits over the half that holds y.
    word(static_cast<uint32_t>(t.bounds.origin.x) | static_cast<uint64_t>(static_cast<uint32_t>(t.bounds.origin.y))
                                                        << 32);
    word(static_cast<uint32_t>(t.bounds.size.width) | static_cast<uint64_t>(static_cast<uint32_t>(t.bounds.size.height))
                                                          << 32);
  }
  void transformation(const TransformationMatrix& m) {
    floats(m.rotation_scale[0][0], m.rotation_scale[0][1]);
    floats(m.rotation_scale[1][0], m.rotation_scale[1][1]);
    floats(m.translation[0], m.translation[1]);
  }
  // The content mask as seen through the clip; false when nothing of it is left.
  bool mask(const ContentMask& mask, const SceneBounds& clip) {
    // Only the part inside the clip counts: masks that differ outside it hash alike, and so do all
    // masks with nothing left. The leading 0 or 1 tells the two outcomes apart.
    SceneBounds seen = clip_to(mask.bounds, clip);
    if (!has_area(seen)) {
      word(0);
      return false;
    }
    word(1);
    bounds(seen);
    return true;
  }

 private:
  IdHasher& hasher_;
};

void feed_fields(PrimitiveFeed& feed, const Quad& quad) {
  feed.word(quad.border_style);
  feed.background(quad.background);
  feed.color(quad.border_color);
  feed.corners(quad.corner_radii);
  feed.edges(quad.border_widths);
}

void feed_fields(PrimitiveFeed& feed, const Shadow& shadow) {
  feed.floats(shadow.blur_radius, 0);
  feed.corners(shadow.corner_radii);
  feed.color(shadow.color);
  feed.bounds(shadow.shape_bounds);
  feed.corners(shadow.shape_corner_radii);
  feed.word(shadow.inset);
}

// A path without geometry feeds 0 in place of the geometry's hash, so the number of words stays
// the same.
void feed_fields(PrimitiveFeed& feed, const Path& path) {
  feed.bounds(path.paint.bounds);
  feed.background(path.paint.color);
  feed.word(path.paint.even_odd);
  // The geometry's own hash covers every vertex, where the path pipeline draws them.
  feed.word(path.geometry ? path.geometry->content_hash() : 0);
}

void feed_fields(PrimitiveFeed& feed, const Underline& underline) {
  feed.color(underline.color);
  feed.floats(underline.thickness, 0);
  feed.word(underline.wavy);
}

// Both sprite types feed the same words here; the variant index fed earlier keeps their hashes
// apart.
template <class Sprite>
void feed_transformed_sprite(PrimitiveFeed& feed, const Sprite& sprite) {
  feed.tile(sprite.tile);
  feed.color(sprite.color);
  feed.transformation(sprite.transformation);
}
void feed_fields(PrimitiveFeed& feed, const MonochromeSprite& sprite) { feed_transformed_sprite(feed, sprite); }
void feed_fields(PrimitiveFeed& feed, const SubpixelSprite& sprite) { feed_transformed_sprite(feed, sprite); }

void feed_fields(PrimitiveFeed& feed, const PolychromeSprite& sprite) {
  feed.tile(sprite.tile);
  feed.word(sprite.grayscale);
  feed.floats(sprite.opacity, 0);
  feed.corners(sprite.corner_radii);
}

// A surface adds nothing to the index, bounds and mask already fed.
void feed_fields(PrimitiveFeed&, const Surface&) {}

void feed_fields(PrimitiveFeed& feed, const NativeView& view) {
  feed.word(view.view);
  feed.word(view.instance);
  // Packs eight bytes to a word with the first in the lowest bits, whatever the host's byte order:
  // 1, 2 and six zeros give 0x0201. The size of extra must be a multiple of 8, or the last round
  // would read past its end.
  for (size_t i = 0; i < sizeof view.extra; i += 8) {
    uint64_t word = 0;
    for (size_t b = 0; b < 8; ++b) word |= static_cast<uint64_t>(view.extra[i + b]) << (8 * b);
    feed.word(word);
  }
}

}  // namespace

// Works on bit patterns, not values: 0.0 and -0.0 compare equal but hash differently. The first
// float takes the low half, so (1, 0) gives 0x3F800000 and swapping the two changes the word.
void hash_float_pair(float a, float b, IdHasher& hasher) {
  hasher.write(std::bit_cast<uint32_t>(a) | static_cast<uint64_t>(std::bit_cast<uint32_t>(b)) << 32);
}

void hash_bounds(const SceneBounds& bounds, IdHasher& hasher) {
  hash_float_pair(bounds.origin.x, bounds.origin.y, hasher);
  hash_float_pair(bounds.size.width, bounds.size.height, hasher);
}

void hash_rounded_clip(const RoundedClip& clip, IdHasher& hasher) {
  hash_bounds(clip.bounds, hasher);
  for (int i = 0; i < 8; i += 2) hash_float_pair(clip.corner_radii[i], clip.corner_radii[i + 1], hasher);
}

void hash_primitive_into(const Primitive& primitive, const SceneBounds& clip, IdHasher& hasher) {
  PrimitiveFeed feed(hasher);
  feed.word(primitive.index());
  std::visit(
      [&](const auto& record) {
        using T = std::decay_t<decltype(record)>;
        feed.bounds(record.bounds);
        bool seen = feed.mask(content_mask_of(primitive), clip);
        // A native view with no visible mask stops here, so changes to its instance or extra bytes
        // leave the hash alone while it is hidden. Other types, surfaces aside, feed their fields
        // even when hidden.
        if constexpr (std::is_same_v<T, Surface> || std::is_same_v<T, NativeView>) {
          if (!seen) return;
        }
        feed_fields(feed, record);
      },
      primitive);
}

}  // namespace brix

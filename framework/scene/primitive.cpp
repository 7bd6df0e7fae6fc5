#include "framework/scene/primitive.h"

#include <bit>
#include <initializer_list>
#include <type_traits>

#include "base/fx_hash.h"
#include "framework/path_winding/path_winding.h"

namespace brix {
namespace {

template <class T>
constexpr bool kTransformed = std::is_same_v<T, MonochromeSprite> || std::is_same_v<T, SubpixelSprite>;

template <class T>
ContentMask& mask_field(T& record) {
  if constexpr (std::is_same_v<std::remove_const_t<T>, Path>) {
    return record.paint.content_mask;
  } else {
    return record.content_mask;
  }
}
template <class T>
const ContentMask& mask_field(const T& record) {
  return mask_field(const_cast<T&>(record));
}

// Keeps a transformed sprite's picture in place relative to its moved bounds: the mapping
// x -> R·x + t becomes x -> R·x + t + d - R·d.
void move_transformation(TransformationMatrix& m, float dx, float dy) {
  if (m.is_identity()) return;
  m.translation[0] += dx - (m.rotation_scale[0][0] * dx + m.rotation_scale[0][1] * dy);
  m.translation[1] += dy - (m.rotation_scale[1][0] * dx + m.rotation_scale[1][1] * dy);
}

}  // namespace

SceneBounds TransformationMatrix::mapped_corner_bounds(const SceneBounds& b) const {
  auto map = [&](float x, float y) {
    return Point<float>{rotation_scale[0][0] * x + rotation_scale[0][1] * y + translation[0],
                        rotation_scale[1][0] * x + rotation_scale[1][1] * y + translation[1]};
  };
  float x0 = b.origin.x, y0 = b.origin.y;
  float x1 = x0 + b.size.width, y1 = y0 + b.size.height;
  Point<float> corners[4] = {map(x0, y0), map(x1, y0), map(x0, y1), map(x1, y1)};
  Point<float> low = corners[0], high = corners[0];
  for (const Point<float>& p : corners) {
    low = {total_order_min(low.x, p.x), total_order_min(low.y, p.y)};
    high = {total_order_max(high.x, p.x), total_order_max(high.y, p.y)};
  }
  return {low, {high.x - low.x, high.y - low.y}};
}

uint32_t order_of(const Primitive& primitive) {
  return std::visit([](const auto& record) { return record.order; }, primitive);
}

void set_order(Primitive& primitive, uint32_t order) {
  std::visit([order](auto& record) { record.order = order; }, primitive);
}

const SceneBounds& bounds_of(const Primitive& primitive) {
  return std::visit([](const auto& record) -> const SceneBounds& { return record.bounds; }, primitive);
}

const ContentMask& content_mask_of(const Primitive& primitive) {
  return std::visit([](const auto& record) -> const ContentMask& { return mask_field(record); }, primitive);
}

SceneBounds visible_bounds(const Primitive& primitive) {
  return std::visit(
      [](const auto& record) {
        using T = std::decay_t<decltype(record)>;
        if constexpr (kTransformed<T>) {
          return clip_to(record.transformation.apply_to_bounds(record.bounds), record.content_mask.bounds);
        } else {
          return clip_to(record.bounds, mask_field(record).bounds);
        }
      },
      primitive);
}

template <class T>
void translate_record(T& record, float dx, float dy) {
  record.bounds = translated(record.bounds, dx, dy);
  ContentMask& mask = mask_field(record);
  mask.bounds = translated(mask.bounds, dx, dy);
  if constexpr (std::is_same_v<T, Shadow>) record.shape_bounds = translated(record.shape_bounds, dx, dy);
  if constexpr (std::is_same_v<T, Path>) {
    record.paint.bounds = translated(record.paint.bounds, dx, dy);
    // The geometry holds device positions the path pipeline draws at, and other copies of
    // the path still draw from it where it was.
    if (record.geometry && (dx != 0 || dy != 0)) {
      record.geometry = make_rc<PreparedPath>(PathWinding::translate_points(*record.geometry, dx, dy));
    }
  }
  if constexpr (kTransformed<T>) move_transformation(record.transformation, dx, dy);
}

template <class T>
void clip_record_mask(T& record, const DeviceContentMasks& masks) {
  ContentMask& mask = mask_field(record);
  mask.bounds = clip_to(mask.bounds, std::is_same_v<T, Path> ? masks.path_pixels : masks.pixels);
}

#define BRIX_RECORD_OPERATIONS(T)                      \
  template void translate_record<T>(T&, float, float); \
  template void clip_record_mask<T>(T&, const DeviceContentMasks&);
BRIX_RECORD_OPERATIONS(Shadow)
BRIX_RECORD_OPERATIONS(Quad)
BRIX_RECORD_OPERATIONS(Path)
BRIX_RECORD_OPERATIONS(Underline)
BRIX_RECORD_OPERATIONS(MonochromeSprite)
BRIX_RECORD_OPERATIONS(SubpixelSprite)
BRIX_RECORD_OPERATIONS(PolychromeSprite)
BRIX_RECORD_OPERATIONS(Surface)
BRIX_RECORD_OPERATIONS(NativeView)
#undef BRIX_RECORD_OPERATIONS

Primitive translate_primitive(const Primitive& primitive, float dx, float dy) {
  Primitive moved = primitive;
  std::visit([dx, dy](auto& record) { translate_record(record, dx, dy); }, moved);
  return moved;
}

void clip_content_mask(Primitive& primitive, const DeviceContentMasks& masks) {
  std::visit([&masks](auto& record) { clip_record_mask(record, masks); }, primitive);
}

PaintBounds paint_bounds(const Primitive& primitive) {
  return std::visit(
      [](const auto& record) {
        using T = std::decay_t<decltype(record)>;
        if constexpr (std::is_same_v<T, Shadow>) {
          // An inset shadow paints inside its box, around the hole.
          if (record.inset) return PaintBounds{record.bounds, record.content_mask};
          float grow = 3 * (record.blur_radius > 0 ? record.blur_radius : 0.0f);
          SceneBounds b = record.bounds;
          return PaintBounds{
              {{b.origin.x - grow, b.origin.y - grow}, {b.size.width + 2 * grow, b.size.height + 2 * grow}},
              record.content_mask};
        } else if constexpr (kTransformed<T>) {
          return PaintBounds{record.transformation.apply_to_bounds(record.bounds), record.content_mask};
        } else {
          return PaintBounds{record.bounds, mask_field(record)};
        }
      },
      primitive);
}

}  // namespace brix

namespace brix {
namespace {

void hash_floats(base::FxHasher& hasher, std::initializer_list<float> values) {
  for (float v : values) hasher.add_word(std::bit_cast<uint32_t>(v));
}

void hash_color(base::FxHasher& hasher, const Hsla& c) { hash_floats(hasher, {c.h, c.s, c.l, c.a}); }

// What the fill's display text shows: its kind and the arguments that kind draws with.
void hash_background(base::FxHasher& hasher, const Background& background) {
  hasher.add_word(static_cast<uint32_t>(background.tag));
  switch (background.tag) {
    case BackgroundTag::LinearGradient:
      hasher.add_word(background.color_space);
      hash_floats(hasher, {background.gradient_angle_or_pattern_height});
      for (const LinearColorStop& stop : background.colors) {
        hash_color(hasher, stop.color);
        hash_floats(hasher, {stop.percentage});
      }
      break;
    case BackgroundTag::PatternSlash:
    case BackgroundTag::Checkerboard:
      hash_color(hasher, background.solid);
      hash_floats(hasher, {background.gradient_angle_or_pattern_height});
      break;
    default:
      hash_color(hasher, background.solid);
      break;
  }
}

}  // namespace

Path::Fingerprint Path::fingerprint() const {
  base::FxHasher hasher;
  hash_background(hasher, paint.color);
  hasher.add_word(geometry ? geometry->content_hash() : 0);
  hash_floats(hasher, {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height});
  hasher.add_word(paint.even_odd == 1);
  return {order, hasher.finish()};
}

}  // namespace brix

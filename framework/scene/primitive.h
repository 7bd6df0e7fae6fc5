#pragma once

#include <cstdint>
#include <variant>

#include "framework/scene/primitives.h"

namespace brix {

// One primitive of any kind, in the kind order the renderer batches them by.
using Primitive = std::variant<Shadow, Quad, Path, Underline, MonochromeSprite, SubpixelSprite, PolychromeSprite,
                               Surface, NativeView>;

enum class PrimitiveKind : uint8_t {
  Shadow,
  Quad,
  Path,
  Underline,
  MonochromeSprite,
  SubpixelSprite,
  PolychromeSprite,
  Surface,
  NativeView,
};
inline constexpr size_t kPrimitiveKinds = 9;

inline PrimitiveKind kind_of(const Primitive& primitive) { return static_cast<PrimitiveKind>(primitive.index()); }

uint32_t order_of(const Primitive& primitive);
void set_order(Primitive& primitive, uint32_t order);
const SceneBounds& bounds_of(const Primitive& primitive);
// The mask the primitive is drawn through (a path's is in its paint record).
const ContentMask& content_mask_of(const Primitive& primitive);

// The area the primitive covers after its transformation, cut to its content mask: what
// orders it and what a layer holding it covers.
SceneBounds visible_bounds(const Primitive& primitive);

// A copy moved by (dx, dy); a moved path's copy gets moved geometry of its own.
Primitive translate_primitive(const Primitive& primitive, float dx, float dy);
// Moves one record in place (any of the primitive record types).
template <class T>
void translate_record(T& record, float dx, float dy);

// A window's content mask in device pixels: whole pixels, and the 1/256-pixel variant paths
// are cut to.
struct DeviceContentMasks {
  SceneBounds pixels;
  SceneBounds path_pixels;
};
// Cuts the primitive's content mask down to the window's.
void clip_content_mask(Primitive& primitive, const DeviceContentMasks& masks);
template <class T>
void clip_record_mask(T& record, const DeviceContentMasks& masks);

// The area drawing the primitive can touch, with its content mask.
struct PaintBounds {
  SceneBounds bounds;
  ContentMask content_mask;
};
PaintBounds paint_bounds(const Primitive& primitive);

}  // namespace brix

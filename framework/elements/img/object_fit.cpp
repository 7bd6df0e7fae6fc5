/*
 * Computes the rectangle an image is drawn in for each fit mode, by comparing aspect ratios and
 * centring the scaled result; only None keeps the bounds' own origin.
 */
#include "framework/elements/img/object_fit.h"

namespace brix {
namespace {

Bounds<Pixels> centred(const Bounds<Pixels>& bounds, float width, float height) {
  return {{bounds.origin.x + Pixels((bounds.size.width.value - width) * 0.5f),
           bounds.origin.y + Pixels((bounds.size.height.value - height) * 0.5f)},
          {Pixels(width), Pixels(height)}};
}

Bounds<Pixels> contained(const Bounds<Pixels>& bounds, float w, float h) {
  const float width = bounds.size.width.value, height = bounds.size.height.value;
  // Bounds relatively wider than the image make height the limit: a 100x100 image in 200x100
  // bounds stays 100 wide and starts 50 in.
  if (width / height > w / h) return centred(bounds, height / h * w, height);
  return centred(bounds, width, width / w * h);
}

}  // namespace

Bounds<Pixels> fit_object(ObjectFit fit, const Bounds<Pixels>& bounds, Size<float> image) {
  const float w = image.width, h = image.height;
  const float width = bounds.size.width.value, height = bounds.size.height.value;
  switch (fit) {
    case ObjectFit::Fill:
      return bounds;
    case ObjectFit::Contain:
      return contained(bounds, w, h);
    case ObjectFit::Cover:
      // The opposite test to contained: 100x100 in 200x100 becomes 200x200, and centring gives a y
      // offset of -50.
      if (w / h < width / height) return centred(bounds, width, width / w * h);
      return centred(bounds, height / h * w, height);
    case ObjectFit::ScaleDown:
      if (w <= width && h <= height) return centred(bounds, w, h);
      return contained(bounds, w, h);
    case ObjectFit::None:
      return {bounds.origin, {Pixels(w), Pixels(h)}};
  }
  return bounds;
}

}  // namespace brix

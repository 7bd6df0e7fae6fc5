#include "framework_windows/shaders/shader_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "framework_windows/shaders/gpu_params.h"
#include "host/gpu/lane_math.h"
#include "host/gpu/program.h"

namespace brix_windows::shaders::inline HOST_GPU_LANES {
namespace {

float length2(float x, float y) { return std::sqrt(x * x + y * y); }

float corner_radius(float x, float y, const brix::Corners<float>& radii) {
  if (x < 0.0f) return y < 0.0f ? radii.top_left : radii.bottom_left;
  return y < 0.0f ? radii.top_right : radii.bottom_right;
}

Rgba lerp(const Rgba& a, const Rgba& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba slash_pattern(const brix::Background& background, const FillStops& stops, const brix::SceneBounds& box, float px,
                   float py) {
  constexpr float diagonal = 0.707107f;
  const float value = background.gradient_angle_or_pattern_height;
  const float packed = value / 65535.0f;
  const float width = packed / 255.0f;
  const float gap = (packed - std::floor(packed)) * 257.0f;
  const float period = (width + gap) * diagonal;
  const float t = (px - box.origin.x) * diagonal + (py - box.origin.y) * diagonal;
  const float f = std::fmod(t / period, 1.0f) * period;
  const float distance = std::min(period - f, f) - 0.5f * diagonal * width;
  Rgba color = stops.first;
  color.a = edge_coverage(distance) * stops.first.a;
  return color;
}

Rgba checkerboard(const brix::Background& background, const FillStops& stops, const brix::SceneBounds& box, float px,
                  float py) {
  const float size = background.gradient_angle_or_pattern_height;
  const float n = std::floor((px - box.origin.x) / size) + std::floor((py - box.origin.y) / size);
  Rgba color = stops.first;
  if (std::fmod(n, 2.0f) == 0.0f) color.a = 0.0f;
  return color;
}

}  // namespace

Rgba hsla_to_rgba(const brix::Hsla& color) {
  const float h = color.h, s = color.s, l = color.l;
  const float c = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
  const float x = c * (1.0f - std::fabs(std::fmod(6.0f * h, 2.0f) - 1.0f));
  const float m = l - c / 2.0f;
  float r, g, b;
  if (h < 1.0f / 6.0f) {
    r = c, g = x, b = 0;
  } else if (h < 2.0f / 6.0f) {
    r = x, g = c, b = 0;
  } else if (h < 3.0f / 6.0f) {
    r = 0, g = c, b = x;
  } else if (h < 4.0f / 6.0f) {
    r = 0, g = x, b = c;
  } else if (h < 5.0f / 6.0f) {
    r = x, g = 0, b = c;
  } else {
    r = c, g = 0, b = x;
  }
  return {r + m, g + m, b + m, color.a};
}

Rgba rgb_to_oklab(const Rgba& rgb) {
  const float r = std::pow(rgb.r, 2.2f), g = std::pow(rgb.g, 2.2f), b = std::pow(rgb.b, 2.2f);
  const float l = std::cbrt(0.412221f * r + 0.536333f * g + 0.051446f * b);
  const float m = std::cbrt(0.211903f * r + 0.6807f * g + 0.107397f * b);
  const float s = std::cbrt(0.0883025f * r + 0.281719f * g + 0.629979f * b);
  return {0.210454f * l + 0.793618f * m - 0.00407205f * s, 1.978f * l - 2.42859f * m + 0.450594f * s,
          0.025904f * l + 0.782772f * m - 0.808676f * s, rgb.a};
}

Rgba oklab_to_rgb(const Rgba& lab) {
  const float l_ = lab.r + 0.396338f * lab.g + 0.215804f * lab.b;
  const float m_ = lab.r - 0.105561f * lab.g - 0.0638542f * lab.b;
  const float s_ = lab.r - 0.0894842f * lab.g - 1.29149f * lab.b;
  const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  const float r = 4.07674f * l - 3.30771f * m + 0.230970f * s;
  const float g = -1.26844f * l + 2.60976f * m - 0.341319f * s;
  const float b = -0.00419609f * l - 0.703419f * m + 1.70761f * s;
  return {std::pow(r, 0.454545f), std::pow(g, 0.454545f), std::pow(b, 0.454545f), lab.a};
}

float rounded_box_distance(float px, float py, const brix::SceneBounds& box, const brix::Corners<float>& radii) {
  const float half_w = box.size.width * 0.5f, half_h = box.size.height * 0.5f;
  const float x = px - (box.origin.x + half_w), y = py - (box.origin.y + half_h);
  const float r = corner_radius(x, y, radii);
  const float qx = std::fabs(x) - half_w + r, qy = std::fabs(y) - half_h + r;
  if (r == 0.0f) return std::max(qx, qy);
  return length2(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float erf7(float x) { return erf7(host::gpu::LaneF{} + x)[0]; }

float dither_offset(int32_t x, int32_t y) {
  const uint32_t ux = uint32_t(x) & 3u, uy = uint32_t(y) & 3u;
  const uint32_t v = ((ux ^ uy) & 1u) * 8u + (uy & 1u) * 4u + ((ux ^ uy) & 2u) + (uy >> 1);
  return (float(v) + 0.5f) / 8.0f - 1.0f;
}

FillStops fill_stops(const brix::Background& background) {
  if (background.tag != brix::BackgroundTag::LinearGradient) return {hsla_to_rgba(background.solid), {}};
  Rgba first = hsla_to_rgba(background.colors[0].color);
  Rgba second = hsla_to_rgba(background.colors[1].color);
  if (background.color_space == 1) return {rgb_to_oklab(first), rgb_to_oklab(second)};
  return {first, second};
}

BoxFill::BoxFill(const brix::Background& background, const brix::SceneBounds& box)
    : background_(background), box_(box) {
  if (background.tag != brix::BackgroundTag::LinearGradient) return;
  constexpr float pi = 3.14159265358979f;
  const float angle = background.gradient_angle_or_pattern_height;
  const float theta = (std::fmod(angle / 360.0f, 1.0f) * 360.0f - 90.0f) * (pi / 180.0f);
  const float s = std::sin(theta), c = std::cos(theta);
  const float w = box.size.width, h = box.size.height;
  dir_x_ = w > h ? c : (w / h) * c;
  dir_y_ = w > h ? (h / w) * s : s;
  const float length = std::fabs(dir_y_) < std::fabs(dir_x_) ? w : h;
  const float dir_length = length2(dir_x_, dir_y_);
  directed_ = dir_length != 0.0f && length != 0.0f;
  centre_x_ = box.origin.x + w * 0.5f;
  centre_y_ = box.origin.y + h * 0.5f;
  divisor_ = length * dir_length;
}

Rgba BoxFill::at(const FillStops& stops, float px, float py) const {
  switch (background_.tag) {
    case brix::BackgroundTag::LinearGradient:
      return linear_gradient(stops, px, py);
    case brix::BackgroundTag::PatternSlash:
      return slash_pattern(background_, stops, box_, px, py);
    case brix::BackgroundTag::Checkerboard:
      return checkerboard(background_, stops, box_, px, py);
    case brix::BackgroundTag::Solid:
      break;
  }
  return stops.first;
}

Rgba BoxFill::linear_gradient(const FillStops& stops, float px, float py) const {
  float t = 0.0f;
  if (directed_) {
    const float along = ((px - centre_x_) * dir_x_ + (py - centre_y_) * dir_y_) / divisor_;
    const float p0 = background_.colors[0].percentage, p1 = background_.colors[1].percentage;
    const float offset = 0.5f - p0 + along;
    t = saturate(p1 == p0 ? offset * 1e30f : offset / (p1 - p0));
  }
  Rgba color = lerp(stops.first, stops.second, t);
  if (background_.color_space == 1) color = oklab_to_rgb(color);
  const float d = dither_offset(int32_t(std::floor(px)), int32_t(std::floor(py)));
  color.r += d / 255.0f;
  color.g += d / 255.0f;
  color.b += d / 255.0f;
  color.a += d * 1.5f / 255.0f;
  return color;
}

namespace {

// One clip shape as the clip shapes' texture holds it: its rectangle, its size and its corners'
// radii in the order top-left, top-right, bottom-right, bottom-left.
struct ClipShape {
  host::gpu::Float4 rect;
  float w = 0, h = 0;
  float radii_x[4] = {};
  float radii_y[4] = {};
};

// The frame binds the shapes as RGBA32F, which a row reads in place: the three texel loads per
// shape, asked again by every program call, were a tenth of a scrolled Designers page's frame
// (settings_window_bench, BM_DesignersScrollFrame). Another format goes through the loads.
std::array<host::gpu::Float4, 3> clip_shape_texels(const host::gpu::StageResources& resources, uint32_t row) {
  std::array<host::gpu::Float4, 3> texels;
  const host::gpu::TextureBinding& texture = resources.textures[fast_clip_shapes_slot];
  if (texture.format == host::gpu::Format::rgba32_float && texture.width >= 3) {
    std::memcpy(texels.data(), texture.data + uint64_t{row} * texture.row_pitch, sizeof texels);
    return texels;
  }
  for (int32_t x = 0; x < 3; ++x) texels[size_t(x)] = resources.load(fast_clip_shapes_slot, x, int32_t(row));
  return texels;
}

ClipShape clip_shape(const host::gpu::StageResources& resources, uint32_t row) {
  ClipShape shape;
  const std::array<host::gpu::Float4, 3> texels = clip_shape_texels(resources, row);
  shape.rect = texels[0];
  const host::gpu::Float4& rx = texels[1];
  const host::gpu::Float4& ry = texels[2];
  shape.w = shape.rect.z - shape.rect.x;
  shape.h = shape.rect.w - shape.rect.y;
  shape.radii_x[0] = rx.x, shape.radii_x[1] = rx.y, shape.radii_x[2] = rx.z, shape.radii_x[3] = rx.w;
  shape.radii_y[0] = ry.x, shape.radii_y[1] = ry.y, shape.radii_y[2] = ry.z, shape.radii_y[3] = ry.w;
  return shape;
}

}  // namespace

float clip_coverage(const host::gpu::StageResources& resources, float px, float py) {
  if (resources.constant<uint32_t>(fast_clip_params_slot, 0) == 0) return 1.0f;
  float coverage = 1.0f;
  const uint32_t clips = resources.texture_height(fast_clip_shapes_slot);
  for (uint32_t row = 0; row < clips; ++row) {
    const ClipShape shape = clip_shape(resources, row);
    const host::gpu::Float4& rect = shape.rect;
    const float w = shape.w, h = shape.h;
    if (!(w > 0.0f) || !(h > 0.0f)) return 0.0f;
    const float dx = px - rect.x, dy = py - rect.y;
    float distance = std::max(std::max(-dx, -dy), std::max(dx - w, dy - h));
    // Corners in the order top-left, top-right, bottom-right, bottom-left; each with the
    // pixel's offset from its ellipse centre when the pixel lies in its corner region.
    for (int corner = 0; corner < 4; ++corner) {
      const float cx = shape.radii_x[corner], cy = shape.radii_y[corner];
      if (!(cx > 0.0f) || !(cy > 0.0f)) continue;
      const bool right = corner == 1 || corner == 2, bottom = corner == 2 || corner == 3;
      const float ox = right ? dx - (w - cx) : dx - cx;
      const float oy = bottom ? dy - (h - cy) : dy - cy;
      const bool inside_x = right ? w - dx < cx : dx < cx;
      const bool inside_y = bottom ? h - dy < cy : dy < cy;
      if (!inside_x || !inside_y) continue;
      const float ux = ox / cx, uy = oy / cy;
      const float k0 = length2(ux, uy);
      const float k1 = length2(ux / cx, uy / cy);
      const float e = (k0 - 1.0f) / std::max(k1 / std::max(k0, 1e-6f), 1e-6f);
      distance = std::max(distance, e);
    }
    coverage = std::min(coverage, edge_coverage(distance));
  }
  return coverage;
}

bool clips_cover_span(const host::gpu::StageResources& resources, float x0, float y0, float x1, float y1) {
  const uint32_t clips = resources.texture_height(fast_clip_shapes_slot);
  for (uint32_t row = 0; row < clips; ++row) {
    const ClipShape shape = clip_shape(resources, row);
    const float w = shape.w, h = shape.h;
    if (!(w > 0.0f) || !(h > 0.0f)) return false;
    // The offsets grow with the pixel's position, so the span's ends bound every pixel's edge
    // distance and corner tests as clip_coverage computes them.
    const float dx0 = x0 - shape.rect.x, dy0 = y0 - shape.rect.y, dx1 = x1 - shape.rect.x, dy1 = y1 - shape.rect.y;
    if (edge_coverage(std::max(std::max(-dx0, -dy0), std::max(dx1 - w, dy1 - h))) < 1.0f) return false;
    for (int corner = 0; corner < 4; ++corner) {
      const float cx = shape.radii_x[corner], cy = shape.radii_y[corner];
      if (!(cx > 0.0f) || !(cy > 0.0f)) continue;
      const bool right = corner == 1 || corner == 2, bottom = corner == 2 || corner == 3;
      const bool reaches_x = right ? w - dx1 < cx : dx0 < cx;
      const bool reaches_y = bottom ? h - dy1 < cy : dy0 < cy;
      if (reaches_x && reaches_y) return false;
    }
  }
  return true;
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

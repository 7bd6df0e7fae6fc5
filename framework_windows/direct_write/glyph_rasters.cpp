/*
 * Measures glyphs and then renders them into pixel buffers of the measured size.
 * glyph_raster_bounds and rasterize_glyph must try the same sources in the same order, which for
 * emoji is colour layers or a colour bitmap and then the plain outline, or the box would not fit
 * the pixels. The result has one coverage byte per pixel for grayscale text, three and a zero for
 * subpixel text, and blue, green, red and alpha for emoji. Both calls hold the text system's lock
 * shared while they use the face.
 */
#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/panic.h"
#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/shaders/glyph_shading.h"
#include "host/text/glyph_raster.h"

namespace brix_windows {

namespace {

using host::text::GlyphRaster;
using host::text::RasterMode;

// Borrows the face from its record, so a request must not be kept beyond the call that holds the
// lock.
struct GlyphRequest {
  const host::text::Face& face;
  uint32_t glyph;
  float em;
  float offset_x;
};

GlyphRequest request_of(const FontRecord& record, const brix::RenderGlyphParams& params) {
  // The em is in device pixels: size 16 at scale 2 gives 32. Subpixel variants are quarter pixels,
  // so variant 2 shifts the outline by 0.5. Only the low 16 bits of the glyph id are used.
  return {*record.face, params.glyph_id & 0xFFFF, params.font_size.value * params.scale_factor,
          params.subpixel_variant.x * 0.25f};
}

RasterMode mode_of(const brix::RenderGlyphParams& params) {
  return params.subpixel ? RasterMode::Subpixel : RasterMode::Grayscale;
}

bool is_empty(const GlyphRaster& r) { return r.width <= 0 || r.height <= 0; }

// The atlas asks for a glyph's bounds and then at once for its pixels: the outline rendered
// for the bounds is kept for that second call, by the text system it was made for.
struct LastOutline {
  uint64_t text_system = 0;
  std::optional<brix::RenderGlyphParams> params;
  GlyphRaster raster;
};

base::Result<GlyphRaster> outline_of(uint64_t text_system, const GlyphRequest& g,
                                     const brix::RenderGlyphParams& params) {
  // One entry per thread: callers hold the lock only shared, so a single common entry would need a
  // lock of its own.
  thread_local LastOutline last;
  // Font ids are only unique within one text system, so equal parameters alone could match another
  // system's glyph.
  if (last.text_system == text_system && last.params && *last.params == params) return last.raster;
  GlyphRaster raster = TRY(host::text::rasterize_outline(g.face, g.glyph, g.em, g.offset_x, mode_of(params)));
  // Reached only on success; a failed render leaves the previous entry in place.
  last = {text_system, params, raster};
  return raster;
}

// The union of the rasters' boxes that are not empty; all zero when every one is.
brix::Bounds<brix::DevicePixels> union_of(std::span<const GlyphRaster> rasters) {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (const GlyphRaster& r : rasters) {
    if (is_empty(r)) continue;
    // The first box that is not empty sets the edges. Starting from zero would stretch the union
    // to the origin: boxes spanning 3 to 8 and 5 to 12 must give left 3 and width 9, not left 0
    // and width 12.
    if (!any) {
      left = r.left, top = r.top, right = r.left + r.width, bottom = r.top + r.height;
      any = true;
    } else {
      left = std::min(left, r.left), top = std::min(top, r.top);
      right = std::max(right, r.left + r.width), bottom = std::max(bottom, r.top + r.height);
    }
  }
  return {{brix::DevicePixels(left), brix::DevicePixels(top)},
          {brix::DevicePixels(right - left), brix::DevicePixels(bottom - top)}};
}

struct LayerRaster {
  GlyphRaster raster;
  host::text::ColorLayer layer;
};

base::Result<std::vector<LayerRaster>> layer_rasters(const GlyphRequest& g) {
  std::vector<LayerRaster> rasters;
  // Layers are kept in the order given, which composite_layers paints from bottom to top. A glyph
  // without layers gives an empty list, and the callers then turn to the outline.
  for (const host::text::ColorLayer& layer : host::text::color_layers(g.face, g.glyph)) {
    // Coverage alone is enough, as the colour comes from the layer. One layer that fails makes the
    // whole glyph fail.
    GlyphRaster raster =
        TRY(host::text::rasterize_outline(g.face, layer.glyph, g.em, g.offset_x, RasterMode::Grayscale));
    rasters.push_back({std::move(raster), layer});
  }
  return rasters;
}

// Copies a raster's pixels into the box, `channels` bytes per pixel, each written pixel
// spread to `stride` bytes.
void place(const GlyphRaster& raster, const brix::Bounds<brix::DevicePixels>& box, int channels, int stride,
           std::vector<uint8_t>& out) {
  int32_t width = box.size.width.value, height = box.size.height.value;
  for (int32_t y = 0; y < raster.height; ++y) {
    // Both positions count from the glyph's origin, so their difference is the row in the box: a
    // raster top of -14 in a box starting at -15 puts row 0 at row 1. Rows and columns outside the
    // box are dropped.
    int32_t ty = raster.top + y - box.origin.y.value;
    if (ty < 0 || ty >= height) continue;
    for (int32_t x = 0; x < raster.width; ++x) {
      int32_t tx = raster.left + x - box.origin.x.value;
      if (tx < 0 || tx >= width) continue;
      // With 3 channels and a stride of 4, the third pixel of a row is read from byte 6 and
      // written at byte 8. The skipped byte keeps what the caller filled in.
      const uint8_t* from = &raster.bytes[(static_cast<size_t>(y) * raster.width + x) * channels];
      uint8_t* to = &out[(static_cast<size_t>(ty) * width + tx) * stride];
      std::copy(from, from + channels, to);
    }
  }
}

// Each layer's coverage in its colour, over the layers below, with the text's contrast and
// gamma correction; straight alpha.
base::Result<std::vector<uint8_t>> composite_layers(std::span<const LayerRaster> layers,
                                                    const brix::Bounds<brix::DevicePixels>& box) {
  size_t width = static_cast<size_t>(box.size.width.value), height = static_cast<size_t>(box.size.height.value);
  // The colour sums are premultiplied by coverage and start at zero, which is fully transparent.
  std::vector<float> blue(width * height), green(width * height), red(width * height), coverage(width * height);
  const TextRenderingParams& params = text_rendering_params();
  for (const LayerRaster& layer : layers) {
    const GlyphRaster& r = layer.raster;
    if (is_empty(r)) continue;
    const host::text::ColorLayer& c = layer.layer;
    // The weights add up to 1, so white has luminance 1. Contrast depends on the layer's colour
    // alone and is worked out once per layer.
    float luminance = 0.30f * c.red + 0.59f * c.green + 0.11f * c.blue;
    float k = shaders::text_contrast(luminance, params.grayscale_enhanced_contrast);
    for (int32_t y = 0; y < r.height; ++y) {
      int32_t ty = r.top + y - box.origin.y.value;
      if (ty < 0 || ty >= static_cast<int32_t>(height)) continue;
      for (int32_t x = 0; x < r.width; ++x) {
        int32_t tx = r.left + x - box.origin.x.value;
        if (tx < 0 || tx >= static_cast<int32_t>(width)) continue;
        float a = r.bytes[static_cast<size_t>(y) * r.width + x] / 255.0f;
        float a1 = shaders::enhance_contrast(a, k);
        float a2 = std::clamp(shaders::apply_gamma_ratios(a1, luminance, params.gamma_ratios) * c.alpha, 0.0f, 1.0f);
        size_t i = static_cast<size_t>(ty) * width + tx;
        // Each layer covers a share a2 of what lies below. Opaque red under blue at 0.5 leaves red
        // 0.5, blue 0.5 and coverage 1.
        blue[i] = blue[i] * (1 - a2) + c.blue * a2;
        green[i] = green[i] * (1 - a2) + c.green * a2;
        red[i] = red[i] * (1 - a2) + c.red * a2;
        coverage[i] = coverage[i] * (1 - a2) + a2;
      }
    }
  }
  std::vector<uint8_t> bytes(width * height * 4);
  for (size_t i = 0; i < width * height; ++i) {
    float a = std::clamp(coverage[i], 0.0f, 1.0f);
    auto channel = [&](float v) {
      // Dividing by the coverage undoes the premultiplication, and the test avoids dividing by
      // zero. A lone red layer at 0.5 has sums 0.5 and 0.5, which gives red 255 with alpha 128.
      float straight = a > 0 ? v / a : 0;
      return static_cast<uint8_t>(std::min(255.0f, std::max(straight, 0.0f) * 255.0f + 0.5f));
    };
    // Blue comes first in memory and alpha last.
    bytes[i * 4 + 0] = channel(blue[i]);
    bytes[i * 4 + 1] = channel(green[i]);
    bytes[i * 4 + 2] = channel(red[i]);
    bytes[i * 4 + 3] = static_cast<uint8_t>(a * 255.0f + 0.5f);
  }
  return bytes;
}

brix::Bounds<brix::DevicePixels> bounds_of(const GlyphRaster& r) {
  // An empty raster becomes an all-zero box, which rasterize_glyph refuses.
  if (is_empty(r)) return {};
  return {{brix::DevicePixels(r.left), brix::DevicePixels(r.top)},
          {brix::DevicePixels(r.width), brix::DevicePixels(r.height)}};
}

}  // namespace

base::Result<brix::Bounds<brix::DevicePixels>> DirectWriteTextSystem::glyph_raster_bounds(
    const brix::RenderGlyphParams& params) {
  brix::SharedLockGuard guard(lock_);
  GlyphRequest g = request_of(record(params.font_id), params);
  if (params.is_emoji) {
    if (g.face.has_color_layers()) {
      base::Result<std::vector<LayerRaster>> layers = layer_rasters(g);
      // A failure here is logged and not returned: the glyph is then measured by its outline
      // below, as is one that simply has no layers.
      if (!layers.ok()) {
        base::Error error = layers.error();
        LOG_ERROR(kDirectWriteLog, "{}", error.context("Failed to measure color glyph layers").to_string());
      } else if (!layers.value().empty()) {
        std::vector<GlyphRaster> rasters;
        for (const LayerRaster& layer : layers.value()) rasters.push_back(layer.raster);
        return union_of(rasters);
      }
    } else if (g.face.has_color_bitmaps()) {
      if (base::Result<GlyphRaster> bitmap = host::text::rasterize_color_bitmap(g.face, g.glyph, g.em, g.offset_x);
          bitmap.ok())
        return bounds_of(bitmap.value());
    }
  }
  GlyphRaster raster = TRY(outline_of(serial_, g, params));
  return bounds_of(raster);
}

base::Result<brix::RasterizedGlyph> DirectWriteTextSystem::rasterize_glyph(
    const brix::RenderGlyphParams& params, brix::Bounds<brix::DevicePixels> raster_bounds) {
  // Comes before the sizes are cast to size_t, where a negative value would turn into a huge one.
  if (raster_bounds.size.width.value <= 0 || raster_bounds.size.height.value <= 0)
    return base::Error("glyph bounds are empty");
  brix::SharedLockGuard guard(lock_);
  GlyphRequest g = request_of(record(params.font_id), params);
  // The cast makes the product 64 bits wide on 64-bit builds, where two int32_t values could
  // overflow.
  size_t pixels = static_cast<size_t>(raster_bounds.size.width.value) * raster_bounds.size.height.value;
  if (pixels > (size_t{1} << 30)) base::fatal("a glyph texture of more than 2^32 - 1 bytes");
  brix::RasterizedGlyph glyph{raster_bounds.size, {}};
  if (params.is_emoji) {
    if (g.face.has_color_layers()) {
      base::Result<std::vector<LayerRaster>> layers = layer_rasters(g);
      if (layers.ok() && !layers.value().empty()) {
        base::Result<std::vector<uint8_t>> bytes = composite_layers(layers.value(), raster_bounds);
        if (bytes.ok()) {
          glyph.bytes = std::move(bytes).value();
          return glyph;
        }
      }
    } else if (g.face.has_color_bitmaps()) {
      // Bitmap colour glyphs (colour emoji fonts) as they are drawn: scaled to the size.
      base::Result<GlyphRaster> bitmap = host::text::rasterize_color_bitmap(g.face, g.glyph, g.em, g.offset_x);
      if (bitmap.ok()) {
        // Zeroed first, so pixels that the bitmap does not reach are transparent.
        glyph.bytes.assign(pixels * 4, 0);
        place(bitmap.value(), raster_bounds, 4, 4, glyph.bytes);
        return glyph;
      }
    }
    // A colour glyph that cannot be drawn in colour: its coverage in black.
    GlyphRaster raster = TRY(host::text::rasterize_outline(g.face, g.glyph, g.em, g.offset_x, RasterMode::Grayscale));
    // Rendered into its own buffer because place writes to the first byte of each pixel, while the
    // coverage belongs in the fourth, the alpha. The colour bytes stay zero, which is black.
    std::vector<uint8_t> coverage(pixels, 0);
    place(raster, raster_bounds, 1, 1, coverage);
    glyph.bytes.assign(pixels * 4, 0);
    for (size_t i = 0; i < pixels; ++i) glyph.bytes[i * 4 + 3] = coverage[i];
    return glyph;
  }
  // Usually served from the outline kept by glyph_raster_bounds, if that ran last on this thread
  // with equal parameters; otherwise it is rendered again.
  GlyphRaster raster = TRY(outline_of(serial_, g, params));
  if (params.subpixel) {
    // Three coverage bytes and a zero per pixel.
    glyph.bytes.assign(pixels * 4, 0);
    place(raster, raster_bounds, 3, 4, glyph.bytes);
  } else {
    glyph.bytes.assign(pixels, 0);
    place(raster, raster_bounds, 1, 1, glyph.bytes);
  }
  return glyph;
}

}  // namespace brix_windows

#include "host/text/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace host::text {

namespace {

// The shear of a simulated oblique: about 12 degrees, as FreeType's own oblique.
constexpr FT_Fixed kObliqueShear = 0x0366A;

base::Error freetype_error(const char* what, FT_Error error) {
  return base::Error(fmt::format("{} failed with FreeType error {}", what, error));
}

}  // namespace

base::Result<GlyphRaster> rasterize_outline(const Face& face, uint32_t glyph, float em, float offset_x,
                                            RasterMode mode) {
  std::optional<Face::Lease> lease = face.lease();
  if (!lease) return base::Error("the face cannot be rasterised");
  FT_Face ft = lease->get();
  if (FT_Error e = FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72))
    return freetype_error("FT_Set_Char_Size", e);
  FT_Matrix shear{0x10000, face.simulations().oblique ? kObliqueShear : 0, 0, 0x10000};
  FT_Vector delta{static_cast<FT_Pos>(std::lround(offset_x * 64)), 0};
  FT_Set_Transform(ft, &shear, &delta);
  FT_Error loaded = FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  FT_Set_Transform(ft, nullptr, nullptr);
  if (loaded) return freetype_error("FT_Load_Glyph", loaded);
  FT_GlyphSlot slot = ft->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return base::Error("the glyph has no outline");
  if (face.simulations().bold) {
    FT_Pos strength = FT_MulFix(ft->units_per_EM, ft->size->metrics.y_scale) / 24;
    FT_Outline_EmboldenXY(&slot->outline, strength, 0);
  }
  bool subpixel = mode == RasterMode::Subpixel;
  if (FT_Error e = FT_Render_Glyph(slot, subpixel ? FT_RENDER_MODE_LCD : FT_RENDER_MODE_NORMAL))
    return freetype_error("FT_Render_Glyph", e);
  const FT_Bitmap& bitmap = slot->bitmap;
  GlyphRaster raster;
  int channels = subpixel ? 3 : 1;
  raster.left = slot->bitmap_left;
  raster.top = -slot->bitmap_top;
  raster.width = static_cast<int32_t>(bitmap.width) / channels;
  raster.height = static_cast<int32_t>(bitmap.rows);
  size_t row_bytes = static_cast<size_t>(raster.width) * channels;
  raster.bytes.resize(row_bytes * raster.height);
  for (int32_t y = 0; y < raster.height; ++y) {
    const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    std::copy(row, row + row_bytes, raster.bytes.begin() + static_cast<ptrdiff_t>(y * row_bytes));
  }
  return raster;
}

std::vector<ColorLayer> color_layers(const Face& face, uint32_t glyph) {
  std::vector<ColorLayer> layers;
  if (!face.has_color_layers()) return layers;
  std::optional<Face::Lease> lease = face.lease();
  if (!lease) return layers;
  FT_Face ft = lease->get();
  FT_Color* palette = nullptr;
  FT_Palette_Data palettes{};
  if (FT_Palette_Data_Get(ft, &palettes) != 0 || FT_Palette_Select(ft, 0, &palette) != 0) palette = nullptr;
  FT_LayerIterator iterator{};
  iterator.p = nullptr;
  FT_UInt layer_glyph = 0, color_index = 0;
  while (FT_Get_Color_Glyph_Layer(ft, glyph, &layer_glyph, &color_index, &iterator)) {
    ColorLayer layer{.glyph = layer_glyph};
    if (color_index != 0xFFFF && palette && color_index < palettes.num_palette_entries) {
      const FT_Color& c = palette[color_index];
      layer.red = c.red / 255.0f;
      layer.green = c.green / 255.0f;
      layer.blue = c.blue / 255.0f;
      layer.alpha = c.alpha / 255.0f;
    }
    layers.push_back(layer);
  }
  return layers;
}

base::Result<GlyphRaster> rasterize_color_bitmap(const Face& face, uint32_t glyph, float em, float offset_x) {
  std::optional<Face::Lease> lease = face.lease();
  if (!lease) return base::Error("the face cannot be rasterised");
  FT_Face ft = lease->get();
  if (ft->num_fixed_sizes <= 0) return base::Error("the face has no bitmap strikes");
  // The smallest strike at least as large as asked, else the largest: scaling down stays sharp.
  int strike = 0;
  for (int i = 0; i < ft->num_fixed_sizes; ++i) {
    FT_Pos ppem = ft->available_sizes[i].y_ppem;
    FT_Pos best = ft->available_sizes[strike].y_ppem;
    bool fits = ppem >= em * 64, best_fits = best >= em * 64;
    if ((fits && (!best_fits || ppem < best)) || (!fits && !best_fits && ppem > best)) strike = i;
  }
  if (FT_Error e = FT_Select_Size(ft, strike)) return freetype_error("FT_Select_Size", e);
  if (FT_Error e = FT_Load_Glyph(ft, glyph, FT_LOAD_COLOR)) return freetype_error("FT_Load_Glyph", e);
  FT_GlyphSlot slot = ft->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA)
    return base::Error("the glyph has no colour bitmap");
  const FT_Bitmap& bitmap = slot->bitmap;
  float scale = em / (static_cast<float>(ft->available_sizes[strike].y_ppem) / 64.0f);
  GlyphRaster raster;
  float left = slot->bitmap_left * scale + offset_x;
  float top = -slot->bitmap_top * scale;
  raster.left = static_cast<int32_t>(std::floor(left));
  raster.top = static_cast<int32_t>(std::floor(top));
  raster.width = std::max(1, static_cast<int32_t>(std::ceil(left + bitmap.width * scale)) - raster.left);
  raster.height = std::max(1, static_cast<int32_t>(std::ceil(top + bitmap.rows * scale)) - raster.top);
  raster.bytes.assign(static_cast<size_t>(raster.width) * raster.height * 4, 0);
  // Each device pixel averages the premultiplied source pixels it covers, then loses the
  // premultiplication.
  for (int32_t y = 0; y < raster.height; ++y) {
    float sy0 = (raster.top + y - top) / scale, sy1 = (raster.top + y + 1 - top) / scale;
    for (int32_t x = 0; x < raster.width; ++x) {
      float sx0 = (raster.left + x - left) / scale, sx1 = (raster.left + x + 1 - left) / scale;
      float sum[4] = {0, 0, 0, 0};
      float area = 0;
      int ys = std::max(0, static_cast<int>(std::floor(sy0)));
      int ye = std::min(static_cast<int>(bitmap.rows), static_cast<int>(std::ceil(sy1)));
      int xs = std::max(0, static_cast<int>(std::floor(sx0)));
      int xe = std::min(static_cast<int>(bitmap.width), static_cast<int>(std::ceil(sx1)));
      for (int sy = ys; sy < ye; ++sy) {
        float wy = std::min<float>(sy + 1, sy1) - std::max<float>(sy, sy0);
        if (wy <= 0) continue;
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(sy) * bitmap.pitch;
        for (int sx = xs; sx < xe; ++sx) {
          float w = wy * (std::min<float>(sx + 1, sx1) - std::max<float>(sx, sx0));
          if (w <= 0) continue;
          for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + c] * w;
        }
      }
      area = (sx1 - sx0) * (sy1 - sy0);
      if (area <= 0) continue;
      float alpha = sum[3] / area;
      uint8_t* out = &raster.bytes[(static_cast<size_t>(y) * raster.width + x) * 4];
      if (alpha <= 0) continue;
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(std::min(255.0f, sum[c] / area * 255.0f / alpha + 0.5f));
      out[3] = static_cast<uint8_t>(std::min(255.0f, alpha + 0.5f));
    }
  }
  return raster;
}

}  // namespace host::text

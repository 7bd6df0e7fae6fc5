#include "bench/cairo_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework_windows/shaders/shader_math.h"

namespace bench {
namespace {

void set_source(cairo_t* cr, const brix::Hsla& color) {
  const brix_windows::shaders::Rgba c = brix_windows::shaders::hsla_to_rgba(color);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// A rounded rectangle as a closed sub-path, clockwise from the top-left corner's end.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, const brix::Corners<float>& r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r.top_right, y + r.top_right, r.top_right, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r.bottom_right, y + h - r.bottom_right, r.bottom_right, 0, M_PI / 2);
  cairo_arc(cr, x + r.bottom_left, y + h - r.bottom_left, r.bottom_left, M_PI / 2, M_PI);
  cairo_arc(cr, x + r.top_left, y + r.top_left, r.top_left, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void rounded_rect(cairo_t* cr, const brix::SceneBounds& b, const brix::Corners<float>& r) {
  rounded_rect(cr, b.origin.x, b.origin.y, b.size.width, b.size.height, r);
}

// One box pass of radius `k` over `n` bytes `stride` apart, zeros beyond the ends; `scratch`
// holds the input while the output replaces it.
void box_pass(uint8_t* data, int n, int stride, int k, std::vector<uint8_t>& scratch) {
  scratch.assign(size_t(n) + 2 * size_t(k), 0);
  for (int i = 0; i < n; ++i) scratch[size_t(i + k)] = data[size_t(i) * stride];
  const uint32_t d = uint32_t(2 * k + 1);
  const uint32_t reciprocal = (1u << 24) / d + 1;
  uint32_t sum = 0;
  for (int i = 0; i < 2 * k; ++i) sum += scratch[size_t(i)];
  for (int i = 0; i < n; ++i) {
    sum += scratch[size_t(i + 2 * k)];
    data[size_t(i) * stride] = uint8_t((uint64_t{sum} * reciprocal) >> 24);
    sum -= scratch[size_t(i)];
  }
}

// Three box passes each way of width about sigma * 3 * sqrt(2 pi) / 4, made odd so that each
// box is centred.
void blur_a8(cairo_surface_t* mask, float sigma, std::vector<uint8_t>& scratch) {
  cairo_surface_flush(mask);
  uint8_t* data = cairo_image_surface_get_data(mask);
  const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  const int k = std::max(1, int(std::floor(sigma * 3.0f * std::sqrt(2.0f * float(M_PI)) / 4.0f + 0.5f)) / 2);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) box_pass(data + size_t(y) * stride, w, 1, k, scratch);
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (int x = 0; x < w; ++x) box_pass(data + x, h, stride, k, scratch);
  }
  cairo_surface_mark_dirty(mask);
}

}  // namespace

CairoScene::CairoScene(const brix::Scene& scene, uint32_t width, uint32_t height, const TilePixels& tile_pixels)
    : scene_(scene),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height))),
      cr_(cairo_create(surface_)) {
  for (size_t i = 0; i < scene.shadows.size(); ++i) items_.push_back({scene.shadows[i].order, 0, i});
  for (size_t i = 0; i < scene.quads.size(); ++i) items_.push_back({scene.quads[i].order, 1, i});
  for (size_t i = 0; i < scene.monochrome_sprites.size(); ++i) {
    items_.push_back({scene.monochrome_sprites[i].order, 2, i});
  }
  for (size_t i = 0; i < scene.polychrome_sprites.size(); ++i) {
    items_.push_back({scene.polychrome_sprites[i].order, 3, i});
  }
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    return a.order != b.order ? a.order < b.order : a.kind < b.kind;
  });
  // Tiles become surfaces once, as a cairo toolkit keeps its glyph and image surfaces.
  const auto add_tile = [&](const brix::AtlasTile& tile, bool colour) {
    if (tile_surface(tile) != nullptr) return;
    const int w = tile.bounds.size.width, h = tile.bounds.size.height;
    cairo_surface_t* s = cairo_image_surface_create(colour ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8, w, h);
    const std::vector<uint8_t> pixels = tile_pixels(tile);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = data + size_t(y) * stride;
      if (!colour) {
        std::memcpy(row, pixels.data() + size_t(y) * w, size_t(w));
        continue;
      }
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = pixels.data() + (size_t(y) * w + x) * 4;
        const uint32_t a = p[3];
        const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
        const uint32_t texel = a << 24 | pre(p[2]) << 16 | pre(p[1]) << 8 | pre(p[0]);
        std::memcpy(row + size_t(x) * 4, &texel, 4);
      }
    }
    cairo_surface_mark_dirty(s);
    tiles_.push_back({tile, s});
  };
  for (const brix::MonochromeSprite& s : scene.monochrome_sprites) add_tile(s.tile, false);
  for (const brix::PolychromeSprite& s : scene.polychrome_sprites) add_tile(s.tile, true);
}

CairoScene::~CairoScene() {
  for (const TileSurface& t : tiles_) cairo_surface_destroy(t.surface);
  if (shadow_mask_ != nullptr) cairo_surface_destroy(shadow_mask_);
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

cairo_surface_t* CairoScene::tile_surface(const brix::AtlasTile& tile) const {
  for (const TileSurface& t : tiles_) {
    if (t.tile.texture_id == tile.texture_id && t.tile.tile_id == tile.tile_id) return t.surface;
  }
  return nullptr;
}

void CairoScene::draw_shadow(const brix::Shadow& shadow) {
  const int w = int(std::ceil(shadow.bounds.size.width)), h = int(std::ceil(shadow.bounds.size.height));
  if (shadow_mask_ == nullptr || cairo_image_surface_get_width(shadow_mask_) != w ||
      cairo_image_surface_get_height(shadow_mask_) != h) {
    if (shadow_mask_ != nullptr) cairo_surface_destroy(shadow_mask_);
    shadow_mask_ = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  }
  cairo_t* mask = cairo_create(shadow_mask_);
  cairo_set_operator(mask, CAIRO_OPERATOR_CLEAR);
  cairo_paint(mask);
  cairo_set_operator(mask, CAIRO_OPERATOR_OVER);
  cairo_translate(mask, -shadow.bounds.origin.x, -shadow.bounds.origin.y);
  rounded_rect(mask, shadow.shape_bounds, shadow.shape_corner_radii);
  cairo_fill(mask);
  cairo_destroy(mask);
  blur_a8(shadow_mask_, shadow.blur_radius, blur_row_);
  set_source(cr_, shadow.color);
  cairo_mask_surface(cr_, shadow_mask_, shadow.bounds.origin.x, shadow.bounds.origin.y);
}

void CairoScene::draw_quad(const brix::Quad& quad) {
  set_source(cr_, quad.background.solid);
  rounded_rect(cr_, quad.bounds, quad.corner_radii);
  cairo_fill(cr_);
  const brix::Edges<float>& b = quad.border_widths;
  if (b.top == 0 && b.right == 0 && b.bottom == 0 && b.left == 0) return;
  // The border as a ring: the outline and the inner edge, filled even-odd.
  const brix::Corners<float>& r = quad.corner_radii;
  const brix::Corners<float> inner{std::max(r.top_left - std::max(b.left, b.top), 0.0f),
                                   std::max(r.top_right - std::max(b.right, b.top), 0.0f),
                                   std::max(r.bottom_right - std::max(b.right, b.bottom), 0.0f),
                                   std::max(r.bottom_left - std::max(b.left, b.bottom), 0.0f)};
  const brix::SceneBounds& o = quad.bounds;
  rounded_rect(cr_, o, r);
  rounded_rect(cr_, o.origin.x + b.left, o.origin.y + b.top, o.size.width - b.left - b.right,
               o.size.height - b.top - b.bottom, inner);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  set_source(cr_, quad.border_color);
  cairo_fill(cr_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void CairoScene::draw() {
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  for (const Item& item : items_) {
    switch (item.kind) {
      case 0:
        draw_shadow(scene_.shadows[item.index]);
        break;
      case 1:
        draw_quad(scene_.quads[item.index]);
        break;
      case 2: {
        const brix::MonochromeSprite& s = scene_.monochrome_sprites[item.index];
        set_source(cr_, s.color);
        cairo_mask_surface(cr_, tile_surface(s.tile), s.bounds.origin.x, s.bounds.origin.y);
        break;
      }
      default: {
        const brix::PolychromeSprite& s = scene_.polychrome_sprites[item.index];
        cairo_set_source_surface(cr_, tile_surface(s.tile), s.bounds.origin.x, s.bounds.origin.y);
        cairo_rectangle(cr_, s.bounds.origin.x, s.bounds.origin.y, s.bounds.size.width, s.bounds.size.height);
        cairo_fill(cr_);
        break;
      }
    }
  }
  cairo_surface_flush(surface_);
}

}  // namespace bench

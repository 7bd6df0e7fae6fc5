/*
 * Turns what elements ask for in logical pixels into layout nodes, hitboxes and device-pixel
 * primitives of the next frame. Each paint call reads the scale factor, content mask and opacity
 * from the shared paint state at the moment it is made, snaps its geometry to device pixels, and
 * hands the result to the next frame's scene. Glyphs, images and icons first get a tile from the
 * sprite atlas, which is built only when its key is not there yet. Layout runs in order: nodes are
 * requested, computed from a root, and only then are their bounds read.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/numeric.h"
#include "base/panic.h"
#include "framework/app/app.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/geometry/floats.h"
#include "framework/layout/layout_engine.h"
#include "framework/platform/platform_atlas.h"
#include "framework/scene/bounds_ops.h"
#include "framework/scene/path_paint.h"
#include "framework/scene/snapped_quad.h"
#include "framework/svg_renderer/decoded_image.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/atlas_tiles.h"
#include "framework/window/stroke_snapping.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// While compute_layout runs, the window's engine is moved out, so a measure function that requests
// layout or reads bounds through the window ends here.
LayoutEngine& engine(const std::unique_ptr<LayoutEngine>& layout_engine) {
  if (!layout_engine) base::fatal("the window has no layout engine");
  return *layout_engine;
}

// Bounds in device pixels: both edges rounded half toward zero, never of negative size.
SceneBounds device_bounds(const Bounds<Pixels>& b, float s) {
  // Rounding the edges and not the size lets boxes that share an edge still meet. At scale 1, an
  // origin of 10.3 and a width of 10.3 give edges 10 and 21, so a width of 11.
  float x0 = round_half_toward_zero(b.origin.x.value * s), y0 = round_half_toward_zero(b.origin.y.value * s);
  float x1 = round_half_toward_zero((b.origin.x + b.size.width).value * s);
  float y1 = round_half_toward_zero((b.origin.y + b.size.height).value * s);
  return {{x0, y0}, {std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)}};
}

Bounds<Pixels> intersect(const Bounds<Pixels>& a, const Bounds<Pixels>& b) {
  SceneBounds clipped = clip_to(scene_bounds(a), scene_bounds(b));
  return {{Pixels(clipped.origin.x), Pixels(clipped.origin.y)},
          {Pixels(clipped.size.width), Pixels(clipped.size.height)}};
}

}  // namespace

LayoutId Window::request_layout(const Style& style, std::span<const LayoutId> children) {
  // The scratch vector belongs to the paint state and is refilled on each call, so its storage is
  // reused from node to node.
  std::vector<LayoutId>& scratch = paint_.child_layout_ids;
  scratch.assign(children.begin(), children.end());
  // The element's path hash keys its node, so that the node survives from frame to frame.
  return engine(layout_engine_)
      .request_layout(path_hashes_.top(), style, paint_.rem_size().value, paint_.scale_factor, scratch);
}

LayoutId Window::request_default_layout() { return request_layout(Style(), {}); }

void Window::compute_layout(LayoutId node, Size<AvailableSpace> available, App& app) {
  // Taken out for the time of the layout, so that measure functions may use the window.
  std::unique_ptr<LayoutEngine> taken = std::move(layout_engine_);
  // The window and the App go along for the measure functions of the nodes.
  engine(taken).compute_layout(node, available, paint_.scale_factor, this, &app);
  layout_engine_ = std::move(taken);
}

// The engine's bounds know nothing of the element offset, which is added here after snapping it to
// whole device pixels. At scale 2 an offset of 10.3 is 20.6 device pixels, which rounds to 21 and
// moves the node by 10.5.
Bounds<Pixels> Window::layout_bounds(LayoutId node) {
  float s = paint_.scale_factor;
  Bounds<Pixels> bounds = engine(layout_engine_).layout_bounds(node, s);
  Point<Pixels> offset = paint_.element_offset();
  bounds.origin.x += Pixels(round_half_toward_zero(offset.x.value * s) / s);
  bounds.origin.y += Pixels(round_half_toward_zero(offset.y.value * s) / s);
  return bounds;
}

// The innermost view is at the back of the stack. Calling this outside any view's rendering is
// fatal.
EntityId Window::current_view() const {
  if (view_stack_.empty()) base::fatal("no view is being rendered");
  return view_stack_.back();
}

// Ids come from a counter in the paint state, so a later hitbox has a larger id. The returned copy
// carries the same mask, clipped or not, as the one filed in the frame.
Hitbox Window::insert_hitbox(const Bounds<Pixels>& bounds, uint8_t behavior) {
  Hitbox hitbox{HitboxId{paint_.next_hitbox_id++}, bounds, paint_.content_mask(), behavior};
  // Inside a layer's recording the mask is the recorded region: the frame hit-tests only
  // what shows, and the layer keeps the whole mask for the frames that replay it elsewhere.
  if (std::optional<LayerPaintRecord>& record = retained_.layers->current) {
    // The layer must get the mask before the next line narrows it to the recorded region.
    record->hitbox_masks.push_back(pixel_bounds(hitbox.content_mask.bounds));
    hitbox.content_mask.bounds = clip_to(hitbox.content_mask.bounds, scene_bounds(record->viewport_bounds));
  }
  next_frame_.hitboxes.push_back(hitbox);
  const std::optional<CompositionSurfaceId>& root = next_frame_.root_surface;
  const std::optional<CompositionSurfaceId>& current = next_frame_.current_surface;
  // Only a hitbox inserted while a surface other than the root is current is listed as an
  // overlay's; with either surface unset, none is.
  if (root && current && *root != *current) next_frame_.overlay_hitboxes.push_back(hitbox.id);
  return hitbox;
}

QuadPaintContext Window::quad_paint_context() const {
  return {paint_.scale_factor, paint_.element_opacity, paint_.content_mask().bounds, paint_.skip_masked_out_boxes};
}

void Window::paint_quad(const PaintQuad& quad) { paint_snapped_quad(next_frame_.scene, quad_paint_context(), quad); }

void Window::with_text_style(const TextStyleRefinement* refinement, FunctionRef<void()> f) {
  // Without a refinement the text style stays as it is. Otherwise the optional picks the overload
  // that takes one, so this is no recursion.
  if (!refinement) return f();
  with_text_style(std::optional(*refinement), [&] { f(); });
}

// Paints a glyph in its own colours, as a polychrome sprite. The origin is rounded to a whole
// device pixel, with halves going down (2.5 becomes 2), so the subpixel variant stays empty.
base::Result<void> Window::paint_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size) {
  float s = paint_.scale_factor;
  float dx = round_half_down(origin.x.value * s), dy = round_half_down(origin.y.value * s);
  RenderGlyphParams params{.font_id = font_id,
                           .glyph_id = glyph_id,
                           .font_size = font_size,
                           .scale_factor = s,
                           .subpixel_variant = {},
                           .text_color_flag = false,
                           .is_emoji = true,
                           .subpixel = false};
  TextSystem& text = *text_system_->text_system();
  Bounds<DevicePixels> raster = TRY(text.raster_bounds(params));
  // A glyph with nothing to draw, such as a space, succeeds here without asking the atlas for a
  // tile.
  if (raster.size.width.value == 0 || raster.size.height.value == 0) return {};
  std::optional<AtlasTile> tile = TRY(
      sprite_atlas_->get_or_insert_with(AtlasKey{glyph_atlas_key(params)}, [&]() { return glyph_tile(text, params); }));
  if (!tile) base::fatal("Callback above only errors or returns Some");
  PolychromeSprite sprite;
  sprite.tile = *tile;
  // The raster box's origin is relative to the glyph's origin and is often negative, as glyphs
  // rise above the baseline.
  sprite.bounds = {{dx + static_cast<float>(raster.origin.x.value), dy + static_cast<float>(raster.origin.y.value)},
                   {static_cast<float>(tile->bounds.size.width), static_cast<float>(tile->bounds.size.height)}};
  sprite.content_mask = outward_device_mask(paint_.content_mask().bounds, s);
  sprite.opacity = paint_.element_opacity;
  next_frame_.scene.offer_and_insert(sprite);
  return {};
}

base::Result<void> Window::paint_image(Bounds<Pixels> visible, Bounds<Pixels> image_bounds,
                                       Corners<Pixels> corner_radii, const std::shared_ptr<const DecodedImage>& image,
                                       size_t frame_index, bool grayscale) {
  Bounds<Pixels> clipped = intersect(visible, image_bounds);
  // Written as a negated comparison so that a NaN size counts as empty too.
  auto empty = [](const Bounds<Pixels>& b) { return !(b.size.width.value > 0) || !(b.size.height.value > 0); };
  // Tested before the atlas is asked, so an image out of sight is not uploaded.
  if (empty(clipped) || empty(image_bounds)) return {};
  std::optional<AtlasTile> tile = TRY(sprite_atlas_->get_or_insert_with(
      AtlasKey{AtlasImageKey{image->id, frame_index}}, [&]() { return image_frame_tile(*image, frame_index); }));
  if (!tile) base::fatal("Callback above only returns Some");
  // Narrows only this local copy of the tile to the part that shows; the atlas entry keeps the
  // whole frame for other sprites.
  if (clipped != image_bounds) tile->bounds = image_source_rect(tile->bounds, clipped, image_bounds);

  float s = paint_.scale_factor;
  // A corner radius may reach half the visible part's smaller side. For a 20 × 20 part at scale 2,
  // a radius of 50 becomes 10 and then 20 device pixels.
  float limit = std::min(clipped.size.width.value, clipped.size.height.value) / 2;
  auto radius = [&](Pixels r) { return std::min(r.value, limit) * s; };
  PolychromeSprite sprite;
  sprite.tile = *tile;
  sprite.grayscale = grayscale ? 1 : 0;
  sprite.opacity = paint_.element_opacity;
  sprite.bounds = device_bounds(clipped, s);
  sprite.content_mask = outward_device_mask(paint_.content_mask().bounds, s);
  sprite.corner_radii = {radius(corner_radii.top_left), radius(corner_radii.top_right),
                         radius(corner_radii.bottom_right), radius(corner_radii.bottom_left)};
  next_frame_.scene.offer_and_insert(sprite);
  return {};
}

base::Result<void> Window::paint_svg(Bounds<Pixels> bounds, const SharedString& key,
                                     std::optional<std::span<const uint8_t>> bytes,
                                     const TransformationMatrix& transformation, Hsla color, App& app,
                                     const SpriteAnimation* transition) {
  float s = paint_.scale_factor;
  Point<float> o{round_half_toward_zero(bounds.origin.x.value * s), round_half_toward_zero(bounds.origin.y.value * s)};
  Point<float> e{round_half_toward_zero((bounds.origin.x + bounds.size.width).value * s),
                 round_half_toward_zero((bounds.origin.y + bounds.size.height).value * s)};
  // A box whose far edge comes before its near one gets a size of zero, not a negative one.
  Size<float> device{base::float_max(e.x, o.x) - o.x, base::float_max(e.y, o.y) - o.y};
  // Rasterised at twice the device resolution and shown at half size, for smoother edges.
  AtlasSvgKey atlas_key{key,
                        {base::saturating_cast<int32_t>(std::ceil(2 * device.width)),
                         base::saturating_cast<int32_t>(std::ceil(2 * device.height))}};
  std::optional<AtlasTile> tile = TRY(sprite_atlas_->get_or_insert_with(
      AtlasKey{atlas_key}, [&]() { return svg_tile(app.svg_renderer(), *app.asset_source(), atlas_key, bytes); }));
  // An asset that does not exist paints nothing and is no error; a failed build has already
  // returned through TRY.
  if (!tile) return {};

  // The tile may differ from the size asked for, because the icon keeps its proportions. The
  // sprite is therefore sized from the tile.
  auto tile_width = static_cast<float>(tile->bounds.size.width);
  auto tile_height = static_cast<float>(tile->bounds.size.height);
  // Half the tile's size is shown, so the sprite starts a quarter of the tile before the centre:
  // with a centre of 3.5 and a tile 20 high, 3.5 − 5 = −1.5, which rounds to −1.
  Point<float> centre{o.x + device.width / 2, o.y + device.height / 2};
  MonochromeSprite sprite;
  sprite.tile = *tile;
  sprite.bounds = {
      {round_half_toward_zero(centre.x - tile_width / 4), round_half_toward_zero(centre.y - tile_height / 4)},
      {std::ceil(tile_width / 2), std::ceil(tile_height / 2)}};
  sprite.content_mask = outward_device_mask(paint_.content_mask().bounds, s);
  sprite.color = color;
  sprite.color.a *= std::clamp(paint_.element_opacity, 0.0f, 1.0f);
  sprite.transformation = transformation;
  if (!transition) {
    next_frame_.scene.offer_and_insert(sprite);
    return {};
  }
  // The animation is recorded only if the scene reports the sprite as inserted. Its base alpha is
  // the one already faded by the element opacity.
  if (next_frame_.scene.insert_animated_sprite(sprite, AnimatedSprite{})) {
    SpriteAnimation& moving = next_frame_.sprite_animations.emplace_back(*transition);
    moving.color_hue = sprite.color.h;
    moving.color_saturation = sprite.color.s;
    moving.color_lightness = sprite.color.l;
    moving.base_alpha = sprite.color.a;
  }
  return {};
}

void Window::paint_underline(Point<Pixels> origin, Pixels width, const UnderlineStyle& style) {
  next_frame_.scene.offer_and_insert(snap_stroke_to_device_pixels(origin, width, style, paint_.scale_factor,
                                                                  paint_.element_opacity, paint_.content_mask()));
}

void Window::paint_path(VectorPath path, Hsla color) {
  // The mask is still in logical pixels here; build_path_paint gets the scale factor along with
  // it.
  const SceneBounds mask = paint_.content_mask().bounds;
  Background background;
  background.solid = color;
  background.solid.a *= std::clamp(paint_.element_opacity, 0.0f, 1.0f);
  next_frame_.scene.offer_and_insert(build_path_paint(
      std::move(path), paint_.scale_factor,
      {{Pixels(mask.origin.x), Pixels(mask.origin.y)}, {Pixels(mask.size.width), Pixels(mask.size.height)}},
      background));
}

// Takes scale, opacity and mask from the window passed in, and inserts with insert_primitive where
// paint_underline uses offer_and_insert.
void Window::paint_decoration(Point<Pixels> origin, Pixels width, const UnderlineStyle& style, Window& window) {
  WindowPaintState& paint = window.paint_;
  window.next_frame_.scene.insert_primitive(snap_stroke_to_device_pixels(origin, width, style, paint.scale_factor,
                                                                         paint.element_opacity, paint.content_mask()));
}

}  // namespace brix

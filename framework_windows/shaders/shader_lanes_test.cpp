/*
 * Draws a set of scenes through the real vertex and pixel programs, first on four lanes and then,
 * where the processor allows it, on eight, and compares the finished pixels byte for byte. Each
 * entry of lane_cases names a function that builds primitive records, binds what its programs read
 * and issues the draws. drawn_on gives every run a new, cleared ShaderTarget, so a scene may
 * change blend, depth or clip state without restoring it. Odd sizes and fractional positions are
 * used throughout, so that edges cross pixels and lane groups at many different places.
 */
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/scene/primitives.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/shaders/testing/path_records.h"
#include "framework_windows/shaders/testing/shader_target.h"
#include "host/gpu/lane_width.h"

// Every program drawn on four lanes and on eight must give the same bytes: the two builds of
// the pixel path share their source, and the eight-lane one runs wherever the processor has
// AVX2. The target is 45 pixels wide, so rows end in part-filled lanes of both widths.
namespace brix_windows::shaders {
namespace {

using testing::ShaderTarget;

// 45 is 11 * 4 + 1 and 5 * 8 + 5, so neither lane count divides the width.
constexpr uint32_t lanes_width = 45, lanes_height = 31;

brix::SceneBounds area(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }
// Reaches from -100 to 300 on both axes, far past the target, so a content mask set to it cuts
// nothing.
const brix::SceneBounds anywhere = area(-100, -100, 400, 400);

// Leaves the background's tag and the border style at their defaults; callers change them
// afterwards. The border's alpha of 0.9 lets the fill show through, so the blend of the two
// affects the bytes.
brix::Quad shaded_quad(brix::SceneBounds bounds, brix::Hsla color, float radius, float border) {
  brix::Quad q;
  q.bounds = bounds;
  q.content_mask.bounds = anywhere;
  q.background.solid = color;
  q.corner_radii = brix::Corners<float>::all(radius);
  q.border_widths = brix::Edges<float>::all(border);
  q.border_color = {0.1f, 0.7f, 0.3f, 0.9f};
  return q;
}

// The two stops differ in alpha, 1 and 0.7, as well as in colour, so alpha varies across the fill
// too.
brix::Background gradient(uint32_t color_space) {
  brix::Background fill;
  fill.tag = brix::BackgroundTag::LinearGradient;
  fill.color_space = color_space;
  fill.gradient_angle_or_pattern_height = 35;
  fill.colors[0] = {{0.6f, 0.8f, 0.4f, 1}, 0.1f};
  fill.colors[1] = {{0.05f, 0.9f, 0.6f, 0.7f}, 0.9f};
  return fill;
}

// The angle of a gradient and the height of a pattern share one field, so its value has meaning
// only together with the tag set here.
brix::Background pattern(brix::BackgroundTag tag, float height) {
  brix::Background fill;
  fill.tag = tag;
  fill.solid = {0.7f, 0.6f, 0.4f, 0.8f};
  fill.gradient_angle_or_pattern_height = height;
  return fill;
}

// Overlapping quads in one draw, chosen to take different ways through quad_pixel_program:
// quads[2] is a plain rectangle copied as a flat colour, while the dashed, gradient and pattern
// quads need the loop over single pixels.
void draw_quads(ShaderTarget& t) {
  std::vector<brix::Quad> quads = {
      shaded_quad(area(1.3f, 2.6f, 20.4f, 12.2f), {0.6f, 0.5f, 0.5f, 0.8f}, 4.5f, 1.5f),
      shaded_quad(area(18.7f, 0.4f, 25.1f, 17.9f), {0.1f, 0.7f, 0.6f, 1}, 8, 0),
      shaded_quad(area(2.2f, 15.5f, 14.6f, 14.1f), {0.3f, 0.4f, 0.5f, 0.5f}, 0, 0),
      shaded_quad(area(15.1f, 13.3f, 28.8f, 16.4f), {0, 0, 0, 0}, 3, 2),
  };
  // Only the left side differs from the 1.5 of the others, so both left corners get an elliptic
  // inner edge, with radii 4.5 - 3.25 = 1.25 and 4.5 - 1.5 = 3, and dashes counted in the wider
  // side's unit.
  quads[0].border_widths.left = 3.25f;
  quads[0].border_style = 1;  // dashed
  // The fill here is fully transparent, so the gaps between dashes have alpha 0 and reach the
  // guarded divisor in shade_quad.
  quads[3].border_style = 1;
  quads[1].background = gradient(0);
  quads.push_back(shaded_quad(area(24.5f, 18.5f, 19, 11), {}, 5, 0));
  quads.back().background = gradient(1);  // Oklab
  quads.push_back(shaded_quad(area(0.5f, 0.5f, 30, 20), {}, 0, 0));
  quads.back().background = pattern(brix::BackgroundTag::PatternSlash, (2.0f * 255.0f + 3.0f / 257.0f) * 65535.0f);
  quads.push_back(shaded_quad(area(10.5f, 9.5f, 26, 19), {}, 2, 0));
  quads.back().background = pattern(brix::BackgroundTag::Checkerboard, 3.5f);
  t.draw(quad_vertex, quad_pixel, quads);
}

void draw_opaque_quads_with_depth(ShaderTarget& t) {
  using namespace host::gpu;
  auto depth_texture = testing::made(t.device->create_texture(
      {lanes_width, lanes_height, Format::d32_float, Usage::default_usage, bind_depth_stencil}, nullptr));
  auto depth = testing::made(t.device->create_depth_stencil_view(depth_texture));
  // quad_depth grows with the record index and the test keeps the greater value, so the buffer
  // starts at 0, the far end.
  t.context->clear_depth_stencil_view(*depth, 0);
  t.context->set_render_target(t.view, depth);
  t.context->set_depth_stencil_state(
      testing::made(t.device->create_depth_stencil_state({true, true, Comparison::greater})));
  t.context->set_blend_state(nullptr);
  // Alpha 1 with no radii or borders makes opaque_interior return the whole bounds; a translucent
  // quad would be collapsed by the vertex program and draw nothing.
  const std::vector<brix::Quad> quads = {shaded_quad(area(0.5f, 1.5f, 30, 20), {0.0f, 0.8f, 0.5f, 1}, 0, 0),
                                         shaded_quad(area(9.25f, 6.75f, 33, 21), {0.6f, 0.8f, 0.5f, 1}, 0, 0),
                                         shaded_quad(area(3, 12, 7.5f, 18), {0.3f, 0.8f, 0.5f, 1}, 0, 0)};
  // opaque_quad_vertex_program subtracts the instance number from the batch start, so the start is
  // the last index: instances 0, 1 and 2 draw quads 2, 1 and 0, the topmost first, and the depth
  // test then rejects what they hide.
  t.draw(opaque_quad_vertex, opaque_quad_pixel, quads, uint32_t(quads.size() - 1));
}

void draw_shadows(ShaderTarget& t) {
  std::vector<brix::Shadow> shadows;
  const float blurs[] = {0, 1.5f, 4.25f};
  for (int i = 0; i < 3; ++i) {
    brix::Shadow s;
    // The drawn bounds exceed the shape by twice the blur plus one pixel, 1, 4 and 9.5 here, to
    // leave room for the soft edge.
    const float x = 2.5f + 13.3f * float(i), spread = blurs[i] * 2 + 1;
    s.shape_bounds = area(x, 4.6f, 10.2f, 20.4f);
    s.bounds = area(x - spread, 4.6f - spread, 10.2f + 2 * spread, 20.4f + 2 * spread);
    s.content_mask.bounds = anywhere;
    s.blur_radius = blurs[i];
    s.shape_corner_radii = brix::Corners<float>::all(float(i) * 2.5f);
    s.color = {0.6f, 0.4f, 0.2f, 0.6f};
    shadows.push_back(s);
  }
  // A copy, not a reference, since the push_back below may move the vector's elements. It keeps
  // the blur of 4.25, but its shape now lies inside its bounds, the reverse of the shadows above.
  brix::Shadow inset = shadows[2];
  inset.inset = 1;
  inset.bounds = area(20.5f, 8.5f, 22, 20);
  inset.corner_radii = brix::Corners<float>::all(4);
  inset.shape_bounds = area(23.5f, 11.5f, 16, 14);
  shadows.push_back(inset);
  t.draw(shadow_vertex, shadow_pixel, shadows);
}

void draw_underlines(ShaderTarget& t) {
  std::vector<brix::Underline> lines;
  for (int i = 0; i < 3; ++i) {
    brix::Underline u;
    u.bounds = area(1.5f + i * 2.25f, 3.5f + i * 9.5f, 40.5f, 5);
    u.content_mask.bounds = anywhere;
    u.color = {0.1f * float(i), 0.8f, 0.4f, 0.9f};
    u.thickness = 1.5f;
    // The middle line is straight and the outer two are wavy. The last one ends at 1.5 + 4.5 +
    // 40.5 = 46.5, past the target's right edge.
    u.wavy = i == 1 ? 0 : 1;
    lines.push_back(u);
  }
  t.draw(underline_vertex, underline_pixel, lines);
}

// A coverage ramp, so that sampling between texels gives every weight.
std::vector<uint8_t> ramp(uint32_t size, uint32_t channels) {
  std::vector<uint8_t> texels(size_t(size) * size * channels);
  // 37 is odd, so any 256 bytes in a row are all different: an 8 by 8 texture with four channels
  // holds each value exactly once.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 37 % 256);
  return texels;
}

brix::MonochromeSprite glyph_sprite(brix::SceneBounds bounds, brix::Hsla color) {
  brix::MonochromeSprite s;
  // The tile is the whole 8 by 8 texture, so the sprite's bounds set the scale: 12.6 pixels
  // stretch it by 1.575, and 8 pixels keep its size.
  s.tile.bounds = {{0, 0}, {8, 8}};
  s.bounds = bounds;
  s.content_mask.bounds = anywhere;
  s.color = color;
  return s;
}

void draw_monochrome_sprites(ShaderTarget& t) {
  const std::vector<uint8_t> texels = ramp(8, 1);
  t.bind_sprite_texture(host::gpu::Format::r8_unorm, 8, 8, texels.data());
  std::vector<brix::MonochromeSprite> sprites = {glyph_sprite(area(1.3f, 1.7f, 12.6f, 12.6f), {0.1f, 0.7f, 0.3f, 1}),
                                                 glyph_sprite(area(20.5f, 2.5f, 8, 8), {0.6f, 0.7f, 0.7f, 0.8f})};
  // Turned and cut by its content mask: clip distances decide its pixels.
  brix::MonochromeSprite turned = glyph_sprite(area(4, 4, 16, 16), {0.8f, 0.9f, 0.2f, 1});
  // 0.8 * 0.8 + 0.6 * 0.6 = 1, so this is a pure rotation and the sprite keeps its size.
  turned.transformation.rotation_scale[0][0] = 0.8f;
  turned.transformation.rotation_scale[0][1] = -0.6f;
  turned.transformation.rotation_scale[1][0] = 0.6f;
  turned.transformation.rotation_scale[1][1] = 0.8f;
  turned.transformation.translation[0] = 18;
  turned.transformation.translation[1] = 8;
  turned.content_mask.bounds = area(17.5f, 12.25f, 19, 15.5f);
  sprites.push_back(turned);
  t.draw(sprite_vertex, monochrome_sprite_pixel, sprites);
}

void draw_subpixel_sprites(ShaderTarget& t) {
  using namespace host::gpu;
  const std::vector<uint8_t> texels = ramp(8, 4);
  t.bind_sprite_texture(Format::bgra8_unorm, 8, 8, texels.data());
  // The pixel program's second output weighs each colour channel by itself, the source by it and
  // the target by its inverse. Alpha is left out of the write mask and stays as cleared. This
  // state remains set on the target, so a draw added after this one would inherit it.
  t.context->set_blend_state(testing::made(t.device->create_blend_state(
      {true, BlendFactor::src1_color, BlendFactor::inv_src1_color, BlendOp::add, BlendFactor::one, BlendFactor::zero,
       BlendOp::add, write_red | write_green | write_blue})));
  t.globals.is_bgr = 1;
  std::vector<brix::SubpixelSprite> sprites;
  for (int i = 0; i < 3; ++i) {
    brix::SubpixelSprite s;
    s.tile.bounds = {{0, 0}, {8, 8}};
    s.bounds = area(0.75f + i * 14.5f, 3.25f + i * 4, 13.5f, 17.5f);
    s.content_mask.bounds = anywhere;
    s.color = {0.3f * float(i), 0.6f, 0.4f, 0.9f};
    sprites.push_back(s);
  }
  t.draw(sprite_vertex, subpixel_sprite_pixel, sprites);
}

void draw_polychrome_sprites(ShaderTarget& t) {
  const std::vector<uint8_t> texels = ramp(8, 4);
  t.bind_sprite_texture(host::gpu::Format::bgra8_unorm, 8, 8, texels.data());
  std::vector<brix::PolychromeSprite> sprites;
  for (int i = 0; i < 3; ++i) {
    brix::PolychromeSprite s;
    s.tile.bounds = {{0, 0}, {8, 8}};
    s.bounds = area(1.5f + i * 14.25f, 2.5f + i * 3, 12.5f, 22.75f);
    s.content_mask.bounds = anywhere;
    s.corner_radii = brix::Corners<float>::all(float(i) * 3);
    s.grayscale = i == 2 ? 1 : 0;
    s.opacity = 1.0f - 0.2f * float(i);
    sprites.push_back(s);
  }
  t.draw(polychrome_sprite_vertex, polychrome_sprite_pixel, sprites);
}

// A triangle of three line curves in one tile, filled with a gradient: edges cut pixels at
// every angle.
void draw_paths(ShaderTarget& t) {
  using testing::line_curve;
  // Each edge is given from its left end to its right. Walking round the triangle follows the
  // first edge in that direction and the other two against it, which agrees with the signs 1, -1
  // and -1.
  std::vector<brix::PathCurve> curves = {line_curve(3.3f, 2.7f, 40.1f, 14.2f, 1),
                                         line_curve(3.3f, 2.7f, 12.6f, 28.4f, -1),
                                         line_curve(12.6f, 28.4f, 40.1f, 14.2f, -1)};
  brix::PathTile tile;
  tile.curve_count = uint32_t(curves.size());
  // The boxes nest: the tile, 2.5 to 41 by 2 to 29, holds the curves' box, which holds the
  // triangle. Keep this when moving a point.
  tile.top_left = {2.5f, 2};
  tile.bottom_right = {41, 29};
  tile.reference = {2, 1};
  tile.curves_top_left = {3, 2.5f};
  tile.curves_bottom_right = {40.5f, 28.5f};
  brix::PathPaint paint;
  paint.bounds = area(2.5f, 2, 38.5f, 27);
  paint.content_mask.bounds = anywhere;
  paint.color = gradient(0);
  auto curve_view = t.records(curves);
  auto paints = t.records(std::vector<brix::PathPaint>{paint});
  // The draw call passes only the tiles, so the curves and paints must be bound first, the paints
  // for both stages.
  t.context->ps_set_shader_resources(path_curves_slot, {&curve_view, 1});
  t.context->vs_set_shader_resources(path_paints_slot, {&paints, 1});
  t.context->ps_set_shader_resources(path_paints_slot, {&paints, 1});
  t.draw(path_vertex, path_pixel, std::vector<brix::PathTile>{tile});
}

// Two rounded clip shapes over quads, a shadow and sprites: the clip coverage lane by lane.
void draw_inside_rounded_clips(ShaderTarget& t) {
  // With clips enabled, quad_pixel_program takes none of its shortcuts, so even the plain first
  // quad goes through the pixel loop. That quad fills the whole target, which makes the clips'
  // edges show everywhere.
  t.bind_clips({{2.5f, 1.5f, 42.5f, 29.5f, 6, 9, 3, 12, 6, 5, 3, 10}, {0, 0, 30.25f, 31, 0, 8, 8, 0, 0, 8, 8, 0}});
  t.draw(quad_vertex, quad_pixel,
         std::vector<brix::Quad>{shaded_quad(area(0, 0, 45, 31), {0.6f, 0.5f, 0.5f, 1}, 0, 0),
                                 shaded_quad(area(4.5f, 3.5f, 36, 24), {0.2f, 0.6f, 0.5f, 0.9f}, 5, 1.5f)});
  brix::Shadow s;
  s.shape_bounds = area(8.5f, 8.5f, 20, 12);
  s.bounds = area(2.5f, 2.5f, 32, 24);
  s.content_mask.bounds = anywhere;
  s.blur_radius = 2.5f;
  s.color = {0, 0, 0, 0.5f};
  t.draw(shadow_vertex, shadow_pixel, std::vector<brix::Shadow>{s});
  draw_monochrome_sprites(t);
  draw_polychrome_sprites(t);
}

// The name appears in failure messages and in the names of saved images, so it should be unique
// and fit for a file name.
struct LaneCase {
  const char* name;
  void (*draw)(ShaderTarget&);
};

const LaneCase lane_cases[] = {
    {"quads", draw_quads},
    {"opaque_quads_with_depth", draw_opaque_quads_with_depth},
    {"shadows", draw_shadows},
    {"underlines", draw_underlines},
    {"monochrome_sprites", draw_monochrome_sprites},
    {"subpixel_sprites", draw_subpixel_sprites},
    {"polychrome_sprites", draw_polychrome_sprites},
    {"paths", draw_paths},
    {"inside_rounded_clips", draw_inside_rounded_clips},
};

// Pass true only where wide_lanes_available() holds, as the test does.
std::vector<uint8_t> drawn_on(bool wide_lanes, const LaneCase& c) {
  ShaderTarget t(lanes_width, lanes_height, wide_lanes);
  t.clear(0.9f, 0.85f, 0.8f, 1);
  c.draw(t);
  return t.pixels();
}

TEST(ShaderLanesTest, EightLanesGiveTheBytesOfFourOnEveryProgram) {
  // The empty scene is the baseline. Without it, a scene that drew nothing would give two equal
  // images and pass.
  const std::vector<uint8_t> cleared = drawn_on(false, {"nothing", [](ShaderTarget&) {}});
  for (const LaneCase& c : lane_cases) {
    const std::vector<uint8_t> four = drawn_on(false, c);
    // The four-lane half alone: the draw reached the target.
    EXPECT_NE(four, cleared) << c.name << " drew nothing";
    // Goes on to the next scene, so the four-lane check above still runs for all of them.
    if (!host::gpu::wide_lanes_available()) continue;
    const std::vector<uint8_t> eight = drawn_on(true, c);
    // ADD_FAILURE does not stop the test, so the remaining scenes are still compared after a
    // mismatch.
    if (eight != four) {
      const auto saved = [&](const char* lanes, const std::vector<uint8_t>& pixels) {
        return brix_windows::testing::save_png(std::string(c.name) + "_" + lanes, pixels, lanes_width, lanes_height);
      };
      ADD_FAILURE() << c.name << " differs on eight lanes; four lanes drawn as " << saved("four", four)
                    << ", eight as " << saved("eight", eight);
    }
  }
  // This comes after the loop because GTEST_SKIP returns at once. Failures recorded before it
  // still count as failures.
  if (!host::gpu::wide_lanes_available()) {
    GTEST_SKIP() << "this processor has no AVX2, so the eight-lane half did not run; the four-lane half did";
  }
}

}  // namespace
}  // namespace brix_windows::shaders

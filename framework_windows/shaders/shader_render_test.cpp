/*
 * Builds small arrays of scene records, runs them through a pair of vertex and pixel programs on a
 * ShaderTarget, and compares the pixels read back with exact colours or bounds. The helpers fill
 * in records that the tests then adjust; a path also needs its curves and paints bound as
 * resources, which draw_path does before it draws the tiles. Globals, blend state and sprite
 * textures live on the target and are set before the draw that uses them. The last test puts
 * shadows, quads, underlines, a path and sprites into one picture, in that order, and holds it
 * against a stored PNG.
 */
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "framework/scene/primitives.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/shaders/testing/path_records.h"
#include "framework_windows/shaders/testing/shader_target.h"

// The programs on the software device: records drawn into a small target and read back.
namespace brix_windows::shaders {
namespace {

using testing::line_curve;
using testing::ShaderTarget;
using Pixel = std::array<uint8_t, 4>;  // b, g, r, a

brix::SceneBounds rect(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }
// Far larger than the targets drawn here (320 by 200 at most), so a content mask set to it cuts
// nothing off.
const brix::SceneBounds everything = rect(0, 0, 4096, 4096);

// Sets only the bounds, the mask and the solid colour. Borders, radii and the kind of background
// keep the record's defaults until a test changes them.
brix::Quad quad(brix::SceneBounds bounds, brix::Hsla color) {
  brix::Quad q;
  q.bounds = bounds;
  q.content_mask.bounds = everything;
  q.background.solid = color;
  return q;
}

// Hue is a fraction of a full turn, so 2/3 is blue. At saturation 1 and lightness 0.5 the colours
// are pure: red reads back as {0, 0, 255, 255} in the b, g, r, a order of Pixel.
constexpr brix::Hsla red{0, 1, 0.5f, 1};
constexpr brix::Hsla blue{2.0f / 3.0f, 1, 0.5f, 1};
constexpr brix::Hsla white{0, 0, 1, 1};
constexpr brix::Hsla dark{0.6f, 0.3f, 0.2f, 1};

// A square path from (x, y) with side s as the path tiler lays it out: four line curves
// sorted by their left ends, one tile over the curves' box, no backdrop.
struct SquarePath {
  // The records the draw call runs over; curves and paints are looked up from the programs through
  // bound resources.
  std::vector<brix::PathTile> tiles;
  std::vector<brix::PathCurve> curves;
  std::vector<brix::PathPaint> paints;
};

SquarePath square_path(float x, float y, float s, brix::Background fill) {
  SquarePath p;
  // The left ends are x, x, x and x + s, already in ascending order. The left side and the right
  // side both run downward but carry opposite signs, so what the left one adds is taken away again
  // beyond the right one.
  p.curves = {line_curve(x, y, x + s, y, 1), line_curve(x + s, y + s, x, y + s, 1), line_curve(x, y, x, y + s, -1),
              line_curve(x + s, y, x + s, y + s, 1)};
  brix::PathTile tile;
  // Has to match the number of curves above.
  tile.curve_count = 4;
  // The box reaches half a pixel and 1/256 past the square. For x = 5 it starts at about 4.496,
  // which takes in the pixel centre at 4.5, so the neighbouring pixels are shaded too and must
  // come out with no coverage.
  tile.top_left = {x - 0.50390625f, y - 0.50390625f};
  tile.bottom_right = {x + s + 0.50390625f, y + s + 0.50390625f};
  // One pixel left of and above the square, hence outside it, which agrees with a tile that has no
  // backdrop.
  tile.reference = {x - 1, y - 1};
  // Wider than the drawn box by 1/16 of a pixel on each side.
  tile.curves_top_left = {x - 0.56640625f, y - 0.56640625f};
  tile.curves_bottom_right = {x + s + 0.56640625f, y + s + 0.56640625f};
  p.tiles = {tile};
  brix::PathPaint paint;
  // The same box as the tile's: 1.0078125 is twice the margin of 0.50390625.
  paint.bounds = rect(x - 0.50390625f, y - 0.50390625f, s + 1.0078125f, s + 1.0078125f);
  paint.content_mask.bounds = everything;
  paint.color = fill;
  p.paints = {paint};
  return p;
}

// The paints are bound for both stages, the curves for the pixel program alone. Both record
// buffers stay in locals until the draw is done.
void draw_path(ShaderTarget& t, const SquarePath& path) {
  auto curves = t.records(path.curves);
  auto paints = t.records(path.paints);
  t.context->ps_set_shader_resources(path_curves_slot, {&curves, 1});
  t.context->vs_set_shader_resources(path_paints_slot, {&paints, 1});
  t.context->ps_set_shader_resources(path_paints_slot, {&paints, 1});
  t.draw(path_vertex, path_pixel, path.tiles);
}

// The square spans 5 to 15 across and 6 to 16 down. Its edges lie on pixel borders, so columns 5
// to 14 and rows 6 to 15 are fully covered and the pixels next to them stay clear, with no partly
// covered ones between.
TEST(ShaderRenderTest, ASquarePathCoversExactlyItsPixels) {
  ShaderTarget t(40, 30);
  brix::Background fill;
  fill.solid = red;
  draw_path(t, square_path(5, 6, 10, fill));
  EXPECT_EQ(t.pixel(5, 6), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(t.pixel(14, 15), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(t.pixel(10, 10), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(t.pixel(4, 10), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(t.pixel(15, 10), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(t.pixel(10, 5), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(t.pixel(10, 16), (Pixel{0, 0, 0, 0}));
}

TEST(ShaderRenderTest, SolidOpaqueQuadsAreLeftToThePrePassInQuadModeZero) {
  const std::vector<brix::Quad> quads = {quad(rect(2, 2, 8, 8), red)};
  for (uint32_t mode : {0u, 1u}) {
    ShaderTarget t(12, 12);
    // The quad mode travels in the first padding word of the globals. In mode 0 the ordinary quad
    // program leaves this quad out; in mode 1 it draws it.
    t.globals.global_pad[0] = mode;
    t.draw(quad_vertex, quad_pixel, quads);
    EXPECT_EQ(t.pixel(5, 5), mode == 0 ? (Pixel{0, 0, 0, 0}) : (Pixel{0, 0, 255, 255})) << mode;
    t.context->set_blend_state(nullptr);
    // Takes the index of the last quad, 0 here and 1 for the two quads of the next test. In mode 1
    // this paints red over red, so both modes end with the same pixel.
    t.draw(opaque_quad_vertex, opaque_quad_pixel, quads, uint32_t(quads.size() - 1));
    EXPECT_EQ(t.pixel(5, 5), (Pixel{0, 0, 255, 255})) << mode;
    EXPECT_EQ(t.pixel(1, 5), (Pixel{0, 0, 0, 0})) << mode;
  }
}

TEST(ShaderRenderTest, ThePrePassDrawsFromTheLastQuadToTheFirst) {
  ShaderTarget t(12, 12);
  auto depth_texture = testing::made(t.device->create_texture(
      {12, 12, host::gpu::Format::d32_float, host::gpu::Usage::default_usage, host::gpu::bind_depth_stencil}, nullptr));
  auto depth = testing::made(t.device->create_depth_stencil_view(depth_texture));
  // With a "greater" comparison, 0 is the farthest depth: a quad shows only where its depth
  // exceeds what is stored.
  t.context->clear_depth_stencil_view(*depth, 0);
  t.context->set_render_target(t.view, depth);
  t.context->set_depth_stencil_state(
      testing::made(t.device->create_depth_stencil_state({true, true, host::gpu::Comparison::greater})));
  t.context->set_blend_state(nullptr);
  // The later (blue) quad is on top wherever the two overlap.
  const std::vector<brix::Quad> quads = {quad(rect(0, 0, 8, 8), red), quad(rect(4, 4, 8, 8), blue)};
  // Blue is drawn first and its depth then rejects red at (6, 6), where both lie. Without the
  // depth test red, drawn second, would win. At (2, 2) there is only red.
  t.draw(opaque_quad_vertex, opaque_quad_pixel, quads, 1);
  EXPECT_EQ(t.pixel(6, 6), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(t.pixel(2, 2), (Pixel{0, 0, 255, 255}));
}

TEST(ShaderRenderTest, AMonochromeSpriteTakesItsColourAndTheTextureAsAlpha) {
  ShaderTarget t(16, 16);
  // Full coverage everywhere, so the expected pixels are the plain sprite colour.
  std::vector<uint8_t> texels(8 * 8, 255);
  t.bind_sprite_texture(host::gpu::Format::r8_unorm, 8, 8, texels.data());
  brix::MonochromeSprite sprite;
  sprite.tile.bounds = {{0, 0}, {8, 8}};
  sprite.bounds = rect(4, 4, 8, 8);
  // Ends at x = 10 while the sprite runs on to 12, which leaves columns 10 and 11 to be cut.
  sprite.content_mask.bounds = rect(0, 0, 10, 16);
  sprite.color = blue;
  t.draw(sprite_vertex, monochrome_sprite_pixel, std::vector<brix::MonochromeSprite>{sprite});
  EXPECT_EQ(t.pixel(6, 6), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(t.pixel(11, 6), (Pixel{0, 0, 0, 0}));  // cut by the content mask
  EXPECT_EQ(t.pixel(3, 6), (Pixel{0, 0, 0, 0}));
}

TEST(ShaderRenderTest, AGreyPolychromeSpriteWithoutRadiiStillTurnsGrey) {
  ShaderTarget t(8, 8);
  std::vector<uint8_t> texels(4 * 4 * 4);
  for (size_t i = 0; i < texels.size(); i += 4) texels[i + 2] = 255, texels[i + 3] = 255;  // red in BGRA
  t.bind_sprite_texture(host::gpu::Format::bgra8_unorm, 4, 4, texels.data());
  brix::PolychromeSprite sprite;
  sprite.tile.bounds = {{0, 0}, {4, 4}};
  sprite.bounds = rect(0, 0, 8, 8);
  sprite.content_mask.bounds = everything;
  sprite.grayscale = 1;
  t.draw(polychrome_sprite_vertex, polychrome_sprite_pixel, std::vector<brix::PolychromeSprite>{sprite});
  // Pure red has a luminance of 0.2126, and 0.2126 * 255 = 54.2 rounds to 54 in all three
  // channels.
  const uint8_t gray = uint8_t(std::nearbyint(0.2126f * 255));
  EXPECT_EQ(t.pixel(4, 4), (Pixel{gray, gray, gray, 255}));
}

TEST(ShaderRenderTest, ASubpixelSpriteWithBgrTakesRedCoverageFromTheBlueChannel) {
  for (uint32_t bgr : {0u, 1u}) {
    ShaderTarget t(8, 8);
    t.clear(0, 0, 0, 1);
    t.globals.is_bgr = bgr;
    // The second output of the pixel program weighs each channel by itself: result = colour *
    // coverage + target * (1 - coverage). With white text on the black ground cleared above, a
    // channel reads back as its own coverage.
    t.context->set_blend_state(testing::made(t.device->create_blend_state(
        {true, host::gpu::BlendFactor::src1_color, host::gpu::BlendFactor::inv_src1_color, host::gpu::BlendOp::add,
         host::gpu::BlendFactor::one, host::gpu::BlendFactor::zero, host::gpu::BlendOp::add, 0x7})));
    // Coverage: full in red, none in green and blue.
    std::vector<uint8_t> texels(4 * 4 * 4);
    for (size_t i = 0; i < texels.size(); i += 4) texels[i] = 255, texels[i + 3] = 255;
    t.bind_sprite_texture(host::gpu::Format::rgba8_unorm, 4, 4, texels.data());
    brix::SubpixelSprite sprite;
    sprite.tile.bounds = {{0, 0}, {4, 4}};
    sprite.bounds = rect(0, 0, 8, 8);
    sprite.content_mask.bounds = everything;
    sprite.color = white;
    t.draw(sprite_vertex, subpixel_sprite_pixel, std::vector<brix::SubpixelSprite>{sprite});
    const Pixel p = t.pixel(4, 4);
    EXPECT_EQ(p[2], bgr ? 0 : 255) << bgr;  // red
    EXPECT_EQ(p[0], bgr ? 255 : 0) << bgr;  // blue
    EXPECT_EQ(p[1], 0) << bgr;
  }
}

// One picture with every program, saved for a look; a few of its pixels are checked.
TEST(ShaderRenderTest, EveryProgramDrawsIntoOnePicture) {
  ShaderTarget t(320, 200);
  t.clear(0.95f, 0.95f, 0.95f, 1);

  brix::Shadow shadow;
  shadow.blur_radius = 8;
  // Leaves 24 px, three blur radii, around the shape on the left, top and right, and a little more
  // below, so the fade has room to run out.
  shadow.bounds = rect(0, 0, 120, 110);
  shadow.content_mask.bounds = everything;
  shadow.color = {0, 0, 0, 0.5f};
  shadow.shape_bounds = rect(24, 24, 72, 56);
  shadow.shape_corner_radii = {12, 12, 12, 12};
  // Copies the colour, mask and shape radii of the outer shadow; only what differs is set below.
  brix::Shadow inset = shadow;
  inset.bounds = rect(220, 120, 80, 60);
  inset.corner_radii = {10, 10, 10, 10};
  inset.shape_bounds = rect(220, 120, 80, 60);
  inset.blur_radius = 4;
  inset.inset = 1;
  t.draw(shadow_vertex, shadow_pixel, std::vector<brix::Shadow>{shadow, inset});

  std::vector<brix::Quad> quads;
  brix::Quad card = quad(rect(20, 20, 72, 56), white);
  card.corner_radii = {12, 12, 12, 12};
  card.border_widths = {2, 2, 2, 2};
  card.border_color = dark;
  quads.push_back(card);
  brix::Quad dashed = quad(rect(110, 20, 90, 56), {0.15f, 0.9f, 0.85f, 1});
  dashed.corner_radii = {14, 4, 14, 4};
  dashed.border_widths = {3, 3, 3, 3};
  dashed.border_color = dark;
  dashed.border_style = 1;
  quads.push_back(dashed);
  brix::Quad square_dashes = quad(rect(220, 20, 80, 56), white);
  // Top and bottom are 2 wide and the sides 4. Dash length follows the width, so the sides get
  // longer dashes.
  square_dashes.border_widths = {2, 4, 2, 4};
  square_dashes.border_color = blue;
  square_dashes.border_style = 1;
  quads.push_back(square_dashes);
  brix::Quad gradient = quad(rect(20, 100, 90, 36), red);
  gradient.background.tag = brix::BackgroundTag::LinearGradient;
  // One field with two uses, chosen by the tag: an angle for this gradient, a pattern measure for
  // the checkerboard and slash quads below.
  gradient.background.gradient_angle_or_pattern_height = 90;
  gradient.background.colors[0] = {red, 0};
  gradient.background.colors[1] = {blue, 1};
  quads.push_back(gradient);
  // Copied once the stops are set, so the two gradients differ only in position and colour space.
  brix::Quad oklab = gradient;
  oklab.bounds = rect(20, 140, 90, 36);
  oklab.background.color_space = 1;
  quads.push_back(oklab);
  brix::Quad checker = quad(rect(120, 100, 40, 40), {0.55f, 0.5f, 0.5f, 1});
  checker.background.tag = brix::BackgroundTag::Checkerboard;
  checker.background.gradient_angle_or_pattern_height = 8;
  quads.push_back(checker);
  brix::Quad slash = quad(rect(170, 100, 40, 40), {0.0f, 0.6f, 0.4f, 1});
  slash.background.tag = brix::BackgroundTag::PatternSlash;
  slash.background.gradient_angle_or_pattern_height = 765.0f * 65535.0f + 1020.0f;
  quads.push_back(slash);
  // A solid opaque quad, the kind that quad mode 0 skips. It appears in this draw only because the
  // target's mode is another one.
  brix::Quad plain = quad(rect(120, 150, 30, 30), blue);
  quads.push_back(plain);
  t.draw(quad_vertex, quad_pixel, quads);

  std::vector<brix::Underline> underlines(2);
  underlines[0].bounds = rect(220, 90, 80, 2);
  underlines[0].content_mask.bounds = everything;
  underlines[0].color = dark;
  underlines[0].thickness = 2;
  underlines[1] = underlines[0];
  underlines[1].bounds = rect(220, 96, 80, 8);
  underlines[1].thickness = 1.5f;
  underlines[1].wavy = 1;
  underlines[1].color = red;
  t.draw(underline_vertex, underline_pixel, underlines);

  brix::Background fill;
  fill.solid = {0.33f, 0.7f, 0.4f, 1};
  // Edges off the pixel grid give partial coverage: from 165.25 to 189.75 the outer columns are
  // each 0.75 covered, and from 150.5 to 175 the top row is half covered and the bottom row full.
  draw_path(t, square_path(165.25f, 150.5f, 24.5f, fill));

  // A disc as a glyph mask, drawn straight and rotated by 30 degrees.
  std::vector<uint8_t> disc(16 * 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Distance from the middle of the texel indices 0 to 15. Coverage is full up to 7, falls to
      // zero at 8, and is 0.5 at 7.5, stored as 127 since the conversion cuts off the fraction.
      const float d = std::sqrt((x - 7.5f) * (x - 7.5f) + (y - 7.5f) * (y - 7.5f));
      disc[y * 16 + x] = uint8_t(std::clamp(8.0f - d, 0.0f, 1.0f) * 255);
    }
  }
  t.bind_sprite_texture(host::gpu::Format::r8_unorm, 16, 16, disc.data());
  brix::MonochromeSprite glyph;
  glyph.tile.bounds = {{0, 0}, {16, 16}};
  glyph.bounds = rect(230, 130, 24, 24);
  glyph.content_mask.bounds = everything;
  glyph.color = dark;
  brix::MonochromeSprite turned = glyph;
  // Starts at the origin so that the rotation turns it about its own top-left corner; the
  // translation then puts that corner at (266, 128).
  turned.bounds = rect(0, 0, 32, 12);
  const float c = std::cos(0.5236f), s = std::sin(0.5236f);
  turned.transformation.rotation_scale[0][0] = c;
  turned.transformation.rotation_scale[0][1] = -s;
  turned.transformation.rotation_scale[1][0] = s;
  turned.transformation.rotation_scale[1][1] = c;
  turned.transformation.translation[0] = 266;
  turned.transformation.translation[1] = 128;
  t.draw(sprite_vertex, monochrome_sprite_pixel, std::vector<brix::MonochromeSprite>{glyph, turned});

  // The picture against its reference, each channel within 2 of it: the programs call the C
  // library's sine, power and cube root, which may differ in the last bit between builds.
  const char* source = std::getenv("KIVORA_SOURCE_DIR");
  const std::string reference = std::string(source ? source : ".") + "/framework_windows/shaders/testdata/shader_programs.png";
  // Saved before anything is compared, so a failing run leaves the picture behind, and the trace
  // below names both files.
  const std::string path = t.save_png("shader_programs");
  SCOPED_TRACE("drawn as " + path + ", expected as " + reference);
  std::vector<uint8_t> pixels = t.pixels();
  std::vector<uint8_t> expected = t.read_png(reference);
  // Stops the test here on a size mismatch, since the loop below indexes both buffers by the size
  // of the first.
  ASSERT_EQ(pixels.size(), expected.size());
  int worst = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    // Compares blue, green and red and passes over alpha, the fourth byte.
    for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(pixels[i + c]) - int(expected[i + c])));
  }
  EXPECT_LE(worst, 2);
  EXPECT_EQ(t.pixel(56, 48), (Pixel{255, 255, 255, 255}));  // inside the white card
  EXPECT_EQ(t.pixel(134, 164), (Pixel{255, 0, 0, 255}));    // the plain blue square
  const Pixel card_corner = t.pixel(20, 20);
  EXPECT_NE(card_corner, (Pixel{255, 255, 255, 255}));      // cut off by the radius
  // Well inside the path. Its fill works out at about 173 green and 33 red, so the bounds leave a
  // wide margin.
  const Pixel path_inside = t.pixel(177, 162);
  EXPECT_GT(path_inside[1], 150);                           // the path's green
  EXPECT_LT(path_inside[2], 60);
}

}  // namespace
}  // namespace brix_windows::shaders

/*
 * Turns a hotspot's texts into positioned lines and draws a card as quads and glyph sprites.
 * shape_card_text does the shaping once and yields the logical size that the card's placement is
 * computed from; paint_card can then run for each frame with a new breath and the same text.
 * Layout here is in logical pixels and is multiplied by the scale on the way into the scene, while
 * the geometry arrives in device pixels and is divided back where text or the dot needs it. Glyph
 * pictures are made on first use and kept in the atlas.
 */
#include "src/ui/hotspots/card_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/panic.h"
#include "framework/platform/platform_atlas.h"
#include "framework/scene/scene.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/atlas_tiles.h"
#include "kit/theme/rgb.h"
#include "src/ui/theme/apply_theme.h"

namespace kivora::hotspots {

namespace {

// Logical pixels. Both the height in shape_card_text and the steps down in paint_card use these,
// so a change moves the two together.
constexpr float kCardPadding = 12;
constexpr float kTitleSize = 14;
constexpr float kTitleLineHeight = 19;
constexpr float kDescriptionSize = 12;
constexpr float kDescriptionLineHeight = 17;
constexpr float kTextGap = 4;
constexpr size_t kTitleLines = 2;
constexpr size_t kDescriptionLines = 4;

// Line feeds would start paragraphs the card has no room for.
std::string one_card_paragraph(std::string text) {
  // One byte replaces one byte, so the text keeps its length.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// Cuts each shaped paragraph at its wrap boundaries without copying glyphs: a line is a range of
// run and glyph positions in the shared layout. The limit counts lines across all paragraphs, and
// text beyond it is left out.
std::vector<CardLine> card_visual_lines(const brix::WrappedLines& shaped, size_t at_most) {
  std::vector<CardLine> lines;
  for (const brix::WrappedLine& paragraph : shaped) {
    const std::shared_ptr<const brix::LineLayout>& layout = paragraph.layout->unwrapped_layout;
    // Empty text yields no line at all, which callers see as an empty vector.
    if (!layout || layout->runs.empty()) continue;
    // The pen position of a glyph, or the layout's full width for a position past the last glyph.
    auto x_at = [&](size_t run, size_t glyph) {
      return run < layout->runs.size() && glyph < layout->runs[run].glyphs.size()
                 ? layout->runs[run].glyphs[glyph].position.x.value
                 : layout->width.value;
    };
    size_t run = 0, glyph = 0;
    // One round more than there are boundaries: two boundaries make three lines, the last running
    // to the layout's end.
    for (size_t b = 0; b <= paragraph.layout->wrap_boundaries.size() && lines.size() < at_most; ++b) {
      // The end starts out as one past the last run, glyph 0, and is pulled in when a boundary
      // follows.
      CardLine line{layout, run, glyph, layout->runs.size(), 0, x_at(run, glyph)};
      if (b < paragraph.layout->wrap_boundaries.size()) {
        line.end_run = paragraph.layout->wrap_boundaries[b].run_ix;
        line.end_glyph = paragraph.layout->wrap_boundaries[b].glyph_ix;
      }
      lines.push_back(line);
      // The end is exclusive, so the next line begins at the very glyph this one stopped before.
      run = line.end_run;
      glyph = line.end_glyph;
    }
  }
  return lines;
}

brix::Hsla accent_colour(platform::Rgb c, float alpha) { return brix_kit::hsla_from_rgb(c.r, c.g, c.b, alpha); }

// Logical pixels in, device pixels out.
brix::SceneBounds scaled_bounds(float x, float y, float width, float height, float s) {
  return {{x * s, y * s}, {width * s, height * s}};
}

// Takes device pixels throughout. A square whose radius is half its side comes out as a circle,
// which is how the ring and the dot are drawn.
void insert_card_quad(brix::Scene& scene, brix::SceneBounds bounds, const brix::SceneBounds& mask, brix::Hsla fill,
                      float radius, brix::Hsla border = {}, float border_width = 0) {
  brix::Quad quad;
  quad.bounds = bounds;
  quad.content_mask.bounds = mask;
  quad.background.solid = fill;
  quad.corner_radii = {radius, radius, radius, radius};
  quad.border_color = border;
  quad.border_widths = {border_width, border_width, border_width, border_width};
  scene.insert_primitive(quad);
}

// Glyphs are placed on whole device pixels down and quarter pixels across, as the
// framework's own text is, so cards and windows render their text alike.
base::Result<void> paint_card_line(brix::Scene& scene, brix::PlatformAtlas& atlas, brix::TextSystem& text_system,
                                   const CardLine& line, brix::Point<float> origin, brix::Hsla colour,
                                   const brix::SceneBounds& mask, float s) {
  // The last line of a paragraph has end_run equal to the number of runs, so the size check is
  // what ends the loop there.
  for (size_t r = line.first_run; r < line.layout->runs.size() && r <= line.end_run; ++r) {
    const brix::ShapedRun& run = line.layout->runs[r];
    // Only the first and last runs of a line are cut; those between are drawn whole.
    size_t first = r == line.first_run ? line.first_glyph : 0;
    size_t end = r == line.end_run ? line.end_glyph : run.glyphs.size();
    for (size_t g = first; g < end && g < run.glyphs.size(); ++g) {
      const brix::ShapedGlyph& glyph = run.glyphs[g];
      // Glyph positions count from the paragraph's start, so start_x is taken off to bring a
      // wrapped line back to the left edge.
      float x = (origin.x + glyph.position.x.value - line.start_x) * s;
      float y = (origin.y + glyph.position.y.value) * s;
      float fx = std::floor(x);
      // The nearest quarter, with ties going down, from 0 to 4. A fraction of 0.9 gives 4, which
      // means variant 0 on the next whole pixel: `quarter % 4` picks the picture and `quarter / 4`
      // carries the pixel.
      auto quarter = static_cast<int32_t>(std::ceil(4 * (x - fx) - 0.5f));
      brix::RenderGlyphParams params{.font_id = run.font_id,
                                     .glyph_id = glyph.id,
                                     .font_size = line.layout->font_size,
                                     .scale_factor = s,
                                     .subpixel_variant = {static_cast<uint8_t>(quarter % 4), 0},
                                     .is_emoji = glyph.is_emoji};
      brix::Bounds<brix::DevicePixels> raster = TRY(text_system.raster_bounds(params));
      // A glyph with nothing to draw, such as a space, is passed over before the atlas is asked,
      // so from here on a missing tile is fatal.
      if (raster.size.width.value == 0 || raster.size.height.value == 0) continue;
      std::optional<brix::AtlasTile> tile = TRY(atlas.get_or_insert_with(
          brix::AtlasKey{brix::glyph_atlas_key(params)}, [&]() { return brix::glyph_tile(text_system, params); }));
      if (!tile) base::fatal("a glyph without a tile");
      brix::SceneBounds bounds{
          {fx + float(quarter / 4 + raster.origin.x.value), std::round(y) + float(raster.origin.y.value)},
          {float(raster.size.width.value), float(raster.size.height.value)}};
      // An emoji's picture has its own colours, so the text colour goes only to the other glyphs.
      if (glyph.is_emoji) {
        brix::PolychromeSprite sprite;
        sprite.tile = *tile;
        sprite.bounds = bounds;
        sprite.content_mask.bounds = mask;
        scene.insert_primitive(sprite);
      } else {
        brix::MonochromeSprite sprite;
        sprite.tile = *tile;
        sprite.bounds = bounds;
        sprite.content_mask.bounds = mask;
        sprite.color = colour;
        scene.insert_primitive(sprite);
      }
    }
  }
  return {};
}

}  // namespace

// Shapes at logical size, so one result serves monitors of any scale. The text system must be
// owned by a shared_ptr, because shared_from_this is called on it.
CardText shape_card_text(brix::TextSystem& text_system, const FeedHotspot& hotspot, i18n::Language language) {
  brix::WindowTextSystem shaper(text_system.shared_from_this());
  const brix::Font font{.family = brix::SharedString(ui::ui_font_family(static_cast<uint8_t>(language)))};
  brix::Font title_font = font;
  title_font.weight = brix::FontWeight{600};
  // 260 - 2 * 12 = 236 logical pixels for the text.
  const float wrap = kCardWidth - 2 * kCardPadding;
  auto shaped = [&](const std::string& text, const brix::Font& f, float size, size_t lines) {
    brix::SharedString shared(one_card_paragraph(text));
    brix::TextRun run;
    // A single run covers the whole text, its length counted in bytes.
    run.len = shared.view().size();
    run.font = f;
    return card_visual_lines(
        shaper.shape_text(shared, brix::Pixels(size), std::span(&run, 1), brix::Pixels(wrap), lines), lines);
  };
  CardText text;
  text.title = shaped(hotspot.title, title_font, kTitleSize, kTitleLines);
  text.description = shaped(hotspot.description, font, kDescriptionSize, kDescriptionLines);
  text.width = kCardWidth;
  // An empty title still takes one line's height. One title line alone gives 24 + 19 = 43; two
  // title lines and four of description give 24 + 38 + 4 + 68 = 134.
  text.height = 2 * kCardPadding + kTitleLineHeight * float(std::max<size_t>(text.title.size(), 1)) +
                (text.description.empty() ? 0 : kTextGap + kDescriptionLineHeight * float(text.description.size()));
  return text;
}

// Adds the ring, the dot, the box and then the text to the scene. An error from a glyph returns at
// once and leaves the scene partly filled, so a caller should present it only on success.
base::Result<void> paint_card(brix::Scene& scene, brix::PlatformAtlas& atlas, brix::TextSystem& text_system,
                              const CardText& text, const CardGeometry& geometry, const CardLook& look) {
  const float s = look.scale;
  const brix::SceneBounds everywhere{{0, 0}, {float(geometry.window.width), float(geometry.window.height)}};

  // The dot breathes: a ring swells from it and fades while the dot itself stays.
  const float px = float(geometry.point.x) / s, py = float(geometry.point.y) / s;
  // Runs 0, 1, 0 over one breath, so the dot's size has no jump where the cycle starts again.
  const float wave = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * look.breath);
  // Grows evenly from 7 to kPulseRadius, the room place_card reserves around the point. Halfway it
  // is 10.5 wide in radius with an alpha of 0.225, and it has faded to nothing as it reaches full
  // size.
  const float ring = 7 + (kPulseRadius - 7) * look.breath;
  insert_card_quad(scene, scaled_bounds(px - ring, py - ring, 2 * ring, 2 * ring, s), everywhere,
                   accent_colour(look.accent, 0.45f * (1 - look.breath)), ring * s);
  // The rim keeps within kDotRadius.
  const float dot = 5.5f + 0.5f * wave;
  // At its largest the dot has radius 6; even a rim lying wholly outside it would end at 6 + 1.5 =
  // 7.5.
  insert_card_quad(scene, scaled_bounds(px - dot, py - dot, 2 * dot, 2 * dot, s), everywhere,
                   accent_colour(look.accent, 1), dot * s, brix_kit::white(0.9f), 1.5f * s);

  // Already device pixels, so it does not go through scaled_bounds.
  const brix::SceneBounds box{{float(geometry.box.x), float(geometry.box.y)},
                              {float(geometry.box.width), float(geometry.box.height)}};
  const brix::Hsla fill = look.dark ? brix_kit::rgb(0x202020, 0.92f) : brix_kit::rgb(0xFFFFFF, 0.94f);
  // The accent's edge ties the card to its dot.
  insert_card_quad(scene, box, everywhere, fill, kCardRadius * s, accent_colour(look.accent, 0.55f), 1 * s);

  const brix::Hsla title_colour = look.dark ? brix_kit::white(0.96f) : brix_kit::rgb(0x1A1A1A);
  const brix::Hsla body_colour = look.dark ? brix_kit::white(0.72f) : brix_kit::rgb(0x5C5C5C);
  // The text's mask leaves out the padding at the sides but keeps the box's full height.
  const brix::SceneBounds inner{{box.origin.x + kCardPadding * s, box.origin.y},
                                {box.size.width - 2 * kCardPadding * s, box.size.height}};
  // Back to logical pixels, because paint_card_line applies the scale itself.
  const float left = box.origin.x / s + kCardPadding;
  float top = box.origin.y / s + kCardPadding;
  for (const CardLine& line : text.title) {
    // Centres the glyphs' height in the line: with ascent 13 and descent 3 the baseline is (19 +
    // 13 - 3) / 2 = 14.5 down, leaving 1.5 above and below.
    float baseline = top + (kTitleLineHeight + line.layout->ascent.value - line.layout->descent.value) / 2;
    TRY(paint_card_line(scene, atlas, text_system, line, {left, baseline}, title_colour, inner, s));
    top += kTitleLineHeight;
  }
  // Under the same condition as the gap in shape_card_text's height.
  if (!text.description.empty()) top += kTextGap;
  for (const CardLine& line : text.description) {
    float baseline = top + (kDescriptionLineHeight + line.layout->ascent.value - line.layout->descent.value) / 2;
    TRY(paint_card_line(scene, atlas, text_system, line, {left, baseline}, body_colour, inner, s));
    top += kDescriptionLineHeight;
  }
  return {};
}

}  // namespace kivora::hotspots

/*
 * Builds a designer's cover, which shows one wallpaper at a time and lets the user page through
 * them. designer_cover stacks the layers from back to front: picture, shading, caption, footer,
 * arrows. Each build takes the position from CoverInputs, and picture, footer and dots all reduce
 * it with cover_slot, so they agree on the wallpaper. A click on a dot or an arrow goes through
 * move_cover, which writes the designer's entry in the view's preview_index and notifies the view.
 * Springs and click targets are keyed by id_prefix, so covers shown together need different
 * prefixes.
 */
#include "src/ui/settings/designer_cover.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/elements/img/img.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/motion/spring.h"
#include "kit/theme/rgb.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/component_style.h"
#include "src/ui/glue/view_update.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/types/load_thumbnail.h"
#include "src/ui/widget/widget_builders.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;

// The size asked of the thumbnail loader for every cover, however large the cover is drawn.
constexpr uint32_t kCoverPictureSize = 1280;
// The hover zoom is the tile's hover spring; the dots' pills settle a little slower.
const brix_kit::SpringSettings kZoomSpring{0.150f, 0.82f, 0.003f};
const brix_kit::SpringSettings kPillSpring{0.180f, 0.88f, 0.001f};

// The suffix keeps the parts of one cover apart ("-zoom", "-pill-0", "-dot-hit-0", "-prev"), the
// prefix one cover from another.
brix::ElementId cover_id(const std::string& prefix, std::string_view suffix) {
  return brix::ElementId(brix::SharedString(prefix + std::string(suffix)));
}

void fill(brix::StyleRefinement& style) { brix_kit::set_size(style, Length::fraction(1), Length::fraction(1)); }

void place_absolute(brix::StyleRefinement& style) { style.position = brix::Position::Absolute; }

brix::Background vertical_gradient(brix::Hsla top, brix::Hsla bottom) {
  brix::Background gradient;
  gradient.tag = brix::BackgroundTag::LinearGradient;
  // At 180 degrees the gradient runs downwards, so stop 0 is the top colour and stop 1 the bottom
  // one.
  gradient.gradient_angle_or_pattern_height = 180;
  gradient.colors[0] = {top, 0};
  gradient.colors[1] = {bottom, 1};
  return gradient;
}

// A strip across the cover's top or bottom edge, shading the picture under white text.
brix::Div shade(bool at_top, float height, brix::Hsla from, brix::Hsla to) {
  // `from` is the upper colour on both edges. The top band therefore goes from dark to clear and
  // the bottom band from clear to dark, each being darkest at the cover's edge.
  brix::Div band;
  brix::StyleRefinement& style = band.style();
  place_absolute(style);
  (at_top ? style.inset.top : style.inset.bottom) = Length::pixels(0);
  style.inset.left = style.inset.right = Length::pixels(0);
  style.size.height = Length::pixels(height);
  style.background = vertical_gradient(from, to);
  return band;
}

brix::Div picture(const CoverInputs& cover, const ThemeColors& colors, float zoom, brix::Window& window,
                  brix::App& app) {
  const uint32_t slot = cover_slot(cover.position, cover.count);
  // The designer's wallpapers are a stretch of `previews` that begins at `start`. With start 4,
  // count 3 and position 7 the slot is 7 % 3 = 1 and the index 5.
  const size_t index = size_t{cover.start} + slot;
  // Stays empty when the designer has no wallpapers, the index lies past the previews or the tile
  // names no image; the placeholder icon is then drawn.
  std::optional<brix::ImageSource> image;
  if (cover.count > 0 && index < cover.previews.size() && !cover.previews[index].image.empty())
    image = types::load_thumbnail(cover.previews[index].image.view(), kCoverPictureSize, window, app);
  if (image) {
    // Grows past the clipped edges while zoomed, so the zoom never shows the background.
    const float grow = -24 * std::max(zoom - 1, 0.0f);
    // At the full zoom of 1.04 the inset is -24 * 0.04 = -0.96, so the layer reaches about one
    // pixel past each edge. The lower bound of 0 matters when the spring swings below 1: the layer
    // would otherwise shrink and bare the background.
    brix::Div layer;
    place_absolute(layer.style());
    layer.style().inset = brix::Edges<std::optional<Length>>::all(Length::pixels(grow));
    brix::Img shown = brix::img(std::move(*image)).object_fit(brix::ObjectFit::Cover);
    fill(shown.style());
    return std::move(layer).child(brix::AnyElement(std::move(shown)));
  }
  // Fills the cover like a picture would, with an icon of 1.5 rem in the middle, so it scales with
  // the window's base font size.
  brix::Div placeholder = brix_kit::h_flex();
  fill(placeholder.style());
  placeholder.style().justify_content = brix::AlignContent::Center;
  return std::move(placeholder)
      .child(brix::AnyElement(brix_kit::Icon(brix::SharedString::from_static("icons/image.svg"))
                                  .color(colors.text_tertiary)
                                  .size(Pixels(1.5f * window.rem_size().value))
                                  .render(app)));
}

brix::Div caption_block(const CoverCaption& caption) {
  brix::Div block = brix_kit::v_flex();
  brix::StyleRefinement& style = block.style();
  place_absolute(style);
  style.inset.top = Length::pixels(14);
  style.inset.left = Length::pixels(18);
  // The top right stays free for the host's badge.
  style.inset.right = Length::pixels(120);
  brix_kit::set_gap(style, Pixels(1));
  brix::Div heading = components::text_box(caption.heading, 26, 33, brix_kit::white(), 700);
  components::keep_on_one_line(heading.style());
  block = std::move(block).child(brix::AnyElement(std::move(heading)));
  // Leaves before the second text is made, so that no empty line and gap follow the heading.
  if (caption.subheading.empty()) return block;
  brix::Div subheading = components::text_box(caption.subheading, 12, 16, brix_kit::white(0.8f));
  components::keep_on_one_line(subheading.style());
  return std::move(block).child(brix::AnyElement(std::move(subheading)));
}

brix::Div footer(const CoverInputs& cover, const app::PreviewTile& item, const ThemeColors& colors,
                 brix::Window& window, brix::Context<SettingsView>& cx) {
  brix::Div row = brix_kit::h_flex();
  brix_kit::set_gap(row.style(), Pixels(10));
  row = std::move(row).child(brix::AnyElement(
      components::text_box(brix::SharedString::from_static(i18n::tr(cover.language, "Latest wallpapers")), 12, 16,
                           colors.accent_bright, components::kSemibold)));
  // A single wallpaper gets no dots, as there is nothing to page to.
  if (cover.count >= 2) {
    brix::Div dots = brix_kit::h_flex();
    // The dots are capped at kMostCoverDots, while the slot is taken from the full count.
    for (brix::Div& dot : cover_dots(cover_slot(cover.position, cover.count), cover.id_prefix, cover.designer,
                                     std::min(cover.count, kMostCoverDots), window, cx))
      dots = std::move(dots).child(brix::AnyElement(std::move(dot)));
    row = std::move(row).child(brix::AnyElement(std::move(dots)));
  }

  brix::Div title = components::text_box(item.title, cover.title_size, cover_title_line_height(cover.title_size),
                                         brix_kit::white(), components::kSemibold);
  // A long title wraps once and is clamped after its second line; the hidden overflow clips the
  // rest.
  title.style().text.line_clamp = 2;
  title.style().overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};

  brix::Div block = brix_kit::v_flex();
  brix::StyleRefinement& style = block.style();
  place_absolute(style);
  style.inset.left = Length::pixels(16);
  // Keeps the text clear of what the caller reserves on the right: a reserve of 40 gives an inset
  // of 56.
  style.inset.right = Length::pixels(cover.right_reserve + 16);
  // The block hangs from the bottom edge with no height of its own, so a title of two lines pushes
  // the row of dots up and not the title out of the cover.
  style.inset.bottom = Length::pixels(12);
  brix_kit::set_gap(style, Pixels(4));
  return std::move(block).child(brix::AnyElement(std::move(row))).child(brix::AnyElement(std::move(title)));
}

// Shows the wallpaper at `position` on whichever host shows the designer. The click stops
// here: the tile under the cover would open the designer.
void move_cover(brix::App& app, const brix::WeakEntity<SettingsView>& view, const brix::SharedString& designer,
                auto position_after) {
  app.stop_propagation();
  (void)glue::update_weak(view, app, [&](SettingsView& v, brix::Context<SettingsView>& cx) {
    // A designer without an entry counts as being at 0. The position is read at the time of the
    // click, not at the build, so quick clicks on an arrow each move one step on.
    auto found = v.preview_index.find(designer);
    const uint32_t current = found == v.preview_index.end() ? 0 : found->second;
    v.preview_index[designer] = position_after(current);
    // Has the view built again; without it the stored position would not show until something else
    // caused a rebuild.
    cx.notify();
  });
}

}  // namespace

// Maps a position of any size into 0 to count - 1, so a stored position stays usable after the
// list has become shorter. With no wallpapers it returns 0 to avoid dividing by zero; that 0 is
// not a valid slot, so callers test the count themselves.
uint32_t cover_slot(uint64_t position, uint32_t count) {
  return count == 0 ? 0 : static_cast<uint32_t>(position % count);
}

// The count must not be 0, as it is the divisor; designer_cover builds arrows from two wallpapers
// up. Both directions wrap around: with 5 wallpapers, next from 4 gives 0. Going back adds the
// count before taking 1 off, so the unsigned value cannot drop below zero: from 0 it is (0 + 5 -
// 1) % 5 = 4.
uint32_t cover_step(uint64_t position, uint32_t count, bool previous) {
  const uint64_t current = position % count;
  return static_cast<uint32_t>(previous ? (current + count - 1) % count : (current + 1) % count);
}

// Rounded so that lines are whole pixels high: a size of 14 gives 18.9 and thus 19.
float cover_title_line_height(float title_size) { return std::round(title_size * 1.35f); }

// An overlay with a border and no fill. It is placed absolutely at all four edges, so its parent
// must be a positioned element, and its radius of 8 matches the cover's. designer_cover does not
// add it. The accent border is 2 pixels wide, the plain one 1 pixel in white at about 12 %.
brix::Div designer_ring(bool accent, const ThemeColors& colors) {
  brix::Div ring;
  brix::StyleRefinement& style = ring.style();
  place_absolute(style);
  style.inset = brix::Edges<std::optional<Length>>::all(Length::pixels(0));
  brix_kit::set_radius(style, Pixels(8));
  if (accent)
    brix_kit::set_border(style, Pixels(2), colors.accent);
  else
    brix_kit::set_border(style, Pixels(1), brix_kit::white(31 / 255.0f));
  return ring;
}

// Makes one click target per dot, with the visible pill inside it. The dot whose index equals
// `slot` is the wide, fully white one.
std::vector<brix::Div> cover_dots(uint32_t slot, const std::string& id_prefix, const brix::SharedString& designer,
                                  uint32_t dots, brix::Window& window, brix::Context<SettingsView>& cx) {
  std::vector<brix::Div> made;
  made.reserve(dots);
  for (uint32_t i = 0; i < dots; ++i) {
    const bool active = i == slot;
    const std::string number = std::to_string(i);
    brix::Div pill;
    brix::StyleRefinement& pill_style = pill.style();
    // Each pill has its own spring, keyed by its index. When the slot moves, the old pill narrows
    // from 18 to 6 pixels while the new one widens.
    pill_style.size.width = Length::pixels(
        brix_kit::spring(window, cx.app(), cover_id(id_prefix, "-pill-" + number), active ? 18 : 6, kPillSpring));
    pill_style.size.height = Length::pixels(6);
    brix_kit::set_radius(pill_style, Pixels(3));
    brix_kit::set_background(pill_style, brix_kit::white(active ? 1.0f : 112 / 255.0f));

    // The target is larger than the pill, which would be hard to hit: 16 pixels high against 6,
    // and with 3 pixels of padding on both sides 12 wide around a resting pill. The padding also
    // sets the dots apart.
    brix::Div hit = brix_kit::h_flex().id(cover_id(id_prefix, "-dot-hit-" + number));
    brix::StyleRefinement& style = hit.style();
    style.size.height = Length::pixels(16);
    style.padding.left = style.padding.right = brix::DefiniteLength::pixels(3);
    style.mouse_cursor = components::kPointingHand;
    made.push_back(std::move(hit)
                       .on_mouse<brix::MouseDownEvent>(widget::keep_left_press())
                       .on_click([view = cx.weak_entity(), designer, i](const brix::ClickEvent&, brix::ElementWindow&,
                                                                        brix::App& app) {
                         // A dot ignores the current position and stores its own index.
                         move_cover(app, view, designer, [i](uint32_t) { return i; });
                       })
                       .child(brix::AnyElement(std::move(pill))));
  }
  return made;
}

// Returns a strip that holds the round button. Its radius of 16 is half its side of 32, which
// makes the circle. The click handler keeps a weak handle to the view, so it does not keep the
// view alive.
brix::Div cover_arrow(const std::string& id_prefix, uint32_t count, bool previous, const brix::SharedString& designer,
                      brix::Context<SettingsView>& cx) {
  brix::Div button = brix_kit::h_flex().id(cover_id(id_prefix, previous ? "-prev" : "-next"));
  brix::StyleRefinement& style = button.style();
  brix_kit::set_size(style, Length::pixels(32), Length::pixels(32));
  brix_kit::set_radius(style, Pixels(16));
  brix_kit::set_border(style, Pixels(1), brix_kit::white(48 / 255.0f));
  brix_kit::set_background(style, brix_kit::black(0.4f));
  style.justify_content = brix::AlignContent::Center;
  style.mouse_cursor = components::kPointingHand;
  button = std::move(button)
               .hover(brix_kit::background_only(brix_kit::black(0.6f)))
               .active(brix_kit::background_only(brix_kit::black(186 / 255.0f)))
               .on_mouse<brix::MouseDownEvent>(widget::keep_left_press())
               .on_click([view = cx.weak_entity(), designer, count, previous](const brix::ClickEvent&,
                                                                              brix::ElementWindow&, brix::App& app) {
                 // The count is the one from the build; the position comes from the view when the
                 // click arrives.
                 move_cover(app, view, designer,
                            [count, previous](uint32_t current) { return cover_step(current, count, previous); });
               })
               .child(brix::AnyElement(
                   brix_kit::Icon(brix::SharedString::from_static(previous ? brix_kit::icons::kChevronLeft
                                                                           : brix_kit::icons::kChevronRight))
                       .color(brix_kit::white())
                       .small()
                       .render(cx.app())));

  // The strip, not the button, is placed absolutely. It spans the cover from top to bottom, so the
  // button is laid out within the full height, 12 pixels from its side.
  brix::Div strip = brix_kit::h_flex();
  brix::StyleRefinement& strip_style = strip.style();
  place_absolute(strip_style);
  strip_style.inset.top = strip_style.inset.bottom = Length::pixels(0);
  (previous ? strip_style.inset.left : strip_style.inset.right) = Length::pixels(12);
  return std::move(strip).child(brix::AnyElement(std::move(button)));
}

brix::Div designer_cover(const CoverInputs& cover, const ThemeColors& colors, brix::Window& window,
                         brix::Context<SettingsView>& cx) {
  brix::App& app = cx.app();
  // Asked for in each build, hovered or not, so that the picture also eases back to 1 when the
  // pointer leaves.
  const float zoom =
      brix_kit::spring(window, app, cover_id(cover.id_prefix, "-zoom"), cover.hovered ? 1.04f : 1.0f, kZoomSpring);

  brix::Div root;
  brix::StyleRefinement& style = root.style();
  fill(style);
  brix_kit::set_radius(style, Pixels(8));
  // Makes the cover the reference for the absolutely placed layers; without it they would line up
  // with some outer element.
  style.position = brix::Position::Relative;
  // Cuts off the part of the zoomed picture that reaches past the edges.
  style.overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
  brix_kit::set_background(style, colors.is_dark ? brix_kit::white(8 / 255.0f) : brix_kit::black(13 / 255.0f));

  // Later children lie above earlier ones, so the picture has to come first and the shading before
  // the texts it backs.
  root = std::move(root).child(brix::AnyElement(picture(cover, colors, zoom, window, app)));
  if (cover.caption)
    root = std::move(root).child(brix::AnyElement(shade(true, 124, brix_kit::black(0.6f), brix_kit::black(0))));
  // The bottom band backs the footer, and a cover with a caption gets it even when it has no
  // wallpapers.
  if (cover.caption || cover.count > 0)
    root =
        std::move(root).child(brix::AnyElement(shade(false, 136, brix_kit::black(0), brix_kit::black(189 / 255.0f))));
  if (cover.caption) root = std::move(root).child(brix::AnyElement(caption_block(*cover.caption)));
  // The same sum as in picture, so the title belongs to the wallpaper shown. The bounds test below
  // has to come before the tile is read. A tile without an image still gets its footer, over the
  // placeholder.
  const size_t index = size_t{cover.start} + cover_slot(cover.position, cover.count);
  if (cover.count > 0 && index < cover.previews.size())
    root = std::move(root).child(brix::AnyElement(footer(cover, cover.previews[index], colors, window, cx)));
  // The arrows come last, to lie above the other layers. Two wallpapers are the least that can be
  // paged, and this also keeps a count of 0 away from cover_step.
  if (cover.hovered && cover.count >= 2) {
    root = std::move(root)
               .child(brix::AnyElement(cover_arrow(cover.id_prefix, cover.count, true, cover.designer, cx)))
               .child(brix::AnyElement(cover_arrow(cover.id_prefix, cover.count, false, cover.designer, cx)));
  }
  return root;
}

}  // namespace kivora::ui::settings

/*
 * Builds the widget's drawn pieces as brix elements: text with a soft shadow, a frosted panel, a
 * timeline dot and an opaque ground. Each piece is a stack of boxes in which later children paint
 * over earlier ones, so the order of the child calls is the look. The panel and the ground share
 * one helper for the blurred wallpaper. The functions keep no state here; the dot's animated size
 * is held by the spring under an element id, and its hover goes to the store.
 */
#include "src/ui/widget/widget_builders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "framework/app/app.h"
#include "framework/elements/img/img.h"
#include "framework/window/window.h"
#include "kit/motion/spring.h"
#include "src/ui/components/command_clicks.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/widget/box_style.h"
#include "src/ui/widget/style_ops.h"

namespace kivora::ui::widget {
namespace {

// One offset copy of the text. Offsets are in screen pixels, divided by the scale factor when
// placed; the strong alpha goes with bold text.
struct ShadowLayer {
  float dx;
  float dy;
  float strong_alpha;
  float normal_alpha;
};

// Light from above: most of the ink falls just below the glyphs, a little spreads sideways,
// and a faint rim sits above them.
constexpr std::array<ShadowLayer, 8> kTextShadow{{
    {0, 1, 0.42f, 0.38f},
    {0, 2, 0.30f, 0.26f},
    {-1, 1.5f, 0.16f, 0.14f},
    {1, 1.5f, 0.16f, 0.14f},
    {0, 3.2f, 0.16f, 0.13f},
    {-1.6f, 2.4f, 0.08f, 0.07f},
    {1.6f, 2.4f, 0.08f, 0.07f},
    {0, -0.6f, 0.10f, 0.12f},
}};

// Limited to 0..1 before scaling, so the cast can't overflow: 0.42 × 255 = 107.1 gives 107.
uint8_t alpha_byte(float alpha) { return static_cast<uint8_t>(std::round(std::clamp(alpha, 0.0f, 1.0f) * 255)); }

// Shadows and face are all made here, with the same width and look, so their lines break and cut
// at the same places and the shadows stay under their glyphs.
brix::Div text_copy(const brix::SharedString& text, const WidgetText& look, brix::Hsla color) {
  brix::Div copy = brix::div();
  set_full_width(copy.style());
  return widget_text_style(std::move(copy), look, color).child(text);
}

brix::BoxShadow drop_shadow(brix::Hsla color, float dy, float blur) {
  return brix::BoxShadow{color, {brix::Pixels(0), brix::Pixels(dy)}, brix::Pixels(blur), brix::Pixels(0), false};
}

// The colours of a panel from the tint over the picture up to the border; the ring is empty when
// the mode draws none.
struct PanelColors {
  brix::Hsla tint;
  brix::Hsla sheen_top;
  brix::Hsla sheen_bottom;
  brix::Hsla shadow;
  float shadow_blur;
  std::optional<brix::Hsla> ring;
  brix::Hsla border;
};

// With an image the tint is thinner, so that the picture shows through: alpha 179 instead of 245
// in dark mode, 199 instead of 248 in light mode. The ring exists in light mode only.
PanelColors panel_colors(bool dark, bool with_image) {
  if (dark) {
    return {with_image ? rgb_hex(0x14161F, 179) : rgb_hex(0x181A24, 245),
            rgb_hex(0xFFFFFF, 22),
            rgb_hex(0x000000, 20),
            brix::Hsla{0, 0, 0, 0.28f},
            11,
            std::nullopt,
            rgb_hex(0xFFFFFF, 42)};
  }
  return {with_image ? rgb_hex(0xF7F9FC, 199) : rgb_hex(0xF8FAFC, 248),
          rgb_hex(0xFFFFFF, 94),
          rgb_hex(0xE2E8F0, 36),
          rgb_hex(0x0F172A, 30),
          10,
          rgb_hex(0xFFFFFF, 184),
          rgb_hex(0x0F172A, 28)};
}

// An empty box shaped by one of the style functions; the inset is the distance handed to it, such
// as 1 for the ring inside the border.
brix::Div layer(void (*shape)(brix::StyleRefinement&, float), float inset) {
  brix::Div box = brix::div();
  shape(box.style(), inset);
  return box;
}

// The blurred wallpaper where it lies under `box`, when there is one.
brix::Div with_backdrop_picture(brix::Div box, const FrostedBackdrop& backdrop, float scale_factor) {
  if (!backdrop.image || !backdrop.geometry.present) return box;
  // Scale factors below 1 count as 1, which also keeps a zero from dividing the sizes.
  const float s = std::max(scale_factor, 1.0f);
  brix::Img picture = brix::img(brix::ImageSource(backdrop.image)).object_fit(brix::ObjectFit::Fill);
  place_at(picture.style(), backdrop.left, backdrop.top);
  // One unit of the geometry covers four screen pixels, turned here into logical ones: a width of
  // 110 at scale 2 is drawn 220 wide. Fill stretches the image to just this box.
  picture.style().size.width = brix::Length::pixels(backdrop.geometry.width * 4.0f / s);
  picture.style().size.height = brix::Length::pixels(backdrop.geometry.height * 4.0f / s);
  return std::move(box).child(brix::AnyElement(std::move(picture)));
}

}  // namespace

// Eight shadow copies go in first and the face last, on top of them. The face is positioned
// relative, so it stays in the layout and gives the line its height. `strong` chooses both the
// bold weight and the stronger shadow alphas.
brix::Div widget_shadowed_text(brix::SharedString text, float size, bool strong, bool semibold, brix::Hsla color,
                               uint32_t lines, float scale_factor) {
  const float s = std::max(scale_factor, 1.0f);
  const WidgetText look{.size = size, .bold = strong, .semibold = semibold, .lines = lines};
  brix::Div line = brix::div();
  line.style().position = brix::Position::Relative;
  set_full_width(line.style());
  for (const ShadowLayer& shadow : kTextShadow) {
    brix::Div copy =
        text_copy(text, look, rgba255(9, 13, 22, alpha_byte(strong ? shadow.strong_alpha : shadow.normal_alpha)));
    // At scale 2 an offset of 1.6 becomes 0.8 logical pixels, so the shadow reaches equally far on
    // the screen at each scale from 1 up.
    place_at(copy.style(), shadow.dx / s, shadow.dy / s);
    line = std::move(line).child(brix::AnyElement(std::move(copy)));
  }
  brix::Div face = text_copy(text, look, color);
  face.style().position = brix::Position::Relative;
  return std::move(line).child(brix::AnyElement(std::move(face)));
}

// From the bottom up: shadow, then picture, tint and sheen inside the clipping box, then the light
// mode's ring, then the border. The shadow belongs to the outer box, which doesn't hide its
// overflow; ring and border are siblings of the clipping box, so they lie over its contents.
brix::Div widget_frosted_panel(bool dark, float radius, const FrostedBackdrop& backdrop, float scale_factor) {
  const PanelColors colors = panel_colors(dark, backdrop.image != nullptr);

  brix::Div clip = layer(fill_parent, 0);
  set_radius(clip.style(), radius);
  hide_overflow(clip.style());
  clip = with_backdrop_picture(std::move(clip), backdrop, scale_factor);
  brix::Div tint = layer(fill_parent, 0);
  set_fill(tint.style(), colors.tint);
  brix::Div sheen = layer(fill_parent, 0);
  brix::Background gradient;
  gradient.tag = brix::BackgroundTag::LinearGradient;
  // At 180 degrees the gradient runs downwards, from the top colour at 0 to the bottom colour at
  // 1.
  gradient.gradient_angle_or_pattern_height = 180;
  gradient.colors[0] = {colors.sheen_top, 0};
  gradient.colors[1] = {colors.sheen_bottom, 1};
  sheen.style().background = gradient;
  clip = std::move(clip).child(brix::AnyElement(std::move(tint))).child(brix::AnyElement(std::move(sheen)));

  brix::Div panel = layer(fill_parent, 0);
  set_radius(panel.style(), radius);
  set_box_shadows(panel.style(), {drop_shadow(colors.shadow, 3, colors.shadow_blur)});
  panel = std::move(panel).child(brix::AnyElement(std::move(clip)));
  if (colors.ring) {
    brix::Div ring = layer(fill_parent, 1);
    // One pixel further in, the radius is one smaller, so the ring's corners run parallel to the
    // border's; a radius below 1 gives 0, not a negative one.
    set_radius(ring.style(), std::max(radius - 1, 0.0f));
    set_border(ring.style(), 1, *colors.ring);
    panel = std::move(panel).child(brix::AnyElement(std::move(ring)));
  }
  brix::Div border = layer(fill_parent, 0);
  set_radius(border.style(), radius);
  set_border(border.style(), 1, colors.border);
  return std::move(panel).child(brix::AnyElement(std::move(border)));
}

// A small dot centred in a larger slot. The slot takes the pointer and the click, the dot inside
// only draws, so the target stays the same size while the diameter moves.
brix::Div widget_dot(const DotItem& item, std::optional<size_t> current, std::shared_ptr<app::AppShared> shared,
                     brix::Window& window, brix::App& app) {
  // An empty `current` equals no index, so no dot is then drawn as the current one.
  const bool is_current = current == item.index;
  const float target = is_current ? 10.0f : item.emphasised ? 8.0f : 6.0f;
  // The spring is identified by the index, not by the item's id: when another item takes over an
  // index, the diameter moves on from where it was.
  const float diameter = brix_kit::spring(
      window, app, brix::ElementId::named_integer(brix::SharedString::from_static("widget-dot"), item.index), target,
      brix_kit::SpringSettings{0.15f, 0.82f, 0.003f, true});

  brix::Div slot =
      brix::div().id(brix::ElementId::named_integer(brix::SharedString::from_static("timeline-dot"), item.index));
  brix::StyleRefinement& style = slot.style();
  // Fixed at 16 × 22 and not shrinking, so a dot growing from 6 to 10 doesn't push its neighbours
  // along the row.
  style.size.width = brix::Length::pixels(16);
  style.size.height = brix::Length::pixels(22);
  style.flex_shrink = 0;
  style.display = brix::Display::Flex;
  style.align_items = brix::AlignItems::Center;
  style.justify_content = brix::AlignContent::Center;
  style.mouse_cursor = kPointingHand;

  brix::Div dot = brix::div();
  dot.style().size.width = dot.style().size.height = brix::Length::pixels(diameter);
  // Far more than half of the largest diameter, so the dot stays round at each step of the spring.
  set_radius(dot.style(), 99);
  set_fill(dot.style(), rgba255(255, 255, 255, is_current || item.emphasised ? 255 : 166));
  set_box_shadows(
      dot.style(),
      {brix::BoxShadow{
          rgb_hex(0x090D16, 107), {brix::Pixels(0), brix::Pixels(1.2f)}, brix::Pixels(2.6f), brix::Pixels(0), false}});

  // The listener outlives this call, so it captures a copy of the index and not the reference to
  // the item.
  const size_t index = item.index;
  return std::move(slot)
      .on_mouse<brix::MouseDownEvent>(keep_left_press())
      .on_hover(
          [index](bool hovered, brix::ElementWindow&, brix::App& app) { state::set_dot_hovered(app, index, hovered); })
      .on_click(components::show_wallpaper_click(std::move(shared), item.id))
      .child(brix::AnyElement(std::move(dot)));
}

// Stops the bubbling of a left press only when the element's own hitbox is hovered; other buttons,
// and presses elsewhere, go on to the elements below.
brix::PointerListener<brix::MouseDownEvent> keep_left_press() {
  return [](const brix::MouseDownEvent& event, brix::DispatchPhase phase, const brix::Hitbox& hitbox,
            brix::ElementWindow& window, brix::App& app) {
    // A press on the element is the element's: the bar under it would take it for its own.
    if (phase == brix::DispatchPhase::Bubble && event.button == brix::MouseButton::Left &&
        window.is_hitbox_hovered(hitbox.id.value))
      app.stop_propagation();
  };
}

// Takes the element by value and hands it back, so the caller must go on with the returned one.
brix::Div attach_measure_callback(brix::Div element, brix::ChildrenPrepaintedListener measure) {
  return std::move(element).on_children_prepainted(std::move(measure));
}

// Unlike the frosted panel it has no tint over the picture, no rounding and no border: the
// picture, when there is one, covers the plain ground.
brix::Div widget_opaque_backdrop(const FrostedBackdrop& backdrop, float scale_factor) {
  brix::Div ground = layer(fill_parent, 0);
  hide_overflow(ground.style());
  // The bar's light text is made to stand on the wallpaper: a dark ground keeps it readable in
  // either mode until the picture comes.
  brix::Hsla colour = panel_colors(true, false).tint;
  // The dark tint has an alpha of 245 out of 255 and would let a little of the desktop through.
  colour.a = 1;
  set_fill(ground.style(), colour);
  return with_backdrop_picture(std::move(ground), backdrop, scale_factor);
}

}  // namespace kivora::ui::widget

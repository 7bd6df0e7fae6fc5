/*
 * Turns the values gathered by the SettingsCard setters into one row of elements. The row's
 * children come in a fixed order: the left group with the optional leading slot and the text
 * column, then the controls if there are some, then the trailing icon if there is a click handler.
 * The left group takes the width the other two leave. The enabled flag picks the colours and
 * decides whether the handler is attached at all.
 */
#include "src/ui/components/settings_card.h"

#include "framework/app/app.h"
#include "framework/elements/img/img.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "src/ui/components/component_style.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::components {

namespace {

using brix::Length;
using brix::Pixels;

constexpr float kLeadingSize = 20;

// Grows and shrinks from nothing, down to no width at all, so that the title and description
// take what the controls and the chevron leave.
void share_the_width(brix::StyleRefinement& style) {
  style.flex_grow = 1;
  style.flex_shrink = 1;
  style.flex_basis = Length::fraction(0);
  style.min_size.width = Length::pixels(0);
}

brix::Div centred_box() {
  brix::Div box;
  box.style().display = brix::Display::Flex;
  box.style().flex_shrink = 0;
  box.style().align_items = brix::AlignItems::Center;
  box.style().justify_content = brix::AlignContent::Center;
  return box;
}

// Expects an icon or an image: std::get throws on the empty alternative, so render rules out
// std::monostate before calling this.
brix::Div leading_slot(const CardLeading& leading, bool enabled, brix::Hsla primary, brix::App& app) {
  brix::Div slot = centred_box();
  slot.style().size.width = Length::pixels(kLeadingSize);
  if (const CardIcon* icon = std::get_if<CardIcon>(&leading)) {
    return std::move(slot).child(
        brix::AnyElement(brix_kit::Icon(icon->path).size(Pixels(kLeadingSize)).color(primary).render(app)));
  }
  brix::Img image(std::get<brix::ImageSource>(leading));
  brix_kit::set_size(image.style(), Length::pixels(kLeadingSize), Length::pixels(kLeadingSize));
  // An image is not tinted with a colour, so it is faded instead; an icon already shows the
  // disabled state through `primary`.
  if (!enabled) slot.style().opacity = 0.5f;
  return std::move(slot).child(brix::AnyElement(std::move(image)));
}

}  // namespace

SettingsCard::SettingsCard(brix::SharedString id, brix::SharedString title)
    : id_(std::move(id)),
      title_(std::move(title)),
      trailing_icon_(brix::SharedString::from_static(brix_kit::icons::kChevronRight)) {}

// Consumes the card: the title, description, controls and trailing icon are moved into the tree,
// so one card value is good for one render.
brix::AnyElement SettingsCard::render(brix::Window& window, brix::App& app) && {
  const ThemeColors colors = system_theme_colors(app);
  const brix::Hsla primary = enabled_ ? colors.text : colors.text_tertiary;
  const brix::Hsla secondary = enabled_ ? colors.text_secondary : colors.text_tertiary;

  brix::Div root = brix_kit::h_flex().id(id_);
  brix::StyleRefinement& style = root.style();
  style.size.width = Length::fraction(1);
  style.min_size.height = Length::pixels(68);
  brix_kit::set_padding(style, Pixels(16), Pixels(12));
  brix_kit::set_gap(style, Pixels(16));
  style.justify_content = brix::AlignContent::SpaceBetween;
  brix_kit::set_radius(style, Pixels(6));
  brix_kit::set_background(style, colors.card_background);
  brix_kit::set_border(style, Pixels(1), colors.border);
  const bool clickable = on_click_ != nullptr;
  // A disabled card with a handler gets no cursor, hover, pressed or click reaction, yet still
  // receives its trailing icon further down.
  if (clickable && enabled_) {
    // This is the last use of `style`, which refers into root, before root is moved through the
    // chained calls and assigned back.
    style.mouse_cursor = kPointingHand;
    // The listener holds its own copy of the shared pointer, which keeps the handler alive after
    // the card value is gone.
    root = std::move(root)
               .hover(brix_kit::background_only(colors.card_hover))
               .active(brix_kit::background_only(colors.card_pressed))
               .on_click([handler = on_click_](const brix::ClickEvent& event, brix::ElementWindow& window,
                                               brix::App& app) { (*handler)(event, window, app); });
  }

  brix::Div left = brix_kit::h_flex();
  share_the_width(left.style());
  brix_kit::set_gap(left.style(), Pixels(16));
  if (!std::holds_alternative<std::monostate>(leading_)) {
    left = std::move(left).child(brix::AnyElement(leading_slot(leading_, enabled_, primary, app)));
  }
  brix::Div text = brix_kit::v_flex();
  // The text column needs this as well as the left group around it: each is a flex item of its
  // own, and a long title could not narrow if either kept its content's width.
  share_the_width(text.style());
  brix_kit::set_gap(text.style(), Pixels(2));
  // With a description, and both texts on one line, the column is 20 + 2 + 17 = 39 pixels high.
  text = std::move(text).child(brix::AnyElement(text_box(std::move(title_), 14, 20, primary)));
  if (description_)
    text = std::move(text).child(brix::AnyElement(text_box(std::move(*description_), 12, 17, secondary)));
  root = std::move(root).child(brix::AnyElement(std::move(left).child(brix::AnyElement(std::move(text)))));

  if (!controls_.empty()) {
    brix::Div controls = brix_kit::h_flex();
    controls.style().flex_shrink = 0;
    brix_kit::set_gap(controls.style(), Pixels(8));
    // The card's enabled flag is not passed on, so a control's own disabled state has to be set
    // before it is added.
    for (CardControl& control : controls_) controls = std::move(controls).child(std::move(control).render(window, app));
    root = std::move(root).child(brix::AnyElement(std::move(controls)));
  }
  if (clickable) {
    brix::Div trailing = centred_box().child(
        brix::AnyElement(brix_kit::Icon(std::move(trailing_icon_)).small().color(primary).render(app)));
    root = std::move(root).child(brix::AnyElement(std::move(trailing)));
  }
  return brix::AnyElement(std::move(root));
}

}  // namespace kivora::ui::components

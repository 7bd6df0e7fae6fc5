/*
 * Builds a card whose header opens and closes a drawer. Rendering first reads the chevron's spring
 * under the card's id, then assembles the header from a left column of texts and a right column of
 * control and chevron, and finally passes header and body to the collapsible drawer inside a
 * bordered root. The card never changes whether it is open: a click only calls the owner's
 * handler, and the owner builds the next card with the new value.
 */
#include "src/ui/components/collapsible_group_card.h"

#include <numbers>

#include "framework/app/app.h"
#include "framework/elements/div/div.h"
#include "framework/window/window.h"
#include "kit/collapsible/collapsible.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/motion/spring.h"
#include "kit/theme/rgb.h"
#include "src/ui/components/component_style.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::components {

namespace {

using brix::Length;
using brix::Pixels;

constexpr brix_kit::SpringSettings kChevronTurn{0.18f, 0.88f, 0.001f, true};

brix::Div badge_pill(brix::SharedString badge, const ThemeColors& colors) {
  brix::Div pill = brix_kit::h_flex();
  brix::StyleRefinement& style = pill.style();
  style.size.height = Length::pixels(20);
  brix_kit::set_padding(style, Pixels(8), Pixels(0));
  brix_kit::set_radius(style, Pixels(10));
  style.justify_content = brix::AlignContent::Center;
  // A faint tint that lightens a dark card and darkens a light one, so the pill stands out in both
  // themes.
  brix_kit::set_background(style, colors.is_dark ? brix_kit::white(20 / 255.0f) : brix_kit::black(12 / 255.0f));
  set_text_size(style, 11, 12, colors.text_secondary);
  return std::move(pill).child(std::move(badge));
}

// Swallows the presses and clicks of the control inside, so that they never reach the
// header around it.
brix::Div propagation_stop(const brix::ElementId& card, brix::AnyElement control) {
  // Named under the card's id, which keeps the stops of two cards apart.
  return brix::div()
      .id(brix::ElementId::named_child(card, "ctrl-stop"))
      .on_mouse<brix::MouseDownEvent>([](const brix::MouseDownEvent& down, brix::DispatchPhase phase,
                                         const brix::Hitbox& hitbox, brix::ElementWindow& window, brix::App& app) {
        // Waits for the bubble phase, since stopping the press during capture could keep it from
        // the control itself. Presses of other buttons are let through.
        if (phase != brix::DispatchPhase::Bubble || down.button != brix::MouseButton::Left) return;
        // The hover check limits this to presses over the control, so that a press elsewhere is
        // not swallowed.
        if (window.is_hitbox_hovered(hitbox.id.value)) app.stop_propagation();
      })
      .on_click([](const brix::ClickEvent&, brix::ElementWindow&, brix::App& app) { app.stop_propagation(); })
      .child(std::move(control));
}

}  // namespace

CollapsibleGroupCard::CollapsibleGroupCard(brix::SharedString id_name, uint64_t id_number, brix::SharedString title,
                                           brix::SharedString badge, brix::SharedString description, bool expanded)
    : id_(brix::ElementId::named_integer(std::move(id_name), id_number)),
      title_(std::move(title)),
      badge_(std::move(badge)),
      description_(std::move(description)),
      expanded_(expanded) {}

// Calling this again replaces the earlier body.
CollapsibleGroupCard CollapsibleGroupCard::body(brix::Div body) && {
  body_.emplace(std::move(body));
  return std::move(*this);
}

// Uses the card up: the texts, the control and the body are moved into the elements, so a card can
// be rendered once. Each test for an empty text must therefore come before the move of that text.
brix::AnyElement CollapsibleGroupCard::render(brix::Window& window, brix::App& app) && {
  const ThemeColors colors = system_theme_colors(app);
  // A full turn is 1: down when open, up when closed.
  window.push_element_id(id_);
  // The pushed id keys "chevron" to this card, so that two cards do not share one turn.
  const float turn = brix_kit::spring(window, app, "chevron", expanded_ ? 0.0f : 0.5f, kChevronTurn);
  // Must match the push above, or whatever is rendered later would be keyed under this card too.
  window.pop_element_id();

  brix::Div header = brix_kit::h_flex().id(brix::ElementId::named_child(id_, "header"));
  brix::StyleRefinement& style = header.style();
  style.size.width = Length::fraction(1);
  style.min_size.height = Length::pixels(description_.empty() ? 48 : 60);
  brix_kit::set_padding(style, Pixels(16), Pixels(8));
  brix_kit::set_gap(style, Pixels(12));
  style.justify_content = brix::AlignContent::SpaceBetween;
  brix_kit::set_background(style, colors.card_background);
  style.mouse_cursor = kPointingHand;
  header = std::move(header)
               .hover(brix_kit::background_only(colors.card_hover))
               .active(brix_kit::background_only(colors.card_pressed));
  // Without a handler the header gets no click listener at all. With one, the listener holds its
  // own share of the handler, because clicks arrive after the card itself has been used up.
  if (on_toggle_) {
    header =
        std::move(header).on_click([handler = on_toggle_](const brix::ClickEvent& event, brix::ElementWindow& window,
                                                          brix::App& app) { (*handler)(event, window, app); });
  }

  brix::Div title = text_box(std::move(title_), 14, 20, colors.text, kSemibold);
  keep_on_one_line(title.style());
  brix::Div title_line = brix_kit::h_flex().child(brix::AnyElement(std::move(title)));
  brix_kit::set_gap(title_line.style(), Pixels(8));
  if (!badge_.empty())
    title_line = std::move(title_line).child(brix::AnyElement(badge_pill(std::move(badge_), colors)));
  brix::Div left = brix_kit::v_flex().child(brix::AnyElement(std::move(title_line)));
  // Growing and shrinking from a zero basis, with a minimum width of zero, gives this column
  // exactly the width the right one leaves. A long title then gives way instead of pushing the
  // control and chevron out of the header.
  left.style().flex_grow = 1;
  left.style().flex_shrink = 1;
  left.style().flex_basis = Length::fraction(0);
  left.style().min_size.width = Length::pixels(0);
  brix_kit::set_gap(left.style(), Pixels(2));
  if (!description_.empty()) {
    left = std::move(left).child(brix::AnyElement(text_box(std::move(description_), 12, 17, colors.text_secondary)));
  }

  brix::Div right = brix_kit::h_flex();
  // Never shrinks, so the control and the chevron keep their full size beside a long title.
  right.style().flex_shrink = 0;
  brix_kit::set_gap(right.style(), Pixels(12));
  // Rendered after the card's id was popped, so state the control keeps is keyed by the path
  // around the card and not by the card's id.
  if (header_control_) {
    right = std::move(right).child(
        brix::AnyElement(propagation_stop(id_, std::move(*header_control_).render(window, app))));
  }
  brix::Div chevron = brix_kit::h_flex();
  brix_kit::set_size(chevron.style(), Length::pixels(20), Length::pixels(20));
  chevron.style().justify_content = brix::AlignContent::Center;
  // The spring counts in full turns and the icon takes radians: closed, 0.5 * 2 * pi is pi, which
  // turns the downward chevron to point up; open, 0 leaves it as drawn.
  chevron = std::move(chevron).child(
      brix::AnyElement(brix_kit::Icon(brix::SharedString::from_static(brix_kit::icons::kChevronDown))
                           .small()
                           .color(colors.text_secondary)
                           .rotate(turn * 2 * std::numbers::pi_v<float>)
                           .render(app)));
  right = std::move(right).child(brix::AnyElement(std::move(chevron)));
  header = std::move(header).child(brix::AnyElement(std::move(left))).child(brix::AnyElement(std::move(right)));

  brix_kit::Collapsible drawer = brix_kit::Collapsible(brix::ElementId::named_child(id_, "drawer"))
                                     .collapsed(!expanded_)
                                     .header(brix::AnyElement(std::move(header)));
  // The body is handed over even when the card is closed; the drawer decides whether it shows.
  // Without a body the drawer has a header alone.
  if (body_) {
    brix::Div content = brix_kit::v_flex().child(std::move(*body_));
    brix::StyleRefinement& content_style = content.style();
    content_style.size.width = Length::fraction(1);
    // The line between header and body belongs to the body, so it appears and goes with it.
    content_style.border_widths.top = brix::AbsoluteLength::pixels(1);
    content_style.border_color = colors.border;
    brix_kit::set_background(content_style, colors.inset_background);
    brix_kit::set_padding(content_style, Pixels(12), Pixels(12));
    drawer = std::move(drawer).content(brix::AnyElement(std::move(content)));
  }

  brix::Div root = brix_kit::v_flex();
  brix::StyleRefinement& root_style = root.style();
  root_style.size.width = Length::fraction(1);
  brix_kit::set_radius(root_style, Pixels(6));
  brix_kit::set_border(root_style, Pixels(1), colors.border);
  // Clips the header's and the body's backgrounds, which set no radius of their own, at the card's
  // edge.
  root_style.overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
  return brix::AnyElement(std::move(root).child(brix::AnyElement(std::move(drawer).render(window, app))));
}

}  // namespace kivora::ui::components

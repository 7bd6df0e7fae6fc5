/*
 * Turns the settings gathered by a Button into a styled Div. The variant picks a set of colours,
 * which the disabled look replaces as a whole; then come the box, the icon and the label. Focus,
 * hover and click are attached last, after a disabled button has already been returned.
 */
#include "kit/button/button.h"

#include "framework/app/app.h"
#include "kit/icon/icon.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/rgb.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

// The three fills are complete backgrounds for their states, not tints laid over one another.
struct ButtonColors {
  brix::Hsla background;
  brix::Hsla hover;
  brix::Hsla active;
  brix::Hsla foreground;
  brix::Hsla border;
};

ButtonColors colors_for(ButtonVariant variant, const Theme& theme) {
  const ThemeColor& c = theme.colors;
  switch (variant) {
    case ButtonVariant::Primary:
      return {theme.solid(c.primary), theme.solid(c.primary_hover), theme.solid(c.primary_active), c.primary_foreground,
              transparent()};
    case ButtonVariant::Danger:
      return {theme.solid(c.danger), theme.solid(c.danger_hover), theme.solid(c.danger_active), c.danger_foreground,
              transparent()};
    case ButtonVariant::Secondary:
      // Secondary shares the final return with any value outside the enum. It is the one variant
      // with a visible border.
      break;
  }
  return {theme.solid(c.secondary), theme.solid(c.secondary_hover), theme.solid(c.secondary_active),
          c.secondary_foreground, c.border};
}

constexpr brix::Pixels kButtonHeight{32};
constexpr brix::Pixels kIconGap{6};

}  // namespace

brix::Div Button::render(brix::App& app) && {
  const Theme& theme = Theme::global(app);
  ButtonColors colors = colors_for(variant_, theme);
  if (disabled_) {
    brix::Hsla fill = theme.solid(theme.derived.disabled);
    // One fill for all three states, so nothing seems to react.
    colors = {fill, fill, fill, theme.derived.disabled_foreground, transparent()};
  }

  brix::Div button = h_flex().id(id_).role(host::a11y::Role::button).a11y_label(label_);
  brix::StyleRefinement& style = button.style();
  style.justify_content = brix::AlignContent::Center;
  style.size.height = brix::Length(kButtonHeight);
  // Keeps a crowded row from squeezing the button below its content.
  style.flex_shrink = 0;
  set_gap(style, kIconGap);
  set_padding(style, brix::Pixels(12), brix::Pixels(0));
  set_radius(style, theme.radius);
  // Drawn for every variant, if only transparently, so that all have the same size.
  set_border(style, brix::Pixels(1), colors.border);
  set_background(style, colors.background);
  set_text(style, colors.foreground, theme.font_size);
  style.text.white_space = brix::WhiteSpace::Nowrap;

  if (icon_) {
    button = std::move(button).child(
        brix::AnyElement(Icon(*icon_).color(colors.foreground).size(brix::Pixels(16)).render(app)));
  }
  if (!label_.empty()) button = std::move(button).child(label_);
  // Leaves before focus and click are attached, so a handler that was set is never connected.
  if (disabled_) return button;

  button = std::move(button)
               .focusable()
               .tab_stop(true)
               .hover(background_only(colors.hover))
               .active(background_only(colors.active));
  show_focus_ring(button, theme.colors.ring, theme.colors.background);
  if (on_click_) {
    // The listener takes its own share of the handler, which thus outlives the Button that
    // render() uses up.
    button = std::move(button).on_click(
        [handler = on_click_](const brix::ClickEvent& event, brix::ElementWindow& window, brix::App& app) {
          // The button is the click's target: the cards it sits in hear nothing of it.
          app.stop_propagation();
          (*handler)(event, window, app);
        });
  }
  return button;
}

}  // namespace brix_kit

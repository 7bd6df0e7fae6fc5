#include "kit/select/select_view.h"

#include <utility>

#include "framework/app/app.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

constexpr float kSelectHeight = 32;

brix::Div closed_select(const SelectFrame& frame, const Theme& theme, brix::App& app) {
  brix::Div box = h_flex().id(frame.id).role(host::a11y::Role::group).a11y_label(frame.text);
  brix::StyleRefinement& style = box.style();
  style.size.height = brix::Length::pixels(kSelectHeight);
  style.size.width = frame.width ? brix::Length(*frame.width) : brix::Length::fraction(1);
  style.justify_content = brix::AlignContent::SpaceBetween;
  set_padding(style, brix::Pixels(10), brix::Pixels(0));
  set_radius(style, theme.radius);
  set_border(style, brix::Pixels(1), theme.colors.input);
  set_background(style, frame.disabled ? theme.solid(theme.derived.disabled) : theme.colors.background);
  brix::Hsla text_color = frame.disabled      ? theme.derived.disabled_foreground
                          : frame.placeholder ? theme.colors.muted_foreground
                                              : theme.colors.foreground;
  set_text(style, text_color, theme.font_size);
  style.text.white_space = brix::WhiteSpace::Nowrap;
  box = std::move(box)
            .child(frame.text)
            .child(brix::AnyElement(
                Icon(brix::SharedString::from_static(icons::kChevronDown)).color(text_color).small().render(app)));
  if (frame.disabled) return box;
  box = std::move(box)
            .track_focus(frame.focus)
            .on_click([actions = frame.actions](const brix::ClickEvent&, brix::ElementWindow& element_window,
                                                brix::App& app) {
              app.stop_propagation();
              actions->toggle(brix::drawing_window(element_window, "a select"), app);
            });
  show_focus_ring(box, theme.colors.ring, theme.colors.background);
  return box;
}

}  // namespace

brix::AnyElement render_select(SelectFrame frame, brix::Window&, brix::App& app) {
  const Theme& theme = Theme::global(app);
  return brix::AnyElement(closed_select(frame, theme, app));
}

}  // namespace brix_kit

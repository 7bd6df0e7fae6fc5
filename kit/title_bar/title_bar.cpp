/*
 * Builds the title bar as a row: a drag area that takes the caller's children and the spare width,
 * then three buttons of fixed width. No click handlers are attached; each part is marked with a
 * WindowControlArea, from which the platform learns what a point on the bar does. Theme colours
 * and the maximised state are read during render, so a change in either shows only once the bar is
 * rendered again.
 */
#include "kit/title_bar/title_bar.h"

#include "framework/app/app.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/locale/locale.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

struct WindowButton {
  const char* id;
  std::string_view icon;
  std::string_view name_key;
  brix::WindowControlArea area;
};

// The area also picks the look: Close fills with the danger colour under the pointer and recolours
// its glyph, the others share one neutral hover fill. The label is translated at each render.
brix::Div window_button(const WindowButton& button, const Theme& theme, brix::App& app) {
  bool close = button.area == brix::WindowControlArea::Close;
  brix::Div cell = h_flex().id(button.id).role(host::a11y::Role::button).a11y_label(translate(app, button.name_key));
  brix::StyleRefinement& style = cell.style();
  set_size(style, brix::Length(TitleBar::kButtonWidth), brix::Length::fraction(1));
  style.justify_content = brix::AlignContent::Center;
  // Keeps the button at its 46 px in a narrow window; the drag area gives way instead.
  style.flex_shrink = 0;
  cell.interactivity().window_control = static_cast<uint8_t>(button.area);
  cell = std::move(cell).hover(background_only(close ? theme.colors.danger : theme.colors.title_bar_button_hover));
  brix::Svg glyph = Icon(brix::SharedString::from_static(button.icon)).size(brix::Pixels(16)).render(app);
  if (close) {
    // The close glyph whitens over the red its button turns under the pointer.
    brix::SharedString group("kit-title-bar-close");
    // The cell names the group and the glyph follows it, so the glyph changes colour with the
    // pointer anywhere on the button, not just over its own 16 px.
    cell.interactivity().group = group;
    auto white = std::make_unique<brix::StyleRefinement>();
    white->text.color = theme.colors.danger_foreground;
    glyph.interactivity().group_hover_style =
        std::make_unique<brix::GroupStyle>(brix::GroupStyle{group, std::move(white)});
  }
  return std::move(cell).child(brix::AnyElement(std::move(glyph)));
}

}  // namespace

// Callable on an rvalue only, because the children are moved out into the element: a TitleBar
// renders once.
brix::Div TitleBar::render(brix::Window& window, brix::App& app) && {
  const Theme& theme = Theme::global(app);
  brix::Div bar = h_flex().id("kit-title-bar").role(host::a11y::Role::group);
  brix::StyleRefinement& style = bar.style();
  set_size(style, brix::Length::fraction(1), brix::Length(kHeight));
  style.flex_shrink = 0;
  set_background(style, theme.colors.title_bar);
  style.border_widths.bottom = brix::AbsoluteLength(brix::Pixels(1));
  style.border_color = theme.colors.title_bar_border;

  brix::Div drag = h_flex().id("kit-title-bar-drag");
  brix::StyleRefinement& drag_style = drag.style();
  // Growing from a zero basis with a zero minimum, the area gets exactly what the buttons leave,
  // whatever its content's width: in an 800 px bar, 800 - 3 * 46 = 662 px.
  drag_style.flex_grow = 1;
  drag_style.flex_basis = brix::Length::pixels(0);
  drag_style.min_size.width = brix::Length::pixels(0);
  drag_style.size.height = brix::Length::fraction(1);
  drag_style.padding.left = brix::DefiniteLength(inset_.x);
  // A title too long for the bar is cut, never drawn under the window buttons.
  drag_style.overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
  drag.interactivity().window_control = static_cast<uint8_t>(brix::WindowControlArea::Drag);
  for (brix::AnyElement& child : children_) drag = std::move(drag).child(std::move(child));
  bar = std::move(bar).child(brix::AnyElement(std::move(drag)));

  // Read once so that the icon and the label agree. The area stays Max in both states.
  bool maximized = window.is_maximized();
  const WindowButton buttons[] = {
      {"kit-title-bar-minimize", icons::kWindowMinimize, "TitleBar.minimize", brix::WindowControlArea::Min},
      {"kit-title-bar-maximize", maximized ? icons::kWindowRestore : icons::kWindowMaximize,
       maximized ? "TitleBar.restore" : "TitleBar.maximize", brix::WindowControlArea::Max},
      {"kit-title-bar-close", icons::kWindowClose, "TitleBar.close", brix::WindowControlArea::Close},
  };
  for (const WindowButton& button : buttons)
    bar = std::move(bar).child(brix::AnyElement(window_button(button, theme, app)));
  return bar;
}

}  // namespace brix_kit

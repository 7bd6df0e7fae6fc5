/*
 * Draws the whole settings window: the title bar, the rail of page entries, the open page and what
 * floats over it. settings_view_render takes a snapshot from the store and passes language,
 * colours and sizes down to the helpers, which build elements from them. Target sizes come from
 * render_metrics, and springs ease the rail's width, the pill and the page's entrance toward them.
 * A click on a rail entry goes back to the view through set_page, and the view's page decides what
 * is selected and drawn.
 */
#include "src/ui/settings/settings_frame.h"

#include <optional>
#include <string>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/elements/img/img.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/motion/spring.h"
#include "kit/spinner/spinner.h"
#include "kit/theme/theme.h"
#include "kit/title_bar/title_bar.h"
#include "src/core/i18n/translate.h"
#include "src/desktop/idle/activity.h"
#include "src/ui/components/component_style.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/render_metrics.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/source_flyout.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/theme_colors.h"
#include "src/ui/types/tray_image.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;

using components::kPointingHand;
using components::kSemibold;

const brix_kit::SpringSettings kRailWidthSpring =
    brix_kit::SpringSettings::of(brix::Duration(0, 260'000'000), 0.86f, 0.1f);
const brix_kit::SpringSettings kPillSpring =
    brix_kit::SpringSettings::of(brix::Duration(0, 180'000'000), 0.88f, 0.001f);
const brix_kit::SpringSettings kPageEnterSpring =
    brix_kit::SpringSettings::of(brix::Duration(0, 240'000'000), 0.86f, 0.002f);

// The text is copied into the returned string, so an element may hold it after this call has
// ended.
brix::SharedString translated(uint8_t language, std::string_view english) {
  return brix::SharedString(std::string(i18n::tr(language, english)));
}

// One line of text, cut with an ellipsis where it does not fit.
void truncate_to_one_line(brix::StyleRefinement& style) {
  // The three settings work together: without Nowrap the text would go on to a second line, and
  // without Hidden it would run past its box. The parents must also let the line become narrower
  // than its text, hence the zero minimum widths further down.
  style.text.white_space = brix::WhiteSpace::Nowrap;
  style.text.text_overflow =
      brix::TextOverflow{brix::TextOverflow::Kind::Truncate, brix::SharedString::from_static("\u2026")};
  style.overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
}

// Takes the room its parent's row or column leaves, and may shrink below its content.
void fill_remaining(brix::StyleRefinement& style) {
  style.flex_grow = 1;
  style.flex_shrink = 1;
  // From a zero basis the share depends on the room left beside the fixed children, not on how
  // long the content is.
  style.flex_basis = Length::pixels(0);
}

brix::Div text_line(brix::SharedString text, float size, brix::Hsla color) {
  brix::Div line = brix::div().child(std::move(text));
  line.style().text.font_size = brix::AbsoluteLength::pixels(size);
  line.style().text.color = color;
  truncate_to_one_line(line.style());
  return line;
}

// "Updating…" beside a turning loader, while a feed refresh runs.
brix::Div updating_pill(uint8_t language, const ThemeColors& colors, brix::App& app) {
  brix::Div pill = brix_kit::h_flex();
  brix::StyleRefinement& style = pill.style();
  brix_kit::set_gap(style, Pixels(6));
  brix_kit::set_padding(style, Pixels(8), Pixels(2));
  brix_kit::set_radius(style, Pixels(99));
  brix_kit::set_background(style, colors.subtle_hover);
  // In a tight title bar the pill keeps its width and the title is the one cut short.
  style.flex_shrink = 0;
  brix::AnyElement spinner(brix_kit::Spinner("settings-updating-spinner").color(colors.accent).render(app));
  return std::move(pill)
      .child(std::move(spinner))
      .child(brix::AnyElement(text_line(translated(language, "Updating…"), 11, colors.text_secondary)));
}

// The title stands at the left and the pill at the right through SpaceBetween. Without a refresh
// the title is the single child, which that rule puts at the start, so it does not move when the
// pill comes and goes.
brix::Div title_bar_content(uint8_t language, bool refreshing, const ThemeColors& colors, brix::App& app) {
  brix::Div row = brix_kit::h_flex();
  brix::StyleRefinement& style = row.style();
  brix_kit::set_size(style, Length::fraction(1), Length::fraction(1));
  style.justify_content = brix::AlignContent::SpaceBetween;
  style.padding.left = brix::DefiniteLength::pixels(2);
  style.padding.right = brix::DefiniteLength::pixels(12);
  // A flex item does not by itself shrink below its content. The zero minimum here and on the
  // title group lets the title's ellipsis come into play.
  style.min_size.width = Length::pixels(0);

  brix::Img icon = brix::img(types::tray_image());
  brix_kit::set_size(icon.style(), Length::pixels(16), Length::pixels(16));
  // Keeps the icon at 16 px when the title has to shrink.
  icon.style().flex_shrink = 0;
  brix::Div title = brix_kit::h_flex();
  brix_kit::set_gap(title.style(), Pixels(10));
  title.style().min_size.width = Length::pixels(0);
  title = std::move(title)
              .child(brix::AnyElement(std::move(icon)))
              .child(brix::AnyElement(text_line(translated(language, "kivora settings"), 12, colors.text_secondary)));
  row = std::move(row).child(brix::AnyElement(std::move(title)));
  if (refreshing) row = std::move(row).child(brix::AnyElement(updating_pill(language, colors, app)));
  return row;
}

// Entries come in the order of kSettingsPages, while pill_target_top counts rows by the page's
// enum value. The two orders must agree, or the pill rests beside the wrong entry.
brix::Div rail_group(const NavEntryContext& nav, bool bottom, brix::Context<SettingsView>& cx) {
  brix::Div group = brix_kit::v_flex();
  group.style().size.width = Length::fraction(1);
  // With the entries' height of 36 px this makes the 40 px step that pill_target_top counts in.
  brix_kit::set_gap(group.style(), Pixels(4));
  for (SettingsPage page : kSettingsPages) {
    if (rail_entry(page).bottom == bottom)
      group = std::move(group).child(brix::AnyElement(settings_nav_rail(nav, page, cx)));
  }
  return group;
}

// Width and pill position are the eased values of this frame, so during a move they lie between
// two resting places.
brix::Div rail(const NavEntryContext& nav, float width, float pill_top, brix::Context<SettingsView>& cx) {
  brix::Div column = brix_kit::v_flex().id("settings-rail");
  brix::StyleRefinement& style = column.style();
  // Makes the rail the box from which the pill's absolute position is measured.
  style.position = brix::Position::Relative;
  brix_kit::set_size(style, Length::pixels(width), Length::fraction(1));
  style.flex_shrink = 0;
  // The 10 px above and below are part of the pill's figures in render_metrics, so change them
  // together.
  brix_kit::set_padding(style, Pixels(6), Pixels(10));
  // Pushes the first group to the top and the second to the bottom. The pill is absolutely placed
  // and takes no share of the space.
  style.justify_content = brix::AlignContent::SpaceBetween;
  // While the rail narrows from 200 to 56 px, what no longer fits is cut off instead of reaching
  // over the page.
  style.overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};

  brix::Div pill;
  // The 16 px height set below is what centres the pill on a 36 px entry, with 10 px above and
  // below it.
  brix_kit::set_absolute(pill.style(), Length::pixels(6), Length::pixels(pill_top));
  brix_kit::set_size(pill.style(), Length::pixels(3), Length::pixels(16));
  brix_kit::set_radius(pill.style(), Pixels(1.5f));
  brix_kit::set_background(pill.style(), nav.accent);
  return std::move(column)
      .child(brix::AnyElement(rail_group(nav, false, cx)))
      .child(brix::AnyElement(rail_group(nav, true, cx)))
      .child(brix::AnyElement(std::move(pill)));
}

// The page's place in the main area; its content is its page's own.
brix::Div page_wrapper(float entered, brix::AnyElement page) {
  // The page fades in as it rises by up to 6 px: at 0.5 it is half opaque and 3 px low, at 1 fully
  // opaque and in place.
  brix::Div wrapper;
  brix::StyleRefinement& style = wrapper.style();
  brix_kit::set_size(style, Length::fraction(1), Length::fraction(1));
  style.opacity = entered;
  style.padding.top = brix::DefiniteLength::pixels((1 - entered) * 6);
  return std::move(wrapper).child(std::move(page));
}

// The page, and over it what floats above the page (the source flyout), if anything.
brix::Div main_area(float entered, brix::AnyElement page, std::optional<brix::AnyElement> overlay,
                    const ThemeColors& colors) {
  brix::Div area = brix::div().id("settings-main");
  brix::StyleRefinement& style = area.style();
  style.position = brix::Position::Relative;
  fill_remaining(style);
  style.size.height = Length::fraction(1);
  // Lets the area become narrower than its page, so a wide page cannot push the rail aside.
  style.min_size.width = Length::pixels(0);
  style.corner_radii.top_left = brix::AbsoluteLength::pixels(8);
  brix_kit::set_background(style, colors.surface_background);
  style.border_widths.top = brix::AbsoluteLength::pixels(1);
  style.border_widths.left = brix::AbsoluteLength::pixels(1);
  style.border_color = colors.border;
  // Keeps the page's corners inside the area's rounded one.
  style.overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
  area = std::move(area).child(brix::AnyElement(page_wrapper(entered, std::move(page))));
  // Added after the page so that it is drawn over it, and outside the wrapper so that it neither
  // fades nor shifts with the page's entrance.
  if (overlay) area = std::move(area).child(std::move(*overlay));
  return area;
}

}  // namespace

// Builds one entry of the rail: an icon, and in the wide rail its label. The label is given to
// accessibility before the narrow layout returns early, so an entry drawn as an icon alone still
// has a name.
brix::Div settings_nav_rail(const NavEntryContext& nav, SettingsPage page, brix::Context<SettingsView>& cx) {
  const bool selected = page == nav.page;
  const RailEntry entry = rail_entry(page);
  brix::SharedString label = translated(nav.language, entry.label);
  // The page's number is part of the id, which keeps the entries apart although they share a name.
  brix::Div row = brix_kit::h_flex()
                      .id(brix::ElementId::named_integer("settings-nav", static_cast<uint64_t>(page)))
                      .role(host::a11y::Role::button)
                      .a11y_label(label);
  brix::StyleRefinement& style = row.style();
  // The height is fixed because the pill's place is reckoned from it, not measured.
  brix_kit::set_size(style, Length::fraction(1), Length::pixels(36));
  brix_kit::set_padding(style, Pixels(nav.narrow ? 0 : 14), Pixels(0));
  brix_kit::set_gap(style, Pixels(14));
  if (nav.narrow) style.justify_content = brix::AlignContent::Center;
  brix_kit::set_radius(style, Pixels(4));
  style.mouse_cursor = kPointingHand;
  // The selected entry already has the background that the others get on hover, so it takes no
  // hover or pressed style.
  if (selected) {
    brix_kit::set_background(style, nav.selection_bg);
  } else {
    row = std::move(row)
              .hover(brix_kit::background_only(nav.selection_bg))
              .active(brix_kit::background_only(nav.pressed_bg));
  }
  // A stop of Tab's round, clicked by Enter or Space as by the pointer.
  row = std::move(row).focusable().tab_stop(true);
  const brix_kit::Theme& theme = brix_kit::Theme::global(cx.app());
  brix_kit::show_focus_ring(row, theme.colors.ring, theme.colors.background);
  row = std::move(row).on_click(
      [weak = cx.weak_entity(), page](const brix::ClickEvent&, brix::ElementWindow&, brix::App& app) {
        // The handler holds the view weakly and may outlive it; a click that comes after the view
        // has gone does nothing.
        std::optional<brix::Entity<SettingsView>> view = weak.upgrade();
        if (!view) return;
        app.update_entity(*view, [page](SettingsView& v, brix::Context<SettingsView>& c) { v.set_page(page, c); });
      });

  brix::Div icon_box = brix_kit::h_flex();
  // A box of fixed width keeps the labels in one column even if the icons differ in width.
  icon_box.style().size.width = Length::pixels(20);
  icon_box.style().flex_shrink = 0;
  icon_box.style().justify_content = brix::AlignContent::Center;
  brix::Svg icon = brix_kit::Icon(brix::SharedString(std::string(entry.icon)))
                       .color(selected ? nav.accent : nav.text)
                       .render(cx.app());
  row = std::move(row).child(brix::AnyElement(std::move(std::move(icon_box).child(brix::AnyElement(std::move(icon))))));
  if (nav.narrow) return row;

  brix::Div text = text_line(std::move(label), 14, nav.text);
  // The label takes the rest of the row and may shrink to nothing, so it ends in an ellipsis while
  // the rail's width is moving.
  fill_remaining(text.style());
  text.style().min_size.width = Length::pixels(0);
  if (selected) text.style().text.font_weight = brix::FontWeight{kSemibold};
  return std::move(row).child(brix::AnyElement(std::move(text)));
}

// Runs for each frame of the view. The metrics come before the springs, which need their targets,
// and the page is built before the body that takes it in.
brix::Div settings_view_render(SettingsView& view, brix::Window& window, brix::Context<SettingsView>& cx) {
  brix::App& app = cx.app();
  idle::touch();
  const ThemeColors colors = system_theme_colors(app);
  // X11 has no frame of the system's to darken: the kit's own title bar follows the theme.
  view.applied_dark_mode = colors.is_dark ? 1 : 0;
  // A copy, so the title bar, rail and page are drawn from one state, and the calls below are free
  // to change the app.
  const app::UiSnapshot snapshot = app.read_entity(view.store).snapshot;
  const uint8_t language = snapshot.language;
  brix::SharedString title = translated(language, "kivora settings");
  // The title changes with the language, and the window is told just when it differs from the last
  // one set, not on every frame.
  if (view.applied_title != title) {
    view.applied_title = title;
    window.set_title(title.view());
  }

  brix::Div root = brix_kit::v_flex().id("settings-root");
  brix::StyleRefinement& style = root.style();
  brix_kit::set_size(style, Length::fraction(1), Length::fraction(1));
  style.text.font_family = brix::SharedString(std::string(settings_font_family(language)));
  // No system backdrop to show through on X11: the window paints its own background.
  brix_kit::set_background(style, colors.window_background);
  style.text.color = colors.text;

  brix_kit::TitleBar bar;
  brix::AnyElement bar_row(title_bar_content(language, snapshot.refresh_running, colors, app));
  // First in the column: this is the bar whose 34 px render_metrics takes off the window's height.
  root = std::move(root).child(brix::AnyElement(std::move(bar).child(std::move(bar_row)).render(window, app)));

  const brix::Size<Pixels> content = window.viewport_size();
  // A window of 860 by 640 gives a rail of 200, 660 for the pages and a body of 606.
  const RenderMetrics metrics = render_metrics(content.width.value, content.height.value);
  // The values are given by position, so the colours must stay in the order of the struct's
  // fields; two of them swapped would still compile.
  const NavEntryContext nav{
      view.page, language, metrics.narrow, colors.text, colors.subtle_hover, colors.subtle_pressed, colors.accent};
  // The target jumps between 200 and 56 as the window crosses the narrow limit; the spring turns
  // the jump into a movement over several frames.
  const float rail_width =
      brix_kit::spring(window, app, "settings-rail-width", metrics.rail_target_width, kRailWidthSpring);
  // The target depends on the body's height as well as the page, so the pill of a bottom entry
  // also follows when the window is resized.
  const float pill_top = brix_kit::spring(window, app, "settings-nav-pill-y",
                                          pill_target_top(view.page, metrics.body_height), kPillSpring);
  // The switch count is part of the id, so a new count starts a spring of its own instead of going
  // on with one that already rests at 1.
  const float entered =
      brix_kit::spring(window, app, brix::ElementId::named_integer("settings-page-enter", view.page_switch_count), 1.0f,
                       kPageEnterSpring);

  const PageContext page{view, snapshot, metrics.content_width, metrics.side_padding, colors, window, cx};
  // The page first: what its chips keep for the flyout is what the flyout shows.
  brix::AnyElement page_element = dispatch_page(page);
  std::optional<brix::AnyElement> flyout = source_flyout_overlay(view, metrics, snapshot, colors, window, cx);
  brix::Div body = brix_kit::h_flex();
  brix::StyleRefinement& body_style = body.style();
  // Gives the rail and the main area the full height of the body, which the rail needs to put its
  // second group at the bottom.
  body_style.align_items = brix::AlignItems::Stretch;
  fill_remaining(body_style);
  body_style.size.width = Length::fraction(1);
  // Lets the body stay within the window when the page is taller, leaving the page to scroll
  // inside it.
  body_style.min_size.height = Length::pixels(0);
  body = std::move(body)
             .child(brix::AnyElement(rail(nav, rail_width, pill_top, cx)))
             .child(brix::AnyElement(main_area(entered, std::move(page_element), std::move(flyout), colors)));
  return std::move(root).child(brix::AnyElement(std::move(body)));
}

brix::AnyElement SettingsView::render(brix::Window& window, brix::Context<SettingsView>& cx) {
  return brix::AnyElement(settings_view_render(*this, window, cx));
}

}  // namespace kivora::ui::settings

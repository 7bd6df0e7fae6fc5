/*
 * Draws the widget: a bottom bar of texts and dots, a story panel above it while the pointer is on
 * the widget, and a preview card for a hovered dot. A change in the store notifies the view; the
 * next render copies what it needs, gives the springs their targets and builds the whole element
 * tree from the values they return. Input handlers run between renders, changing the view's fields
 * or calling state actions. Hover flags, the strip's scroll target and the remembered preview live
 * in the view, so they carry over from one render to the next.
 */
#include "src/ui/widget/widget_view.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/elements/img/img.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/motion/spring.h"
#include "src/core/i18n/translate.h"
#include "src/desktop/idle/activity.h"
#include "src/desktop/platform/accent.h"
#include "src/ui/state/feed_actions.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/theme/apply_theme.h"
#include "src/ui/types/load_thumbnail.h"
#include "src/ui/widget/box_style.h"
#include "src/ui/widget/style_ops.h"
#include "src/ui/widget/widget_builders.h"
#include "src/ui/widget/widget_content.h"
#include "src/ui/widget/widget_motion.h"

namespace kivora::ui::widget {
namespace {

using brix::AnyElement;
using brix::Div;
using brix::SharedString;

// The panels' colours; the bottom bar's text is always white over the wallpaper.
struct PanelInk {
  brix::Hsla primary;
  brix::Hsla secondary;
  brix::Hsla tertiary;
  brix::Hsla divider;
  brix::Hsla accent;
  brix::Hsla button_text;
  brix::Hsla button_fill[3];  // idle, hovered, pressed
  // Idle, then hovered. A press has no border of its own, so a pressed button keeps the one its
  // hover state gives.
  brix::Hsla button_border[2];
  brix::Hsla image_border;
};

brix::Hsla palette_colour(const platform::Rgb& rgb) { return rgba255(rgb.r, rgb.g, rgb.b, 255); }

PanelInk panel_ink(bool dark, const platform::AccentPalette& accent) {
  if (dark) {
    // Filled by position, here and in the light set below: a field moved within PanelInk needs the
    // same move in both lists, or colours of the same type change places without a compile error.
    return {rgb_hex(0xFFFFFF, 245),
            rgb_hex(0xF1F5F9, 222),
            rgb_hex(0xCBD5E1, 186),
            rgb_hex(0xFFFFFF, 31),
            palette_colour(accent.dark_theme_accent),
            rgb_hex(0xFFFFFF, 242),
            {rgb_hex(0xFFFFFF, 20), rgb_hex(0xFFFFFF, 34), rgb_hex(0xFFFFFF, 46)},
            {rgb_hex(0xFFFFFF, 36), rgb_hex(0xFFFFFF, 54)},
            rgb_hex(0xFFFFFF, 24)};
  }
  return {rgb_hex(0x0F172A, 242),
          rgb_hex(0x1E293B, 219),
          rgb_hex(0x475569, 214),
          rgb_hex(0x0F172A, 23),
          palette_colour(accent.light_theme_accent),
          rgb_hex(0x0F172A, 232),
          {rgb_hex(0x0F172A, 11), rgb_hex(0x0F172A, 20), rgb_hex(0x0F172A, 30)},
          {rgb_hex(0x0F172A, 24), rgb_hex(0x0F172A, 40)},
          rgb_hex(0x0F172A, 18)};
}

bool widget_is_dark(uint8_t theme_mode) {
  // Mode 2 follows the platform's setting and has to be tested first, since its lowest bit is 0
  // and would read as light. For the other modes that bit decides: 0 is light, 1 is dark.
  if (theme_mode == 2) return platform::apps_use_dark_theme();
  return (theme_mode & 1) != 0;
}

// The springs of this view share everything but period and epsilon. Positions in pixels pass an
// epsilon of 0.1, while fractions from 0 to 1 pass 0.002, as 0.1 would be a tenth of their whole
// range.
brix_kit::SpringSettings settle(float period, float epsilon) { return {period, 0.86f, epsilon, true}; }

// A text of the panels, in its own size, line height and weight.
Div panel_text(SharedString text, float size, std::optional<float> line_height, std::optional<float> weight,
               brix::Hsla color) {
  Div box = brix::div();
  set_full_width(box.style());
  brix::TextStyleRefinement& style = box.style().text;
  style.font_size = brix::AbsoluteLength::pixels(size);
  // An absent line height or weight leaves its field unset, instead of writing a default here.
  if (line_height) style.line_height = brix::DefiniteLength::pixels(*line_height);
  if (weight) style.font_weight = brix::FontWeight{*weight};
  style.color = color;
  return std::move(box).child(std::move(text));
}

// What one render reads of the store, copied out so that the store is read once.
struct Reading {
  WidgetContent content;
  std::optional<size_t> hovered_dot;
  bool widget_hovered = false;
  bool dark = false;
  platform::AccentPalette accent;
  state::BackdropGeometry geometry;
  std::array<float, 2> origin{0, 0};
  float bottom_bar_height = 92;
};

// Wraps `change` as an element listener that runs inside an update of the view. The listener holds
// the view weakly, so an element left over from an earlier render does not keep it alive, and an
// event that comes after the view is gone does nothing. `change` receives the view, its context
// and then the event's own arguments.
template <class Field>
auto view_listener(brix::WeakEntity<WidgetView> view, Field change) {
  return [view = std::move(view), change = std::move(change)](auto&&... args) mutable {
    std::optional<brix::Entity<WidgetView>> alive = view.upgrade();
    if (!alive) return;
    // The app is found by place, as the last argument, so one wrapper serves hover and click
    // listeners alike. A listener whose last argument is not a brix::App does not compile.
    brix::App& app = std::get<sizeof...(args) - 1>(std::forward_as_tuple(args...));
    app.update_entity(*alive,
                      [&](WidgetView& value, brix::Context<WidgetView>& context) { change(value, context, args...); });
  };
}

// Declared ahead because `render` calls both helpers and their bodies come after it. `meant_open`
// tells whether the story is wanted open, as opposed to still fading out.
Div read_article_row(const WidgetView& view, const brix::WeakEntity<WidgetView>& self, const WidgetContent& c,
                     const PanelInk& ink, bool meant_open, brix::App& app);
Div preview_card(const WidgetItem& item, const PanelInk& ink, bool dark, const FrostedBackdrop& backdrop, float left,
                 float open, float scale, brix::Window& window, brix::App& app);

}  // namespace

WidgetView::WidgetView(brix::Entity<state::UiStore> store, std::shared_ptr<app::AppShared> shared,
                       brix::Context<WidgetView>& context)
    : store(std::move(store)), shared(std::move(shared)) {
  // The parameter `store` has been moved from by now and hides the member, so `this->store` is
  // needed here. Any notification from the store leads to a new render.
  store_observation_ = context.observe(this->store, [](WidgetView&, brix::Entity<state::UiStore>,
                                                       brix::Context<WidgetView>& context) { context.notify(); });
}

// Wraps the store's backdrop pixels as an image and keeps it between renders. The id alone decides
// whether the kept image still holds: a new id builds a new one, while other pixels under the same
// id would not be picked up. With no backdrop or no pixels the result is a null pointer. The
// reference returned is to the member, which the next call may replace, so `render` copies the
// pointer.
const std::shared_ptr<const brix::DecodedImage>& WidgetView::backdrop_picture(const state::UiStore& from) {
  if (!from.backdrop || !from.backdrop->bgra) {
    backdrop_picture_.reset();
  } else if (!backdrop_picture_ || backdrop_picture_->id != from.backdrop->id) {
    auto picture = std::make_shared<brix::DecodedImage>();
    // This is the id that the next call compares, so it has to be the store's own.
    picture->id = from.backdrop->id;
    picture->frames.push_back(
        brix::ImageFrame{from.backdrop->width, from.backdrop->height, *from.backdrop->bgra, brix::FrameDelay{}});
    backdrop_picture_ = std::move(picture);
  }
  return backdrop_picture_;
}

AnyElement WidgetView::render(brix::Window& window, brix::Context<WidgetView>& context) {
  brix::App& app = context.app();
  const float scale = window.scale_factor();
  Reading r;
  std::shared_ptr<const brix::DecodedImage> backdrop;
  {
    // The reference into the store stays within this block. Below it `app` is passed on as mutable
    // to springs and thumbnail loading, and everything works from the copies in `r`.
    const state::UiStore& s = app.read_entity(store);
    r.content = widget_content(s.widget);
    r.hovered_dot = s.hovered_dot;
    r.widget_hovered = s.widget_hovered;
    r.dark = widget_is_dark(s.theme_mode);
    r.accent = s.widget.accent;
    r.geometry = s.backdrop_geometry;
    r.origin = s.backdrop_origin;
    r.bottom_bar_height = s.bottom_bar_height;
    backdrop = backdrop_picture(s);
  }
  const WidgetContent& c = r.content;
  const size_t items = c.recent_items.size();
  const PanelInk ink = panel_ink(r.dark, r.accent);

  // The animated values, each following its target over a few frames.
  dots_scroll = follow_current_dot(dots_scroll, c.current_index, last_current_index, strip_hovered, items);
  // `dots_scroll` is the target and `scroll` the place drawn in this frame. Track, thumb and
  // preview position use the drawn value, so they stay together while the strip moves. The wheel
  // changes the target, so quick turns add up without waiting for the motion to finish.
  const float scroll = brix_kit::spring(window, app, "widget-dots-scroll", dots_scroll, settle(0.26f, 0.1f));
  // A hovered dot takes the story away even though the pointer is still over the widget, which
  // leaves the room above the bar to the preview card.
  const bool story_wanted = r.widget_hovered && c.has_current && !r.hovered_dot;
  const float story = brix_kit::spring(window, app, "widget-story-open", story_wanted ? 1 : 0, settle(0.24f, 0.002f));
  // The open fraction counts as moving between 0.005 and 0.995, so a story at rest does not keep
  // calling this. A pointer over the widget does, on each render, even when nothing moves.
  if ((story > 0.005f && story < 0.995f) || r.widget_hovered) idle::touch();
  const float bar_text =
      brix_kit::spring(window, app, "widget-bar-text-fade", r.hovered_dot ? 0 : 1, settle(0.24f, 0.002f));
  // The hovered index comes from the store apart from the list, so it is checked against the list
  // before anything is looked up with it.
  const bool previewing = r.hovered_dot && *r.hovered_dot < items;
  if (previewing) {
    // Both values are left alone once the hover ends, so the card fades out over the dot it
    // belonged to, with that dot's content. Clearing them here would make it jump or change while
    // it is still visible.
    preview_index = *r.hovered_dot;
    preview_x = preview_left(preview_index, scroll);
  }
  const float preview = brix_kit::spring(window, app, "widget-preview-open", previewing ? 1 : 0, settle(0.24f, 0.002f));
  const float preview_left_now = brix_kit::spring(window, app, "widget-preview-x", preview_x, settle(0.26f, 0.1f));
  const float most = max_dots_scroll(items);
  // Taken from the drawn scroll, so the thumb moves with the dots. It is empty when the pointer is
  // off the strip or all the dots fit.
  const std::optional<ScrollThumb> thumb = strip_hovered ? dots_scroll_thumb(items, scroll) : std::nullopt;

  const brix::WeakEntity<WidgetView> self = context.weak_entity();
  const bool opens_article = headline_opens_article(c);
  const bool opens_settings = headline_opens_settings(c);
  const bool headline_clickable = opens_article || opens_settings;

  // The bottom bar: label, headline, meta line, dots.
  Div text_column = brix::div();
  set_column(text_column.style(), 4);
  set_full_width(text_column.style());
  // Fades the texts without removing them: the column keeps its height, so the dots below do not
  // move under the pointer when one of them is hovered.
  text_column.style().opacity = bar_text;
  if (c.has_current && !c.label.empty()) {
    Div label = brix::div();
    set_full_width(label.style());
    label.style().size.height = brix::Length::pixels(16);
    // `child` consumes the element and returns it, so the result has to be assigned back; the same
    // pattern builds every element below.
    text_column = std::move(text_column)
                      .child(AnyElement(std::move(label).child(AnyElement(
                          widget_shadowed_text(c.label, 12, false, true, palette_colour(r.accent.accent), 1, scale)))));
  }
  // The hover tint is for a headline with a link. One that opens the settings can be clicked too,
  // but stays white when it has none.
  const brix::Hsla headline_colour =
      c.has_current && c.has_link && headline_hovered ? palette_colour(r.accent.accent_tint) : rgb_hex(0xFFFFFF);
  Div headline = brix::div().id("widget-headline");
  set_full_width(headline.style());
  if (headline_clickable) headline.style().mouse_cursor = kPointingHand;
  headline = std::move(headline)
                 .on_hover(view_listener(self,
                                         [](WidgetView& view, brix::Context<WidgetView>& cx, bool hovered,
                                            brix::ElementWindow&, brix::App&) {
                                           // A repeated report of the same state asks for no
                                           // further render.
                                           if (view.headline_hovered == hovered) return;
                                           view.headline_hovered = hovered;
                                           cx.notify();
                                         }))
                 .child(AnyElement(widget_shadowed_text(headline_text(c), 17, true, false, headline_colour, 2, scale)));
  if (headline_clickable) {
    headline = std::move(headline)
                   .on_mouse<brix::MouseDownEvent>(keep_left_press())
                   .on_click(view_listener(
                       self, [opens_article](WidgetView& view, brix::Context<WidgetView>&, const brix::ClickEvent&,
                                             brix::ElementWindow&, brix::App& app) {
                         // The article comes before the settings when both apply. The choice is
                         // the one captured at render, so a click acts on the headline that was
                         // drawn, while `shared` and `open_settings` are looked up in the view at
                         // the time of the click and may be empty.
                         if (opens_article) {
                           if (view.shared) state::open_current_article(*view.shared);
                         } else if (view.open_settings) {
                           view.open_settings(app);
                         }
                       }));
  }
  text_column = std::move(text_column).child(AnyElement(std::move(headline)));

  Div meta_row = brix::div();
  set_row(meta_row.style(), 5);
  meta_row.style().size.height = brix::Length::pixels(17);
  if (c.has_current && !c.icon_path.empty()) {
    // When no image comes back the icon is left out and the meta text starts at the left edge,
    // with no gap kept for it.
    if (std::optional<brix::ImageSource> icon = types::load_thumbnail(c.icon_path, 64, window, app)) {
      brix::Img picture = brix::img(std::move(*icon)).object_fit(brix::ObjectFit::Contain);
      picture.style().size.width = picture.style().size.height = brix::Length::pixels(14);
      picture.style().flex_shrink = 0;
      set_radius(picture.style(), 3);
      set_box_shadows(
          picture.style(),
          {brix::BoxShadow{
              rgb_hex(0x090D16, 96), {brix::Pixels(0), brix::Pixels(1.5f)}, brix::Pixels(3), brix::Pixels(0), false}});
      meta_row = std::move(meta_row).child(AnyElement(std::move(picture)));
    }
  }
  Div meta_box = brix::div();
  // Takes the width that the icon leaves. A flex item does not by default shrink below its
  // content, so without the minimum of 0 a long meta text would push past the row instead of being
  // cut.
  meta_box.style().flex_grow = 1;
  meta_box.style().flex_shrink = 1;
  meta_box.style().flex_basis = brix::Length::pixels(0);
  meta_box.style().min_size.width = brix::Length::pixels(0);
  meta_row = std::move(meta_row).child(AnyElement(std::move(meta_box).child(AnyElement(
      widget_shadowed_text(SharedString(meta_text(c)), 12, false, false, rgba255(255, 255, 255, 204), 1, scale)))));
  text_column = std::move(text_column).child(AnyElement(std::move(meta_row)));

  Div dots_row = brix::div();
  set_row(dots_row.style(), 0);
  dots_row.style().size.height = brix::Length::pixels(22);
  // A negative index means no current item. Cast without this test, −1 would become the largest
  // size_t.
  const std::optional<size_t> current =
      c.current_index >= 0 ? std::optional<size_t>(static_cast<size_t>(c.current_index)) : std::nullopt;
  for (size_t i = 0; i < items; ++i) {
    const WidgetItem& item = c.recent_items[i];
    dots_row = std::move(dots_row).child(
        AnyElement(widget_dot(DotItem{i, item.id, item.kind != 0}, current, shared, window, app)));
  }
  Div track = brix::div();
  // The row of dots is laid out in full and shifted left inside the strip, which hides what falls
  // outside. At a scroll of 16 the first dot is just out of view.
  place_at(track.style(), -scroll, 0);
  Div strip = brix::div().id("widget-dots-strip");
  set_full_width(strip.style());
  strip.style().size.height = brix::Length::pixels(26);
  strip.style().position = brix::Position::Relative;
  hide_overflow(strip.style());
  strip = std::move(strip)
              .on_hover(view_listener(self,
                                      [](WidgetView& view, brix::Context<WidgetView>& cx, bool hovered,
                                         brix::ElementWindow&, brix::App& app) {
                                        // Read twice by the next render: it holds
                                        // `follow_current_dot` back, so the dots do not slide away
                                        // under the pointer, and it shows the scroll bar.
                                        view.strip_hovered = hovered;
                                        if (!hovered) state::leave_dots_strip(app);
                                        cx.notify();
                                      }))
              .on_mouse<brix::ScrollWheelEvent>([self, most](const brix::ScrollWheelEvent& event,
                                                             brix::DispatchPhase phase, const brix::Hitbox& hitbox,
                                                             brix::ElementWindow& window, brix::App& app) {
                // The turn counts in the bubble phase, with something to scroll and the pointer on
                // this strip. `most` is the limit of the render that made this handler; the next
                // render clamps again if the list has changed since.
                if (phase != brix::DispatchPhase::Bubble || most <= 0 || !window.is_hitbox_hovered(hitbox.id.value))
                  return;
                // A delta of neither kind leaves this at zero, and the scroll stays as it is.
                WheelTurn turn;
                if (const auto* lines = std::get_if<brix::ScrollLines>(&event.delta))
                  turn = {lines->x, lines->y, true};
                else if (const auto* pixels = std::get_if<brix::ScrollPixels>(&event.delta))
                  turn = {pixels->x, pixels->y, false};
                std::optional<brix::Entity<WidgetView>> alive = self.upgrade();
                if (!alive) return;
                app.update_entity(*alive, [&](WidgetView& view, brix::Context<WidgetView>& cx) {
                  // With 30 dots the limit is 80: a turn of −3 lines from 0 asks for 96 and ends
                  // at 80.
                  view.dots_scroll = scroll_after_wheel(view.dots_scroll, turn, most);
                  cx.notify();
                });
              })
              .child(AnyElement(std::move(track).child(AnyElement(std::move(dots_row)))));
  if (thumb) {
    Div bar = brix::div();
    bar.style().position = brix::Position::Absolute;
    bar.style().inset.left = bar.style().inset.right = brix::Length::pixels(0);
    bar.style().inset.bottom = brix::Length::pixels(1);
    bar.style().size.height = brix::Length::pixels(3.5f);
    set_radius(bar.style(), 2);
    set_fill(bar.style(), rgba255(255, 255, 255, 38));
    Div knob = brix::div();
    knob.style().position = brix::Position::Absolute;
    knob.style().inset.top = knob.style().inset.bottom = brix::Length::pixels(0);
    // The bar spans the strip's 400 pixels, the width the thumb was worked out for, so its numbers
    // are used unscaled.
    knob.style().inset.left = brix::Length::pixels(thumb->left);
    knob.style().size.width = brix::Length::pixels(thumb->width);
    set_radius(knob.style(), 2);
    set_fill(knob.style(), rgba255(255, 255, 255, 186));
    strip = std::move(strip).child(AnyElement(std::move(bar).child(AnyElement(std::move(knob)))));
  }

  Div bottom_bar = brix::div().id("widget-bottom-bar");
  set_column(bottom_bar.style(), 4);
  set_full_width(bottom_bar.style());
  bottom_bar.style().padding.top = brix::DefiniteLength::pixels(8);
  // This and the 20 on the left have to agree with kBarPadding and kStripWidth: 440 − 2 × 20 =
  // 400. Changed here alone, the furthest scroll and the preview card's place over its dot would
  // both be off.
  bottom_bar.style().padding.right = brix::DefiniteLength::pixels(20);
  bottom_bar.style().padding.bottom = brix::DefiniteLength::pixels(6);
  bottom_bar.style().padding.left = brix::DefiniteLength::pixels(20);
  bottom_bar = attach_measure_callback(
      std::move(bottom_bar).child(AnyElement(std::move(text_column))).child(AnyElement(std::move(strip))),
      [](std::span<const brix::Bounds<brix::Pixels>> rows, brix::ElementWindow&, brix::App& app) {
        if (rows.empty()) return;
        // Reports the top of the first child and the bottom of the last, the text column and the
        // strip, so the bar's own padding of 8 above and 6 below is not included.
        state::measure_bottom_bar(app, rows.front().origin.y.value,
                                  (rows.back().origin.y + rows.back().size.height).value);
      });

  Div root = brix::div();
  root.style().size.width = root.style().size.height = brix::Length::fraction(1);
  root.style().position = brix::Position::Relative;
  root.style().display = brix::Display::Flex;
  root.style().flex_direction = brix::FlexDirection::Column;
  // Stacks the children against the bottom edge, so the bar stays put and the story panel, added
  // before it, grows upwards.
  root.style().justify_content = brix::AlignContent::End;
  root.style().text.font_family = SharedString(ui_font_family(c.language));
  // Where the desktop cannot show through the window, the window shows the wallpaper itself.
  if (window.platform_window().background_appearance() == 0) {
    root = std::move(root).child(
        AnyElement(widget_opaque_backdrop(FrostedBackdrop{backdrop, r.geometry, r.origin[0], r.origin[1]}, scale)));
  }

  // The story panel, while the pointer is over the widget.
  if (story > 0.005f && c.has_current) {
    const float most_height = std::max(120.0f, kWidgetHeight - r.bottom_bar_height - 20);
    Div panel = brix::div();
    panel.style().position = brix::Position::Relative;
    // 440 less the margin of 14 on each side.
    panel.style().size.width = brix::Length::pixels(412);
    panel.style().max_size.height = brix::Length::pixels(most_height);
    panel.style().margin.left = panel.style().margin.right = brix::Length::pixels(14);
    // Slides the panel up by 18 pixels as it opens: the margin is −10 at 0, −1 halfway and 8 when
    // fully open.
    panel.style().margin.bottom = brix::Length::pixels(8 - 18 * (1 - story));
    panel.style().opacity = story;
    // The frosted panel needs the backdrop in its own coordinates, so the origin is moved by the
    // panel's left edge and top. The top is reckoned for a panel 220 pixels high and is held at 12
    // or more.
    const float panel_top = std::max(12.0f, kWidgetHeight - r.bottom_bar_height - 8 - 220);
    panel = std::move(panel).child(AnyElement(widget_frosted_panel(
        r.dark, 14, FrostedBackdrop{backdrop, r.geometry, r.origin[0] - 14, r.origin[1] - panel_top}, scale)));

    Div column = brix::div().id("widget-story-scroll");
    set_column(column.style(), 8);
    set_full_width(column.style());
    column.style().max_size.height = brix::Length::pixels(most_height);
    column.style().padding.top = column.style().padding.bottom = brix::DefiniteLength::pixels(14);
    column.style().padding.left = column.style().padding.right = brix::DefiniteLength::pixels(16);
    column.style().position = brix::Position::Relative;
    Div heading = brix::div();
    set_column(heading.style(), 3);
    set_full_width(heading.style());
    if (!c.label.empty())
      heading = std::move(heading).child(AnyElement(panel_text(c.label, 12, std::nullopt, 600, ink.accent)));
    heading = std::move(heading).child(AnyElement(panel_text(c.title, 15, 20.5f, 700, ink.primary)));
    column = std::move(column).child(AnyElement(std::move(heading)));
    if (!c.byline.empty())
      column = std::move(column).child(AnyElement(panel_text(c.byline, 12, 17.5f, std::nullopt, ink.secondary)));
    if (!c.summary.empty()) {
      Div divider = brix::div();
      set_full_width(divider.style());
      divider.style().size.height = brix::Length::pixels(1);
      set_fill(divider.style(), ink.divider);
      column = std::move(column)
                   .child(AnyElement(std::move(divider)))
                   .child(AnyElement(panel_text(c.summary, 12, 17, std::nullopt, ink.tertiary)));
    }
    if (c.has_link)
      column = std::move(column).child(AnyElement(read_article_row(*this, self, c, ink, story_wanted, app)));
    panel = attach_measure_callback(
        std::move(panel).child(AnyElement(std::move(column))),
        [](std::span<const brix::Bounds<brix::Pixels>> children, brix::ElementWindow&, brix::App& app) {
          // Child 0 is the frosted panel and child 1 the text column, so the order of the two
          // `child` calls matters. The column's height is the one that follows from the texts.
          if (children.size() < 2) return;
          state::measure_story_panel(app, children[1].size.height.value);
        });
    root = std::move(root).child(AnyElement(std::move(panel)));
  }
  root = std::move(root).child(AnyElement(std::move(bottom_bar)));

  // The preview card of the hovered dot, over the bar.
  if (preview > 0.005f && preview_index < items && c.recent_items[preview_index].kind != 2) {
    const float left = preview_left_now;
    // Added last, so the card lies over the bar. Its backdrop origin is moved by the same left
    // edge that places the card, which keeps the picture behind it still while the card slides
    // sideways.
    root = std::move(root).child(
        AnyElement(preview_card(c.recent_items[preview_index], ink, r.dark,
                                FrostedBackdrop{backdrop, r.geometry, r.origin[0] - left, r.origin[1] - 236}, left,
                                preview, scale, window, app)));
  }
  return AnyElement(std::move(root));
}

namespace {

Div read_article_row(const WidgetView& view, const brix::WeakEntity<WidgetView>& self, const WidgetContent& c,
                     const PanelInk& ink, bool meant_open, brix::App& app) {
  const bool read_hovered = view.read_hovered;
  // A press wins over hover, so the button looks pressed even when the pointer has moved off it
  // with the button held.
  const int state = view.read_pressed ? 2 : read_hovered ? 1 : 0;
  Div button = brix::div().id("widget-read-article");
  set_row(button.style(), 5);
  button.style().size.height = brix::Length::pixels(25);
  button.style().padding.left = button.style().padding.right = brix::DefiniteLength::pixels(11);
  // Half the height of 25, which makes the ends round.
  set_radius(button.style(), 12.5f);
  set_border(button.style(), 1, ink.button_border[read_hovered ? 1 : 0]);
  set_fill(button.style(), ink.button_fill[state]);
  button.style().mouse_cursor = kPointingHand;
  Div caption = brix::div();
  caption.style().text.font_size = brix::AbsoluteLength::pixels(12);
  caption.style().text.line_height = brix::DefiniteLength::pixels(13);
  caption.style().text.font_weight = brix::FontWeight{500};
  caption.style().text.color = ink.button_text;
  caption.style().text.white_space = brix::WhiteSpace::Nowrap;
  button = std::move(button)
               .on_hover(view_listener(
                   self,
                   [](WidgetView& view, brix::Context<WidgetView>& cx, bool hovered, brix::ElementWindow&, brix::App&) {
                     view.read_hovered = hovered;
                     cx.notify();
                   }))
               .on_mouse<brix::MouseDownEvent>([self](const brix::MouseDownEvent& event, brix::DispatchPhase phase,
                                                      const brix::Hitbox& hitbox, brix::ElementWindow& window,
                                                      brix::App& app) {
                 if (phase != brix::DispatchPhase::Bubble || event.button != brix::MouseButton::Left ||
                     !window.is_hitbox_hovered(hitbox.id.value))
                   return;
                 // Keeps the press from handlers that would come after this one. It is called
                 // before the view is looked up, so it applies even when the view is gone.
                 app.stop_propagation();
                 if (std::optional<brix::Entity<WidgetView>> alive = self.upgrade()) {
                   app.update_entity(*alive, [](WidgetView& view, brix::Context<WidgetView>& cx) {
                     view.read_pressed = true;
                     cx.notify();
                   });
                 }
               })
               .on_mouse<brix::MouseUpEvent>([self](const brix::MouseUpEvent& event, brix::DispatchPhase phase,
                                                    const brix::Hitbox&, brix::ElementWindow&, brix::App& app) {
                 // A press let go anywhere ends the pressed look, not only a click on the button.
                 if (phase != brix::DispatchPhase::Bubble || event.button != brix::MouseButton::Left) return;
                 if (std::optional<brix::Entity<WidgetView>> alive = self.upgrade()) {
                   app.update_entity(*alive, [](WidgetView& view, brix::Context<WidgetView>& cx) {
                     // This handler has no hitbox test and so sees releases elsewhere too; those
                     // that ended no press here cause no render.
                     if (!view.read_pressed) return;
                     view.read_pressed = false;
                     cx.notify();
                   });
                 }
               })
               .on_click(view_listener(self,
                                       [meant_open](WidgetView& view, brix::Context<WidgetView>& cx,
                                                    const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {
                                         // Cleared here as well as on release, so the pressed look
                                         // ends whichever of the two handlers runs first.
                                         view.read_pressed = false;
                                         cx.notify();
                                         // The button can still be clicked while the story fades
                                         // out. `meant_open` was false in the render that drew it
                                         // then, so such a click ends the press but opens nothing.
                                         if (view.shared && meant_open) state::open_current_article(*view.shared);
                                       }))
               .child(AnyElement(std::move(caption).child(SharedString(i18n::tr(c.language, "Read article")))))
               .child(AnyElement(brix_kit::Icon(SharedString::from_static("icons/external-link.svg"))
                                     .color(ink.button_text)
                                     .size(brix::Pixels(12))
                                     .render(app)));
  // A flex row around the button, so that it takes the width of its caption and icon, with 4
  // pixels of space above.
  Div row = brix::div();
  row.style().display = brix::Display::Flex;
  row.style().padding.top = brix::DefiniteLength::pixels(4);
  return std::move(row).child(AnyElement(std::move(button)));
}

Div preview_card(const WidgetItem& item, const PanelInk& ink, bool dark, const FrostedBackdrop& backdrop, float left,
                 float open, float scale, brix::Window& window, brix::App& app) {
  Div card = brix::div();
  card.style().position = brix::Position::Absolute;
  card.style().inset.left = brix::Length::pixels(left);
  // Rises by 8 pixels as it opens, from 26 through 30 to 34. The strip's height of 26 and the
  // bar's bottom padding of 6 make 32, so the open card ends 2 pixels above the dots' strip.
  card.style().inset.bottom = brix::Length::pixels(34 - 8 * (1 - open));
  card.style().size.width = brix::Length::pixels(kPreviewWidth);
  card.style().opacity = open;
  card = std::move(card).child(AnyElement(widget_frosted_panel(dark, 12, backdrop, scale)));
  Div column = brix::div();
  set_column(column.style(), 6);
  set_full_width(column.style());
  column.style().position = brix::Position::Relative;
  // Kept off the card's rounded edge, as the story panel keeps its texts.
  column.style().padding.top = column.style().padding.bottom = brix::DefiniteLength::pixels(8);
  column.style().padding.left = column.style().padding.right = brix::DefiniteLength::pixels(8);
  // Without an image the whole frame is left out and the card is shorter; being placed from its
  // bottom edge, it keeps its distance from the dots.
  if (std::optional<brix::ImageSource> image = types::load_thumbnail(item.image_path, 480, window, app)) {
    Div frame_box = brix::div();
    set_full_width(frame_box.style());
    // The column is 236 − 2 × 8 = 220 wide, and 220 × 9 / 16 = 123.75, so the frame is 16:9. A
    // change to the card's width or padding needs a new height here; the picture is cropped to
    // fit.
    frame_box.style().size.height = brix::Length::pixels(123.75f);
    set_radius(frame_box.style(), 7);
    hide_overflow(frame_box.style());
    frame_box.style().position = brix::Position::Relative;
    brix::Img picture = brix::img(std::move(*image)).object_fit(brix::ObjectFit::Cover);
    picture.style().size.width = picture.style().size.height = brix::Length::fraction(1);
    // The border is an element of its own, added after the picture so that it is drawn over the
    // picture's edge. Its radius matches that of the box, which clips both.
    Div frame = brix::div();
    fill_parent(frame.style(), 0);
    set_radius(frame.style(), 7);
    set_border(frame.style(), 1, ink.image_border);
    column = std::move(column).child(
        AnyElement(std::move(frame_box).child(AnyElement(std::move(picture))).child(AnyElement(std::move(frame)))));
  }
  if (!item.label.empty()) {
    column = std::move(column).child(
        AnyElement(widget_text_style(brix::div(), WidgetText{.size = 11, .semibold = true, .lines = 1}, ink.accent)
                       .child(item.label)));
  }
  Div title = panel_text(item.title, 13, 17.5f, 600, ink.primary);
  // Two lines at most, so a long title cannot stretch the card without limit; what remains is
  // hidden.
  title.style().text.line_clamp = 2;
  hide_overflow(title.style());
  column = std::move(column).child(AnyElement(std::move(title)));
  Div meta = brix::div();
  set_row(meta.style(), 5);
  if (std::optional<brix::ImageSource> icon = types::load_thumbnail(item.icon_path, 64, window, app)) {
    brix::Img picture = brix::img(std::move(*icon)).object_fit(brix::ObjectFit::Contain);
    picture.style().size.width = picture.style().size.height = brix::Length::pixels(12);
    // The icon keeps its 12 pixels in a tight row and the meta line gives way, through the same
    // basis and minimum of 0 as in the bottom bar.
    picture.style().flex_shrink = 0;
    meta = std::move(meta).child(AnyElement(std::move(picture)));
  }
  Div meta_line = widget_text_style(brix::div(), WidgetText{.size = 11, .lines = 1}, ink.tertiary);
  meta_line.style().flex_grow = 1;
  meta_line.style().flex_shrink = 1;
  meta_line.style().flex_basis = brix::Length::pixels(0);
  meta_line.style().min_size.width = brix::Length::pixels(0);
  meta = std::move(meta).child(
      AnyElement(std::move(meta_line).child(SharedString(meta_text(item.meta_primary, item.meta_secondary)))));
  column = std::move(column).child(AnyElement(std::move(meta)));
  // The texts go in after the frosted panel, so they are drawn on top of it.
  return std::move(card).child(AnyElement(std::move(column)));
}

}  // namespace

}  // namespace kivora::ui::widget

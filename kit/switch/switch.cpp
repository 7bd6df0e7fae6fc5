/*
 * Draws a switch as a row of an optional label and a track with a sliding thumb. Each render picks
 * the colours from the checked and disabled flags and the theme, asks the spring for the thumb's
 * position, and then, unless disabled, attaches focus, hover and click behaviour. A click only
 * passes the opposite value to the handler; nothing here changes the switch's own flag.
 */
#include "kit/switch/switch.h"

#include "framework/app/app.h"
#include "framework/window/window.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/motion/spring.h"
#include "kit/theme/rgb.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

constexpr float kTrackWidth = 40;
constexpr float kTrackHeight = 20;
constexpr float kThumbSize = 14;
// The gap on each side of the thumb. Across the track, 3 + 14 + 3 fills the height of 20, so the
// thumb is centred; along it, the thumb rests at 3 when off and at 40 - 3 - 14 = 23 when on.
constexpr float kThumbInset = 3;
constexpr SpringSettings kThumbSlide{0.15f, 0.82f, 0.05f, true};

struct SwitchColors {
  brix::Hsla track;
  brix::Hsla track_hover;
  brix::Hsla track_pressed;
  brix::Hsla thumb;
};

// Disabled is tested first, so a disabled switch gets the same fill whether on or off, and only
// the thumb's side tells them apart.
SwitchColors colors_for(bool checked, bool disabled, const Theme& theme) {
  if (disabled) {
    brix::Hsla fill = theme.solid(theme.derived.disabled);
    return {fill, fill, fill, theme.derived.disabled_foreground};
  }
  if (checked) {
    return {theme.solid(theme.derived.switch_track_checked), theme.solid(theme.colors.primary_hover),
            theme.solid(theme.colors.primary_active), theme.colors.switch_thumb};
  }
  brix::Hsla track = theme.colors.switch_track;
  // Fading by more than 1 strengthens the track: an alpha of 0.14 becomes about 0.2 on hover and
  // 0.25 when pressed.
  return {theme.solid(track), theme.solid(fade(track, 1.4f)), theme.solid(fade(track, 1.8f)),
          theme.colors.switch_thumb};
}

brix::Div thumb(float left, brix::Hsla color) {
  brix::Div dot = brix::div();
  brix::StyleRefinement& style = dot.style();
  set_absolute(style, brix::Length::pixels(left), brix::Length::pixels(kThumbInset));
  set_size(style, brix::Length::pixels(kThumbSize), brix::Length::pixels(kThumbSize));
  set_radius(style, brix::Pixels(kThumbSize / 2));
  set_background(style, color);
  return dot;
}

}  // namespace

brix::Div Switch::render(brix::Window& window, brix::App& app) && {
  const Theme& theme = Theme::global(app);
  SwitchColors colors = colors_for(checked_, disabled_, theme);
  // The thumb slides to the side it is given.
  float thumb_left = spring(window, app, brix::ElementId::named_child(id_, "thumb"),
                            checked_ ? kTrackWidth - kThumbInset - kThumbSize : kThumbInset, kThumbSlide);

  // The track is the control: it holds the focus and its ring, and is the check box assistive
  // tools see, named by the label beside it.
  brix::A11yProps a11y;
  a11y.label = label_;
  a11y.toggled = checked_ ? host::a11y::Toggled::on : host::a11y::Toggled::off;
  brix::Div track = brix::div().id(id_).role(host::a11y::Role::check_box).a11y(std::move(a11y));
  brix::StyleRefinement& track_style = track.style();
  set_size(track_style, brix::Length::pixels(kTrackWidth), brix::Length::pixels(kTrackHeight));
  set_radius(track_style, brix::Pixels(kTrackHeight / 2));
  set_background(track_style, colors.track);
  // Keeps the track at its full width when a long label leaves the row short of space.
  track_style.flex_shrink = 0;
  track = std::move(track).child(brix::AnyElement(thumb(thumb_left, colors.thumb)));

  brix::Div row = h_flex();
  set_gap(row.style(), brix::Pixels(8));
  set_text(row.style(), disabled_ ? theme.derived.disabled_foreground : theme.colors.foreground, theme.font_size);
  std::optional<brix::Div> label;
  if (label_) label = brix::div().id(brix::ElementId::named_child(id_, "label")).child(*label_);
  if (!disabled_) {
    track = std::move(track)
                .focusable()
                .tab_stop(true)
                .hover(background_only(colors.track_hover))
                .active(background_only(colors.track_pressed));
    show_focus_ring(track, theme.colors.ring, theme.colors.background);
    if (on_change_) {
      // Label and track each get a copy of this listener, so they share one handler through the
      // pointer. The next value is fixed at render: two clicks before another render both ask for
      // the same value.
      auto toggle = [handler = on_change_, next = !checked_](const brix::ClickEvent&, brix::ElementWindow& window,
                                                             brix::App& app) {
        // Keeps the click from also reaching listeners on elements around the switch.
        app.stop_propagation();
        (*handler)(next, window, app);
      };
      track = std::move(track).on_click(toggle);
      if (label) label = std::move(*label).on_click(toggle);
    }
  }
  if (label) row = std::move(row).child(brix::AnyElement(std::move(*label)));
  return std::move(row).child(brix::AnyElement(std::move(track)));
}

}  // namespace brix_kit

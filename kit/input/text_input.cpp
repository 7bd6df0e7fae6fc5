/*
 * Builds the element tree of a single-line input, with optional step buttons, from an InputState.
 * Rendering shapes the value, stores the layout and scroll in the state's geometry, and lays out a
 * clipped line holding the text strip and the caret; painting then notes the line's bounds, which
 * a later render uses as the visible width. Mouse presses and drags reach press_input and
 * drag_input through entity updates, while the step buttons emit Step events and leave the value
 * alone. A disabled input takes the same drawing path but gets no focus tracking or listeners.
 */
#include "kit/input/text_input.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/app/app.h"
#include "framework/elements/text/text_element.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/input/input_editing.h"
#include "kit/input/input_listeners.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

constexpr float kHeight = 32;
constexpr float kLineHeight = 20;
constexpr float kCaretInset = 2;
constexpr float kPaddingX = 10;
// The platform's text cursor.
constexpr brix::CursorStyle kTextCursor{1};

using Range = TextEdit::Range;

brix::Pixels px(float value) { return brix::Pixels(value); }

brix::Hsla with_alpha(brix::Hsla color, float alpha) {
  color.a = alpha;
  return color;
}

// The first frame has no width yet: the line starts unscrolled.
brix::Pixels scroll_for_caret(brix::Pixels scroll, brix::Pixels caret_x, brix::Pixels text_width,
                              brix::Pixels visible) {
  if (visible.value <= 0) return px(0);
  // The scroll moves no further than needed: a caret left of the strip becomes its left edge, and
  // one already in view changes nothing.
  if (caret_x.value < scroll.value) scroll = caret_x;
  // The extra 1 is the caret's own width. With 100 px visible, no scroll and the caret at 150, 151
  // exceeds 100, so the scroll becomes 51 and the caret is drawn at 99, the last visible pixel.
  if (caret_x.value + 1 > scroll.value + visible.value) scroll = px(caret_x.value + 1 - visible.value);
  // Limits the scroll after the text shrinks, so no blank space is left at the right. Text of 60
  // px in 100 px gives max(0, -39) = 0, which also keeps the upper bound of the clamp from falling
  // below its lower one.
  float most = std::max(0.0f, text_width.value + 1 - visible.value);
  return px(std::clamp(scroll.value, 0.0f, most));
}

// A composition takes precedence: its underline is returned alone, without the selection's
// background and whether or not the input is focused. The ranges are byte offsets into the value,
// the same string the caller passes to StyledText.
std::vector<brix::TextHighlight> value_highlights(const TextEdit& edit, bool focused, const Theme& theme) {
  std::vector<brix::TextHighlight> highlights;
  if (std::optional<Range> marked = edit.marked()) {
    brix::HighlightStyle underline;
    underline.underline = brix::UnderlineStyle{px(1), std::nullopt, false};
    highlights.push_back({marked->start, marked->end, underline});
    return highlights;
  }
  Range selection = edit.selection();
  if (focused && !selection.empty()) {
    brix::HighlightStyle selected;
    selected.background_color = with_alpha(theme.colors.primary, theme.is_dark() ? 0.45f : 0.25f);
    highlights.push_back({selection.start, selection.end, selected});
  }
  return highlights;
}

// The bar is 20 - 2 * 2 = 16 px high, centred in the line by the inset. `left` is relative to the
// line, so the caller takes the scroll off first.
brix::Div caret(brix::Pixels left, brix::Hsla color) {
  brix::Div bar = brix::div();
  brix::StyleRefinement& style = bar.style();
  set_absolute(style, brix::Length::pixels(left.value), brix::Length::pixels(kCaretInset));
  set_size(style, brix::Length::pixels(1), brix::Length::pixels(kLineHeight - 2 * kCaretInset));
  set_background(style, color);
  return bar;
}

// The visible strip of the value: scrolled so the caret shows, clipped to the box.
brix::Div value_line(const InputState& input, bool focused, bool disabled, const Theme& theme, brix::Window& window) {
  const TextEdit& edit = input.edit();
  // The geometry is reached through a pointer, so rendering can update it although the input
  // itself is const. The scroll has to survive between frames, because scroll_for_caret starts
  // from the previous one.
  InputGeometry& geometry = *input.geometry();
  brix::SharedString value(edit.value());
  brix::TextStyle text_style = *window.text_style();
  brix::Pixels font_size = theme.font_size;
  // One run covers the whole value, so its length is the size in bytes, not in characters.
  brix::TextRun run = text_style.to_run(edit.value().size());
  brix::ShapedLine shaped = window.text_system().shape_line(value, font_size, std::span(&run, 1));
  geometry.layout = shaped.layout;
  brix::Pixels caret_x = x_for_index(*shaped.layout, edit.caret());
  geometry.scroll_x =
      scroll_for_caret(geometry.scroll_x, caret_x, shaped.layout->width, geometry.line_bounds().size.width);

  brix::Div line = brix::div();
  brix::StyleRefinement& style = line.style();
  style.flex_grow = 1;
  // Without a zero minimum, a flex item may refuse to shrink below its content.
  style.min_size.width = brix::Length::pixels(0);
  style.size.height = brix::Length::pixels(kLineHeight);
  style.overflow.x = brix::Overflow::Hidden;
  style.overflow.y = brix::Overflow::Hidden;
  style.text.line_height = brix::DefiniteLength(px(kLineHeight));
  style.text.white_space = brix::WhiteSpace::Nowrap;
  // The callback runs at paint time, after this function has returned, so it captures its own copy
  // of the geometry pointer rather than the local reference.
  line = std::move(line).paint_content(
      [geometry = input.geometry()](brix::Bounds<brix::Pixels> bounds, const brix::Style&, brix::ElementWindow& window,
                                    brix::App&) { geometry->line.note(bounds, window); });

  // The strip is positioned absolutely and shifted left by the scroll; the line's hidden overflow
  // cuts off what lies outside.
  brix::Div strip = brix::div();
  set_absolute(strip.style(), brix::Length::pixels(-geometry.scroll_x.value), brix::Length::pixels(0));
  // Composed text is part of the value, so the placeholder gives way as soon as a composition
  // starts.
  if (edit.value().empty() && !input.placeholder().empty()) {
    brix::Div placeholder = brix::div().child(input.placeholder());
    placeholder.style().text.color = disabled ? theme.derived.disabled_foreground : theme.colors.muted_foreground;
    strip = std::move(strip).child(brix::AnyElement(std::move(placeholder)));
  } else {
    strip = std::move(strip).child(
        brix::AnyElement(brix::StyledText(value).with_highlights(value_highlights(edit, focused, theme))));
  }
  line = std::move(line).child(brix::AnyElement(std::move(strip)));
  // The caret is a child of the line, not of the moving strip, so the scroll is subtracted from
  // its position here.
  if (focused && input.caret_visible()) {
    line = std::move(line).child(
        brix::AnyElement(caret(px(caret_x.value - geometry.scroll_x.value), theme.colors.foreground)));
  }
  return line;
}

// A press inside the box starts the work, and the move and release handlers act only while
// `drag_clicks` holds a value. The lambdas keep a copy of the entity handle and look the state up
// anew for each event.
void listen_for_mouse(brix::Div& box, brix::Entity<InputState> state) {
  box = std::move(box).on_mouse<brix::MouseDownEvent>([state](const brix::MouseDownEvent& down,
                                                              brix::DispatchPhase phase, const brix::Hitbox& hitbox,
                                                              brix::ElementWindow& window, brix::App& app) {
    if (phase != brix::DispatchPhase::Bubble || down.button != brix::MouseButton::Left) return;
    if (!window.is_hitbox_hovered(hitbox.id.value)) return;
    window.focus(app.read_entity(state).focus_handle());
    // With the pointer captured, a selection drag can go on after the pointer leaves the box; the
    // move handler accordingly makes no hover check.
    window.capture_pointer(hitbox.id.value);
    app.update_entity(state, [&](InputState& input, brix::Context<InputState>& cx) {
      press_input(input, down.position.x, down.click_count, down.modifiers.shift, cx);
    });
  });
  box =
      std::move(box).on_mouse<brix::MouseMoveEvent>([state](const brix::MouseMoveEvent& move, brix::DispatchPhase phase,
                                                            const brix::Hitbox&, brix::ElementWindow&, brix::App& app) {
        if (phase != brix::DispatchPhase::Bubble || !app.read_entity(state).drag_clicks) return;
        app.update_entity(state, [&](InputState& input, brix::Context<InputState>& cx) {
          // A move without the left button held means the release was not seen here, so the drag
          // ends instead of extending the selection.
          if (move.pressed_button != brix::MouseButton::Left) {
            input.drag_clicks.reset();
            return;
          }
          drag_input(input, move.position.x, cx);
        });
      });
  box = std::move(box).on_mouse<brix::MouseUpEvent>([state](const brix::MouseUpEvent&, brix::DispatchPhase phase,
                                                            const brix::Hitbox&, brix::ElementWindow&, brix::App& app) {
    if (phase != brix::DispatchPhase::Bubble || !app.read_entity(state).drag_clicks) return;
    app.update_entity(state, [](InputState& input, brix::Context<InputState>&) { input.drag_clicks.reset(); });
  });
}

// The box of any input: border, fill, text colours and the focus ring; focused and edited
// only while enabled.
brix::Div input_box(const brix::ElementId& id, const brix::Entity<InputState>& state, bool disabled,
                    brix::Window& window, brix::App& app) {
  const Theme& theme = Theme::global(app);
  const InputState& input = app.read_entity(state);
  // Disabling wins over a focus the state may still hold, which removes the ring, the selection
  // colour and the caret together.
  bool focused = !disabled && input.is_focused(window);

  brix::A11yProps a11y;
  a11y.value = brix::SharedString(input.value());
  if (!input.placeholder().empty()) a11y.placeholder = input.placeholder();
  brix::Div box = h_flex().id(id).role(host::a11y::Role::text_input).a11y(std::move(a11y));
  brix::StyleRefinement& style = box.style();
  style.size.height = brix::Length::pixels(kHeight);
  style.min_size.width = brix::Length::pixels(0);
  set_padding(style, px(kPaddingX), px(0));
  set_radius(style, theme.radius);
  set_border(style, px(1), focused ? theme.colors.ring : theme.colors.input);
  set_background(style, disabled ? theme.solid(theme.derived.disabled) : theme.colors.background);
  set_text(style, disabled ? theme.derived.disabled_foreground : theme.colors.foreground, theme.font_size);
  box = std::move(box).child(brix::AnyElement(value_line(input, focused, disabled, theme, window)));
  // Everything below makes the box interactive, so a disabled one leaves before it.
  if (disabled) return box;

  style.mouse_cursor = kTextCursor;
  box = std::move(box).track_focus(input.focus_handle());
  show_focus_ring(box, theme.colors.ring, theme.colors.background);
  listen_for_mouse(box, state);
  return box;
}

brix::Div step_button(const brix::ElementId& id, const brix::Entity<InputState>& state, StepDirection direction,
                      bool disabled, const Theme& theme, brix::App& app) {
  bool up = direction == StepDirection::increase;
  brix::Div button = v_flex().id(brix::ElementId::named_child(id, up ? "increase" : "decrease"));
  brix::StyleRefinement& style = button.style();
  style.flex_grow = 1;
  style.justify_content = brix::AlignContent::Center;
  set_size(style, brix::Length::pixels(20), brix::Length::automatic());
  set_radius(style, px(3));
  brix::Hsla tint = disabled ? theme.derived.disabled_foreground : theme.colors.muted_foreground;
  // Both buttons use the same down chevron; half a turn, pi radians, makes it point up.
  float turn = up ? 3.14159265f : 0.0f;
  button = std::move(button).child(brix::AnyElement(
      Icon(brix::SharedString(icons::kChevronDown)).color(tint).size(px(12)).rotate(turn).render(app)));
  if (disabled) return button;
  button = std::move(button).hover(background_only(theme.colors.secondary_hover));
  return std::move(button).on_click([state, direction](const brix::ClickEvent&, brix::ElementWindow&, brix::App& app) {
    // Keeps the click from going on to handlers further along.
    app.stop_propagation();
    // The button only announces the direction. The value stays as it is until whoever listens for
    // the event sets a new one.
    app.update_entity(
        state, [&](InputState&, brix::Context<InputState>& cx) { cx.emit(InputEvent(input_event::Step{direction})); });
  });
}

}  // namespace

brix::AnyElement TextInput::render(brix::Window& window, brix::App& app) && {
  brix::Div box = input_box(id_, state_, disabled_, window, app);
  if (width_) {
    box.style().size.width = brix::Length::pixels(width_->value);
  } else {
    box.style().flex_grow = 1;
    box.style().size.width = brix::Length::fraction(1.0f);
  }
  if (step_controls_) {
    const Theme& theme = Theme::global(app);
    box.style().padding.right = brix::DefiniteLength(px(2));
    brix::Div steps = v_flex();
    // 32 - 6 = 26 px, shared equally by the two growing buttons, 13 px each.
    steps.style().size.height = brix::Length::pixels(kHeight - 6);
    steps = std::move(steps)
                .child(brix::AnyElement(step_button(id_, state_, StepDirection::increase, disabled_, theme, app)))
                .child(brix::AnyElement(step_button(id_, state_, StepDirection::decrease, disabled_, theme, app)));
    box = std::move(box).child(brix::AnyElement(std::move(steps)));
  }
  if (disabled_) return brix::AnyElement(std::move(box));
  // The listeners wrap the finished box, step buttons included; a disabled input has already been
  // returned without them.
  return brix::AnyElement(InputListeners(state_, brix::AnyElement(std::move(box))));
}

TextInput number_input(brix::ElementId id, brix::Entity<InputState> state) {
  return TextInput(std::move(id), std::move(state)).width(px(128)).step_controls();
}

}  // namespace brix_kit

/*
 * Draws a select from a `SelectFrame`: the closed box with its text and chevron and, while open, a
 * drop-down with a query input above a scrolling list of rows. Nothing here changes the state
 * itself; clicks, keys, pointer moves and dismissals all go to the frame's `SelectActions`. The
 * box records its painted bounds in the shared anchor, and the drop-down, built before that paint,
 * is placed by the bounds of the frame before. Key and press listeners are added anew as a frame
 * is drawn, by the `ListeningBox` wrappers. Work that must wait for the frame to end is deferred.
 */
#include "kit/select/select_view.h"

#include <algorithm>
#include <utility>

#include "framework/app/app.h"
#include "framework/elements/anchored/anchored.h"
#include "framework/elements/deferred.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/input/text_input.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/select/listening_box.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

constexpr float kSelectHeight = 32;
constexpr float kRowHeight = 28;
// Used around the drop-down's content and also between the query and the rows.
constexpr float kPopupPadding = 4;
constexpr float kPopupGap = 4;
// How many rows the drop-down shows before it scrolls: Page Up and Page Down move by as many.
constexpr size_t kVisibleRows = 8;
// Over the tree, under what the kit's dialog layers draw.
constexpr uint64_t kPopupPriority = 1;

brix::Length px(float value) { return brix::Length::pixels(value); }

// The left and top edges count as inside, the right and bottom ones don't: for a box from x = 20
// and 160 wide, 20 is inside and 180 is outside.
bool contains(const brix::Bounds<brix::Pixels>& bounds, brix::Point<brix::Pixels> point) {
  return point.x.value >= bounds.origin.x.value && point.y.value >= bounds.origin.y.value &&
         point.x.value < (bounds.origin.x + bounds.size.width).value &&
         point.y.value < (bounds.origin.y + bounds.size.height).value;
}

// Gives the move a key stands for and how many rows it covers; nothing for a key that isn't the
// list's, which the caller then lets through. Home and End are taken too, so they move the
// highlight and not the query's caret.
std::optional<std::pair<ListKey, size_t>> list_key(std::string_view key) {
  if (key == "up") return std::pair{ListKey::up, size_t{1}};
  if (key == "down") return std::pair{ListKey::down, size_t{1}};
  if (key == "pageup") return std::pair{ListKey::page_up, kVisibleRows};
  if (key == "pagedown") return std::pair{ListKey::page_down, kVisibleRows};
  if (key == "home") return std::pair{ListKey::home, size_t{1}};
  if (key == "end") return std::pair{ListKey::end, size_t{1}};
  return std::nullopt;
}

// The drop-down's keys, heard before its query input hears them: the input keeps the
// others (letters, Left, Right, Backspace...).
void listen_to_list_keys(const std::shared_ptr<SelectActions>& actions, brix::ElementWindow& window) {
  window.add_key_listener([actions](const brix::PlatformInputEvent& event, brix::DispatchPhase phase,
                                    brix::ElementWindow& element_window, brix::App& app) {
    const auto* down = std::get_if<brix::KeyDownEvent>(&event);
    if (!down || phase != brix::DispatchPhase::Capture) return;
    const brix::Keystroke& keystroke = down->keystroke;
    // Chords with Control, Alt or the platform key are left to others. Shift isn't tested, so
    // Shift+Down moves the highlight as Down does.
    if (keystroke.modifiers.control || keystroke.modifiers.alt || keystroke.modifiers.platform) return;
    brix::Window& w = brix::drawing_window(element_window, "a select's drop-down");
    if (std::optional<std::pair<ListKey, size_t>> move = list_key(keystroke.key)) {
      actions->move(move->first, move->second, app);
    } else if (keystroke.key == "enter") {
      actions->confirm(w, app);
    } else if (keystroke.key == "escape") {
      actions->cancel(w, app);
    } else {
      // Returning before the stop below lets the key go on to the query input, which is how typing
      // still filters.
      return;
    }
    // Without this, a key the list has used would travel on to the query input and to the select
    // around it.
    app.stop_propagation();
  });
}

// Down on the focused, closed select opens it, as Enter and Space (its clicks) do.
void open_on_down(const std::shared_ptr<SelectActions>& actions, brix::FocusId focus, brix::ElementWindow& window) {
  window.add_key_listener([actions, focus](const brix::PlatformInputEvent& event, brix::DispatchPhase phase,
                                           brix::ElementWindow& element_window, brix::App& app) {
    const auto* down = std::get_if<brix::KeyDownEvent>(&event);
    // Heard in the bubble phase, so an open drop-down, which takes Down in the capture phase and
    // stops it, comes first. That is why `toggle` can serve to open here. The focus test keeps a
    // Down meant for another control from opening this select.
    if (!down || phase != brix::DispatchPhase::Bubble || element_window.focused_id() != focus) return;
    const brix::Keystroke& keystroke = down->keystroke;
    if (keystroke.key != "down" || keystroke.modifiers.control || keystroke.modifiers.shift) return;
    actions->toggle(brix::drawing_window(element_window, "a select"), app);
    app.stop_propagation();
  });
}

// Builds one row; `index` is its place in `frame.rows`. The highlight, which follows the keys and
// the pointer, is a background, and the selected row has a check mark, so one row can have both or
// either.
brix::Div row(const SelectFrame& frame, size_t index, const Theme& theme, brix::App& app) {
  bool highlighted = frame.highlighted == index;
  bool selected = frame.selected_row == index;
  brix::A11yProps a11y;
  a11y.selected = selected;
  // Positions are counted from 1: the first of three rows is 1 of 3.
  a11y.position_in_set = index + 1;
  a11y.size_of_set = frame.rows.size();
  a11y.label = frame.rows[index];
  brix::Div item = h_flex()
                       .id(brix::ElementId::named_integer(brix::SharedString::from_static("row"), index))
                       .role(host::a11y::Role::list_item)
                       .a11y(std::move(a11y));
  brix::StyleRefinement& style = item.style();
  style.size.height = px(kRowHeight);
  // The list's height is limited, and rows that could shrink would be squeezed into it instead of
  // overflowing and scrolling.
  style.flex_shrink = 0;
  style.justify_content = brix::AlignContent::SpaceBetween;
  set_padding(style, brix::Pixels(8), brix::Pixels(0));
  set_radius(style, theme.radius);
  if (highlighted) set_background(style, theme.colors.list_hover);
  style.text.white_space = brix::WhiteSpace::Nowrap;
  item = std::move(item).child(frame.rows[index]);
  if (selected) {
    item = std::move(item).child(brix::AnyElement(
        Icon(brix::SharedString::from_static(icons::kCheck)).color(theme.colors.foreground).small().render(app)));
  }
  // The handlers run after this function has returned, so they hold their own share of the actions
  // and not a reference to `frame`.
  std::shared_ptr<SelectActions> actions = frame.actions;
  return std::move(item)
      .on_mouse<brix::MouseMoveEvent>([actions, index](const brix::MouseMoveEvent&, brix::DispatchPhase phase,
                                                       const brix::Hitbox& hitbox, brix::ElementWindow& window,
                                                       brix::App& app) {
        // The listener can hear moves made elsewhere, so only the row under the pointer reports.
        // Nothing is reported when the pointer leaves, and the highlight stays on the last row.
        if (phase == brix::DispatchPhase::Bubble && window.is_hitbox_hovered(hitbox.id.value)) {
          actions->hover(index, app);
        }
      })
      .on_click([actions, index](const brix::ClickEvent&, brix::ElementWindow& window, brix::App& app) {
        // The drop-down is a child of the select's box, whose own click toggles it, so a row's
        // click must not travel on to the box.
        app.stop_propagation();
        actions->choose(index, brix::drawing_window(window, "a select's drop-down"), app);
      });
}

brix::Div rows(const SelectFrame& frame, const Theme& theme, brix::App& app) {
  brix::Div list = v_flex().id(brix::ElementId::named_child(frame.id, brix::SharedString::from_static("rows")));
  brix::StyleRefinement& style = list.style();
  // At most 28 * 8 = 224 px; a shorter list takes only what it needs, 84 px for three rows.
  style.max_size.height = px(kRowHeight * static_cast<float>(kVisibleRows));
  style.overflow.y = brix::Overflow::Scroll;
  style.overflow.x = brix::Overflow::Hidden;
  for (size_t index = 0; index < frame.rows.size(); ++index) {
    list = std::move(list).child(brix::AnyElement(row(frame, index, theme, app)));
  }
  // The scroll handle comes from the frame's owner, so the offset isn't lost when these elements
  // are built again.
  return std::move(list).track_scroll(frame.scroll);
}

// Closes the drop-down on a press outside it and outside the select (whose own click
// closes it), and when the focus went neither to the query nor back to the select.
struct Dismissal {
  std::shared_ptr<SelectActions> actions;
  brix::Bounds<brix::Pixels> anchor;
  brix::FocusId select_focus;
  brix::FocusId query_focus;

  // Called for each drawn frame of the open drop-down with the bounds it was given there. It
  // listens for presses, and checks the focus once on the spot, so a focus that moved away is
  // noticed at the next frame.
  void watch(brix::Bounds<brix::Pixels> popup, brix::ElementWindow& window, brix::App& app) const {
    window.on_mouse_event(
        [actions = actions, popup, anchor = anchor](const brix::MouseEvent& event, brix::DispatchPhase phase,
                                                    brix::ElementWindow& element_window, brix::App& app) {
          const auto* down = std::get_if<brix::MouseDownEvent>(&event);
          // Taken in the capture phase, before a control under the pointer can handle the press
          // and stop it.
          if (!down || phase != brix::DispatchPhase::Capture) return;
          // A press on the select is left to its click: closing here would let that click's toggle
          // open the drop-down again.
          if (contains(popup, down->position) || contains(anchor, down->position)) return;
          actions->dismiss(brix::drawing_window(element_window, "a select's drop-down"), app);
        });
    brix::FocusId focused = window.focused_id();
    if (focused == query_focus || focused == select_focus) return;
    // This runs while a frame is being drawn, so the state is changed only afterwards.
    window.defer(base::UniqueFunction<void(brix::ElementWindow&, brix::App&)>(
                     [actions = actions](brix::ElementWindow& element_window, brix::App& app) {
                       actions->dismiss(brix::drawing_window(element_window, "a select's drop-down"), app);
                     }),
                 app);
  }
};

// Builds the drop-down's elements, then wraps them from the inside out: the listeners need the
// popup's bounds, the anchoring places that box against the select, and the deferral draws it over
// the rest of the tree.
brix::AnyElement drop_down(const SelectFrame& frame, brix::Window& window, brix::App& app, const Theme& theme) {
  const InputState& query = app.read_entity(frame.query);
  brix::FocusId query_focus = query.focus_handle().id();
  brix::Bounds<brix::Pixels> anchor = frame.anchor->in_window();
  // Without a width of its own the drop-down is as wide as the select was last drawn.
  float width = frame.list_width ? frame.list_width->value : anchor.size.width.value;

  brix::A11yProps a11y;
  a11y.size_of_set = frame.rows.size();
  brix::Div popup = v_flex()
                        .id(brix::ElementId::named_child(frame.id, brix::SharedString::from_static("list")))
                        .role(host::a11y::Role::list)
                        .a11y(std::move(a11y));
  // Keeps the pointer from reaching whatever the popup covers.
  popup.interactivity().hitbox_behavior = brix::kHitboxBlocksAll;
  brix::StyleRefinement& style = popup.style();
  style.size.width = px(width);
  style.align_items = brix::AlignItems::Stretch;
  set_gap(style, brix::Pixels(kPopupPadding));
  set_padding(style, brix::Pixels(kPopupPadding), brix::Pixels(kPopupPadding));
  set_radius(style, theme.radius);
  set_border(style, brix::Pixels(1), theme.colors.border);
  set_background(style, theme.colors.popover);
  set_text(style, theme.colors.foreground, theme.font_size);
  style.box_shadow = {brix::BoxShadow{.color = brix::Hsla{0, 0, 0, theme.is_dark() ? 0.4f : 0.12f},
                                      .offset = {brix::Pixels(0), brix::Pixels(4)},
                                      .blur_radius = brix::Pixels(12),
                                      .spread_radius = brix::Pixels(0)}};
  popup = std::move(popup)
              .child(TextInput(brix::ElementId::named_child(frame.id, brix::SharedString::from_static("query")),
                               frame.query)
                         .render(window, app))
              .child(brix::AnyElement(rows(frame, theme, app)));
  // The callback runs later, when the popup's bounds are known, so it holds copies of the actions,
  // the anchor and the focus ids. The anchor is the same one the popup is placed by, so the press
  // check and the placement agree.
  ListeningBox listening(
      [dismissal = Dismissal{frame.actions, anchor, frame.focus.id(), query_focus}](
          brix::Bounds<brix::Pixels> bounds, brix::ElementWindow& element_window, brix::App& app) {
        listen_to_list_keys(dismissal.actions, element_window);
        dismissal.watch(bounds, element_window, app);
      },
      brix::AnyElement(std::move(popup)));

  brix::Anchored anchored;
  // The popup's top left corner goes 4 px under the select's bottom left one: a select at y = 20
  // and 32 px high puts it at 56. `KeepInWindow` applies when it doesn't fit there.
  anchored.placement = brix::AnchorPlacement{
      .anchor = brix::AnchorRect{anchor, brix::AnchorCorner::BottomLeft},
      .corner = brix::AnchorCorner::TopLeft,
      .offset = brix::Point<brix::Pixels>{brix::Pixels(0), brix::Pixels(kPopupGap)},
      .position_mode = brix::AnchorCoordinates::InWindow,
      .fit_mode = brix::KeepInWindow{},
  };
  anchored.children.emplace_back(std::move(listening));
  return brix::AnyElement(brix::deferred(brix::AnyElement(std::move(anchored)), kPopupPriority));
}

}  // namespace

// Takes the frame by value and hands copies of its shared parts to the handlers, which outlive
// this call. The box is styled first, then given its paint hook, and only an enabled select goes
// on to get focus, clicks and a drop-down.
brix::AnyElement render_select(SelectFrame frame, brix::Window& window, brix::App& app) {
  const Theme& theme = Theme::global(app);
  brix::A11yProps a11y;
  a11y.label = frame.text;
  a11y.expanded = frame.open;
  // A placeholder is not a choice, so it is given as the label but not as the value.
  if (!frame.placeholder) a11y.value = frame.text;
  brix::Div box = h_flex().id(frame.id).role(host::a11y::Role::combo_box).a11y(std::move(a11y));
  brix::StyleRefinement& style = box.style();
  style.size.height = px(kSelectHeight);
  // Without a given width the select fills its parent.
  style.size.width = frame.width ? brix::Length(*frame.width) : brix::Length::fraction(1);
  style.flex_shrink = 0;
  style.justify_content = brix::AlignContent::SpaceBetween;
  set_gap(style, brix::Pixels(6));
  set_padding(style, brix::Pixels(10), brix::Pixels(0));
  set_radius(style, theme.radius);
  set_border(style, brix::Pixels(1), frame.open ? theme.colors.ring : theme.colors.input);
  set_background(style, frame.disabled ? theme.solid(theme.derived.disabled) : theme.colors.background);
  // Disabled is tested first, so a disabled select showing its placeholder takes the disabled
  // colour. The chevron uses the same colour.
  brix::Hsla text_color = frame.disabled      ? theme.derived.disabled_foreground
                          : frame.placeholder ? theme.colors.muted_foreground
                                              : theme.colors.foreground;
  set_text(style, text_color, theme.font_size);
  style.text.white_space = brix::WhiteSpace::Nowrap;

  brix::Div label = brix::div().child(frame.text);
  label.style().overflow.x = brix::Overflow::Hidden;
  // A flex child doesn't shrink below its content by default; with a minimum of 0, long text is
  // cut off instead of pushing the chevron out of the box.
  label.style().min_size.width = px(0);
  label.style().flex_shrink = 1;
  box = std::move(box)
            .child(brix::AnyElement(std::move(label)))
            .child(brix::AnyElement(
                Icon(brix::SharedString::from_static(icons::kChevronDown)).color(text_color).small().render(app)));
  // The drop-down anchors to where the select was drawn last.
  // An open drop-down that stood where the select no longer is (the page scrolled, the
  // window resized) follows it in the next frame.
  box = std::move(box).paint_content(
      [anchor = frame.anchor, open = frame.open, actions = frame.actions](
          brix::Bounds<brix::Pixels> bounds, const brix::Style&, brix::ElementWindow& window, brix::App& app) {
        // Compared before `note` overwrites the old bounds. If the select moves from y = 20 to
        // 100, this frame's drop-down still stands by 20, and the redraw builds it from 100. In
        // that next frame the bounds are equal, so the redraws end.
        if (open && anchor->in_window() != bounds) {
          window.defer(base::UniqueFunction<void(brix::ElementWindow&, brix::App&)>(
                           [actions](brix::ElementWindow&, brix::App& app) { actions->redraw(app); }),
                       app);
        }
        // Recorded for closed and disabled selects too, so the first frame of an opened drop-down
        // already has a place to anchor to.
        anchor->note(bounds, window);
      });
  // Leaves before the focus, the click and the drop-down are added, so a disabled select shows no
  // drop-down even if the frame says it is open.
  if (frame.disabled) return brix::AnyElement(std::move(box));

  box = std::move(box)
            .track_focus(frame.focus)
            .on_click([actions = frame.actions](const brix::ClickEvent&, brix::ElementWindow& element_window,
                                                brix::App& app) {
              // Keeps a click on the select from also reaching the elements around it.
              app.stop_propagation();
              actions->toggle(brix::drawing_window(element_window, "a select"), app);
            });
  show_focus_ring(box, theme.colors.ring, theme.colors.background);
  if (frame.open) box = std::move(box).child(drop_down(frame, window, app, theme));
  // The wrapper is there only for the key listener, so the bounds it passes go unused.
  return brix::AnyElement(ListeningBox(
      [actions = frame.actions, focus = frame.focus.id()](brix::Bounds<brix::Pixels>, brix::ElementWindow& window,
                                                          brix::App&) { open_on_down(actions, focus, window); },
      brix::AnyElement(std::move(box))));
}

}  // namespace brix_kit

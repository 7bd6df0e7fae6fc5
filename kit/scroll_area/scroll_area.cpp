/*
 * Draws a child inside a clipping viewport, with one bar for each axis asked for. A render fetches
 * the state kept under the element's id, gives its handle to the viewport, then builds the bars
 * from the length, reach and offset that the same handle reports. thumb_span turns an offset into
 * a thumb position and dragged_offset turns thumb travel back into an offset, so a change to one
 * must be matched in the other. The thumb's listeners write the new offset to the handle and
 * refresh the window.
 */
#include "kit/scroll_area/scroll_area.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "framework/app/app.h"
#include "framework/window/window.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

constexpr float kBarThickness = 8;
constexpr float kBarInset = 2;
constexpr float kMinThumb = 24;

// What a scroll area keeps between frames: its scroll position and the drag of a thumb.
struct ScrollState {
  brix::ScrollHandle handle;
  struct Drag {
    bool vertical = true;
    float pointer = 0;  // where the press was, along the axis
    float offset = 0;   // the offset then
  };
  // Held by pointer so that the kept state, its copies and the listeners of successive frames all
  // see one drag. An empty optional means no thumb is held.
  std::shared_ptr<std::optional<Drag>> drag = std::make_shared<std::optional<Drag>>();
};

ScrollState scroll_state(brix::Window& window, const brix::ElementId& id) {
  brix::GlobalElementId global = window.with_element_id(id);
  window.pop_element_id();
  // The first call for an id finds nothing kept and starts fresh; later calls carry the kept state
  // on. The value returned is a copy, still joined to the kept one by the drag pointer.
  return window.with_element_state<ScrollState>(global, [](std::optional<ScrollState> kept, brix::Window&) {
    ScrollState state = kept ? std::move(*kept) : ScrollState{};
    return std::pair{state, std::optional(state)};
  });
}

float along(brix::Point<brix::Pixels> point, bool vertical) { return vertical ? point.y.value : point.x.value; }

brix::Div scrollbar(const brix::ElementId& id, bool vertical, const ScrollState& state, const Theme& theme) {
  const brix::ScrollHandle& handle = state.handle;
  float viewport = vertical ? handle.bounds().size.height.value : handle.bounds().size.width.value;
  float reach = vertical ? handle.max_offset().height.value : handle.max_offset().width.value;
  float offset = along(handle.offset(), vertical);
  brix::Div bar = brix::div().id(brix::ElementId::named_child(id, vertical ? "vertical" : "horizontal"));
  brix::StyleRefinement& style = bar.style();
  style.position = brix::Position::Absolute;
  if (vertical) {
    style.inset.top = style.inset.bottom = brix::Length::pixels(0);
    style.inset.right = brix::Length::pixels(kBarInset);
    style.size.width = brix::Length::pixels(kBarThickness);
  } else {
    style.inset.left = style.inset.right = brix::Length::pixels(0);
    style.inset.bottom = brix::Length::pixels(kBarInset);
    style.size.height = brix::Length::pixels(kBarThickness);
  }
  std::optional<ThumbSpan> span = thumb_span(viewport, reach, offset);
  // When the content fits, the bar stays an empty element without listeners, so no drag can start
  // from it.
  if (!span) return bar;

  brix::Div thumb = brix::div().id(brix::ElementId::named_child(id, vertical ? "vertical-thumb" : "horizontal-thumb"));
  brix::StyleRefinement& thumb_style = thumb.style();
  thumb_style.position = brix::Position::Absolute;
  if (vertical) {
    thumb_style.inset.top = brix::Length::pixels(span->start);
    set_size(thumb_style, brix::Length::fraction(1), brix::Length::pixels(span->length));
  } else {
    thumb_style.inset.left = brix::Length::pixels(span->start);
    set_size(thumb_style, brix::Length::pixels(span->length), brix::Length::fraction(1));
  }
  set_radius(thumb_style, brix::Pixels(kBarThickness / 2));
  set_background(thumb_style, theme.derived.scrollbar_thumb);
  thumb = std::move(thumb).hover(background_only(theme.derived.scrollbar_thumb_hover));
  auto drag = state.drag;
  thumb = std::move(thumb).on_mouse<brix::MouseDownEvent>(
      [drag, vertical, offset](const brix::MouseDownEvent& down, brix::DispatchPhase phase, const brix::Hitbox& hitbox,
                               brix::ElementWindow& window, brix::App& app) {
        if (phase != brix::DispatchPhase::Bubble || down.button != brix::MouseButton::Left) return;
        // The press must land on this thumb; one elsewhere is left for other listeners.
        if (!window.is_hitbox_hovered(hitbox.id.value)) return;
        *drag = ScrollState::Drag{vertical, along(down.position, vertical), offset};
        window.capture_pointer(hitbox.id.value);
        app.stop_propagation();
      });
  thumb = std::move(thumb).on_mouse<brix::MouseMoveEvent>(
      [drag, vertical, viewport, reach, handle](const brix::MouseMoveEvent& move, brix::DispatchPhase phase,
                                                const brix::Hitbox&, brix::ElementWindow& window, brix::App&) {
        // Both bars share one drag, so the axis check keeps the vertical thumb's listener from
        // acting on a horizontal drag, and the reverse.
        if (phase != brix::DispatchPhase::Bubble || !*drag || (*drag)->vertical != vertical) return;
        // A move without the left button held means the release was not heard here, so the drag
        // ends instead of following a free pointer.
        if (move.pressed_button != brix::MouseButton::Left) {
          drag->reset();
          return;
        }
        // Measured from the press, not from the last move: a pointer that overshoots the end and
        // comes back meets the thumb where it grabbed it.
        float moved = along(move.position, vertical) - (*drag)->pointer;
        // Starting from the current offset leaves the other axis as it is.
        brix::Point<brix::Pixels> next = handle.offset();
        brix::Pixels to(dragged_offset(viewport, reach, (*drag)->offset, moved));
        (vertical ? next.y : next.x) = to;
        handle.set_offset(next);
        window.refresh();
      });
  // There is no check of button, phase or position, so a release off the thumb ends the drag too.
  thumb = std::move(thumb).on_mouse<brix::MouseUpEvent>([drag](const brix::MouseUpEvent&, brix::DispatchPhase,
                                                               const brix::Hitbox&, brix::ElementWindow&,
                                                               brix::App&) { drag->reset(); });
  return std::move(bar).child(brix::AnyElement(std::move(thumb)));
}

}  // namespace

std::optional<ThumbSpan> thumb_span(float viewport, float max_offset, float offset) {
  float track = viewport - 2 * kBarInset;
  // A reach of half a pixel or less counts as fitting. The negated comparisons also turn NaN away.
  if (!(max_offset > 0.5f) || !(track > 0)) return std::nullopt;
  // The thumb takes the visible share of the track: a viewport of 100 with a reach of 300 gives 96
  // * 100 / 400 = 24. The lower bound is cut to the track because std::clamp needs its low bound
  // no greater than its high one: a viewport of 20 has a track of 16, which the thumb then fills.
  float length = std::clamp(track * viewport / (viewport + max_offset), std::min(kMinThumb, track), track);
  // Offsets run from 0 down to -max_offset, hence the sign; one outside that range pins the thumb
  // to an end.
  float progress = std::clamp(-offset / max_offset, 0.0f, 1.0f);
  return ThumbSpan{kBarInset + (track - length) * progress, length};
}

float dragged_offset(float viewport, float max_offset, float start_offset, float moved) {
  std::optional<ThumbSpan> span = thumb_span(viewport, max_offset, start_offset);
  // The free track is what the thumb can travel. It is zero when there is no thumb or the thumb
  // fills the track, and the early return then avoids dividing by it.
  float free = span ? viewport - 2 * kBarInset - span->length : 0;
  if (!(free > 0)) return start_offset;
  // Travel over the free track scales to the whole reach: with a viewport of 100 and a reach of
  // 300, 72 px are free, so moving 36 px from offset 0 gives -150.
  return std::clamp(start_offset - moved * max_offset / free, -max_offset, 0.0f);
}

brix::Div ScrollArea::render(brix::Window& window, brix::App& app) && {
  const Theme& theme = Theme::global(app);
  ScrollState state = scroll_state(window, id_);
  // The axes are bit flags, so Both (3) passes this test and the next.
  bool vertical = (static_cast<uint8_t>(axes_) & static_cast<uint8_t>(ScrollAxes::Vertical)) != 0;
  bool horizontal = (static_cast<uint8_t>(axes_) & static_cast<uint8_t>(ScrollAxes::Horizontal)) != 0;

  brix::Div viewport = brix::div().id(brix::ElementId::named_child(id_, "viewport")).track_scroll(state.handle);
  brix::StyleRefinement& viewport_style = viewport.style();
  set_size(viewport_style, brix::Length::fraction(1), brix::Length::fraction(1));
  viewport_style.overflow = {horizontal ? brix::Overflow::Scroll : brix::Overflow::Hidden,
                             vertical ? brix::Overflow::Scroll : brix::Overflow::Hidden};
  viewport = std::move(viewport).child(std::move(child_));

  brix::Div area = brix::div().id(id_);
  brix::StyleRefinement& style = area.style();
  // Makes the area the box that the absolutely positioned bars are inset from.
  style.position = brix::Position::Relative;
  set_size(style, brix::Length::fraction(1), brix::Length::fraction(1));
  // A zero minimum lets a flex parent shrink the area below its content's size, which leaves
  // something to scroll.
  style.min_size = {brix::Length::pixels(0), brix::Length::pixels(0)};
  area = std::move(area).child(brix::AnyElement(std::move(viewport)));
  // The bars follow the viewport as later siblings, so they lie over the content and take no room
  // from it.
  if (vertical) area = std::move(area).child(brix::AnyElement(scrollbar(id_, true, state, theme)));
  if (horizontal) area = std::move(area).child(brix::AnyElement(scrollbar(id_, false, state, theme)));
  return area;
}

}  // namespace brix_kit

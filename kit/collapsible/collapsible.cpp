/*
 * Draws a header and, below it, a drawer whose height is the spring's openness times the content's
 * measured height. The measurement is taken as a frame is laid out and kept in the window's
 * element state, so the next frame can use it.
 */
#include "kit/collapsible/collapsible.h"

#include <memory>
#include <span>

#include "framework/app/app.h"
#include "framework/window/window.h"
#include "kit/layout/flex.h"
#include "kit/motion/spring.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

// The height the content needed when it was last laid out, shared with the listener that
// measures it; none before its first layout.
using MeasuredHeight = std::shared_ptr<std::optional<float>>;

// The first call makes an empty cell and later ones return the same cell, so what the listener
// writes is seen by the next render. The pop takes off the id pushed just before.
MeasuredHeight measured_height(brix::Window& window, const brix::ElementId& id) {
  brix::GlobalElementId global = window.with_element_id(brix::ElementId::named_child(id, "measured-height"));
  window.pop_element_id();
  return window.with_element_state<MeasuredHeight>(global, [](std::optional<MeasuredHeight> kept, brix::Window&) {
    MeasuredHeight cell = kept ? *kept : std::make_shared<std::optional<float>>();
    return std::pair{cell, std::optional(cell)};
  });
}

}  // namespace

brix::Div Collapsible::render(brix::Window& window, brix::App& app) && {
  brix::Div column = v_flex().id(id_);
  if (header_) column = std::move(column).child(std::move(*header_));
  if (!content_) return column;

  // Scopes the spring and the height to this id; the pop has to come before either return below.
  window.push_element_id(id_);
  float openness = spring(window, app, "drawer", collapsed_ ? 0.0f : 1.0f, Theme::global(app).drawer_spring);
  MeasuredHeight measured = measured_height(window, id_);
  window.pop_element_id();
  // Closed and at rest: the content is not drawn at all.
  if (openness == 0) return column;

  brix::Div drawer = v_flex();
  drawer.style().overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
  // At openness 0.25 a 100 px content gets 25 px. Fully open there is no fixed height, so the
  // content may grow freely.
  if (openness < 1) drawer.style().size.height = brix::Length::pixels(openness * measured->value_or(0));
  brix::Div body = v_flex().child(std::move(*content_));
  // Without this the body would shrink to the drawer, and the shrunken height would be measured as
  // the content's need.
  body.style().flex_shrink = 0;
  drawer = std::move(drawer).child(brix::AnyElement(std::move(body)));
  drawer = std::move(drawer).on_children_prepainted(
      [measured](std::span<const brix::Bounds<brix::Pixels>> children, brix::ElementWindow&, brix::App&) {
        if (!children.empty()) *measured = children.front().size.height.value;
      });
  return std::move(column).child(brix::AnyElement(std::move(drawer)));
}

}  // namespace brix_kit

#pragma once

#include <cstdint>

#include "framework/elements/div/div.h"
#include "framework/window/element_id.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace brix_kit {

enum class ScrollAxes : uint8_t { Vertical = 1, Horizontal = 2, Both = 3 };

// A box that scrolls its child along the axes asked for, by the wheel or the touchpad, with a
// scrollbar per axis whose thumb can be dragged. The position is kept per id: a different id
// keeps a position of its own. Wheel events still reach the listeners around it. It fills its
// parent unless the caller sizes the element it renders.
class ScrollArea {
 public:
  ScrollArea(brix::ElementId id, brix::AnyElement child) : id_(std::move(id)), child_(std::move(child)) {}

  ScrollArea&& axes(ScrollAxes axes) && {
    axes_ = axes;
    return std::move(*this);
  }

  brix::Div render(brix::Window& window, brix::App& app) &&;

 private:
  brix::ElementId id_;
  brix::AnyElement child_;
  ScrollAxes axes_ = ScrollAxes::Vertical;
};

// Where a scrollbar's thumb lies along its track, from the viewport's length, the content's
// reach beyond it and the offset (zero or negative): its start and length, or none when the
// content fits.
struct ThumbSpan {
  float start = 0;
  float length = 0;
};
std::optional<ThumbSpan> thumb_span(float viewport, float max_offset, float offset);
// The offset a drag of the thumb by `moved` pixels gives, from the offset it started at.
float dragged_offset(float viewport, float max_offset, float start_offset, float moved);

}  // namespace brix_kit

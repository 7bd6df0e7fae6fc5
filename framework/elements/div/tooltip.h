#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include "base/borrow_cell.h"
#include "base/unique_function.h"
#include "framework/elements/element_window.h"
#include "framework/scheduler/task.h"
#include "framework/window/any_view.h"

namespace brix {

// Builds the view of an element's tooltip; none shows nothing.
using TooltipBuilder = base::UniqueFunction<std::optional<AnyView>(ElementWindow&, App&)>;

// What an element shows as its tooltip, and whether the pointer may move onto it.
struct TooltipSource {
  TooltipBuilder build;
  bool hoverable = false;
};

// A tooltip being shown: its view, the pointer position it was built at, and the check the
// window asks each frame whether it stays.
struct AnyTooltip {
  AnyView view;
  Point<Pixels> mouse_position;
  std::shared_ptr<TooltipCheck> check;
};
// The pointer rests on the element; dropping the task cancels the show.
struct TooltipWaitingForShow {
  Task<void> task;
};
struct TooltipVisible {
  AnyTooltip tooltip;
  bool hoverable = false;
};
// A hoverable tooltip that lost the pointer; the task hides it unless it comes back.
struct TooltipWaitingForHide {
  AnyTooltip tooltip;
  Task<void> task;
};
using ActiveTooltip = std::variant<TooltipWaitingForShow, TooltipVisible, TooltipWaitingForHide>;
using ActiveTooltipCell = base::BorrowCell<std::optional<ActiveTooltip>>;

inline constexpr Duration kDefaultTooltipShowDelay{std::chrono::milliseconds(500)};
inline constexpr Duration kTooltipHideDelay{std::chrono::milliseconds(500)};

// What the tooltip listeners of one element work with; built at its paint.
struct TooltipTarget {
  std::shared_ptr<ActiveTooltipCell> active;
  // The id of the request this element filed in this frame's prepaint.
  std::optional<uint64_t> tooltip_id;
  std::shared_ptr<TooltipSource> source;
  Hitbox hitbox;
  std::shared_ptr<base::BorrowCell<std::optional<MouseDownEvent>>> pending_mouse_down;
  Duration show_delay = kDefaultTooltipShowDelay;
  // Set while a tooltip opened by a long press is up.
  std::shared_ptr<base::BorrowCell<bool>> long_press;
};

// Registers the element's tooltip listeners: the pointer moving (shows after the delay,
// hides when it leaves), a press and a wheel turn away from the tooltip (hide it unless it is
// hoverable), and a long press (shows it at once, until the press ends).
void register_tooltip_listeners(TooltipTarget target, ElementWindow& window);

// Files the request of a shown tooltip with the window; answers its id.
std::optional<uint64_t> set_tooltip_on_window(const std::shared_ptr<ActiveTooltipCell>& active, ElementWindow& window);

// Builds and shows the tooltip at once; answers whether one is visible now. Shown for a long
// press, it stays while `long_press` is set, wherever the pointer is.
bool show_tooltip_now(const TooltipTarget& target, ElementWindow& window, App& app,
                      std::shared_ptr<base::BorrowCell<bool>> long_press = nullptr);

// Drops the tooltip state, redrawing when a tooltip was up.
void clear_active_tooltip(ActiveTooltipCell& active, ElementWindow& window);

}  // namespace brix

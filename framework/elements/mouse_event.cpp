#include "framework/elements/mouse_event.h"

#include "framework/app/app.h"

namespace brix {

std::optional<MouseEvent> as_mouse_event(const PlatformInputEvent& event) {
  return std::visit(
      [](const auto& e) -> std::optional<MouseEvent> {
        if constexpr (std::is_constructible_v<MouseEvent, decltype(e)>) {
          return MouseEvent(e);
        } else {
          return std::nullopt;
        }
      },
      event);
}

void dispatch_mouse_event(std::span<MouseListener> listeners, const MouseEvent& event, ElementWindow& window,
                          App& app) {
  for (MouseListener& listener : listeners) {
    listener(event, DispatchPhase::Capture, window, app);
    if (!app.propagating()) return;
  }
  for (auto it = listeners.rbegin(); it != listeners.rend() && app.propagating(); ++it) {
    (*it)(event, DispatchPhase::Bubble, window, app);
  }
}

}  // namespace brix

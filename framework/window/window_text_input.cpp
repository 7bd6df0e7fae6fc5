// The focused element's text-input handler, passed between the frames and the platform window.
#include <algorithm>

#include "framework/window/window.h"

namespace brix {

void Window::handle_input(const FocusHandle& focus, std::unique_ptr<PlatformInputHandler> handler) {
  if (focus.id() != focus_) return;
  next_frame_.input_handlers.push_back({focus.id(), std::move(handler)});
}

void Window::take_back_input_handler() {
  std::unique_ptr<PlatformInputHandler> handler = platform_window_->take_input_handler();
  if (!handler) return;
  // Someone else's handler: nothing of the last frame can be trusted to route text rightly.
  if (handler.get() != installed_input_handler_) full_redraw_ = true;
  std::vector<InputHandlerRecord>& records = rendered_frame_.input_handlers;
  auto empty = std::find_if(records.rbegin(), records.rend(), [](const InputHandlerRecord& r) { return !r.handler; });
  if (empty != records.rend()) {
    empty->handler = std::move(handler);
  } else {
    records.push_back({input_handler_owner_, std::move(handler)});
  }
  installed_input_handler_ = nullptr;
}

void Window::install_input_handler() {
  std::vector<InputHandlerRecord>& records = next_frame_.input_handlers;
  auto last = std::find_if(records.rbegin(), records.rend(), [](const InputHandlerRecord& r) { return r.handler != nullptr; });
  if (last == records.rend()) return;
  std::unique_ptr<PlatformInputHandler> handler = std::move(last->handler);
  input_handler_owner_ = last->element;
  installed_input_handler_ = handler.get();
  platform_window_->set_input_handler(std::move(handler));
}

}  // namespace brix

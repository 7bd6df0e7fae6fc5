#include "framework_windows/accessibility_link.h"

#include "host/win/message_loop.h"
#include "host/win/messages.h"

namespace brix_windows {

namespace win = host::win;

bool AccessibilityLink::wake() { return win::post_message(hwnd_, win::msg::get_object, 0, 0).ok(); }

bool AccessibilityLink::request_root() {
  base::Result<int64_t> answer = win::send_message(hwnd_, win::msg::get_object, 0, win::msg::object_id_root);
  return answer.ok() && answer.value() == 1;
}

bool AccessibilityLink::visit(const std::function<void(host::a11y::Adapter&)>& read) {
  std::shared_ptr<NativeWindowState> state = state_.lock();
  if (!state || state->destroyed) return false;
  auto adapter = state->accessibility.try_borrow_mut();
  if (!adapter || !**adapter) return false;
  read(***adapter);
  return true;
}

std::optional<std::pair<int32_t, int32_t>> AccessibilityLink::screen_origin() {
  std::optional<win::Point> origin = win::client_to_screen(hwnd_, win::Point{0, 0});
  if (!origin) return std::nullopt;
  return std::pair(origin->x, origin->y);
}

}  // namespace brix_windows

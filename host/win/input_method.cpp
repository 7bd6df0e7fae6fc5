#include "host/win/input_method.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "host/win/backend.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/window.h"

namespace host::win {
namespace {

struct WindowComposition {
  std::optional<Composition> composition;
  std::u16string result;
  std::optional<Point> composition_position;
  std::optional<Point> candidate_position;
};

std::mutex compositions_mutex;
std::unordered_map<WindowHandle, WindowComposition> compositions;

int64_t copy_out(const void* data, size_t size, void* buffer, uint32_t bytes) {
  if (buffer) std::memcpy(buffer, data, std::min<size_t>(size, bytes));
  return static_cast<int64_t>(size);
}

}  // namespace

std::optional<InputContext> imm_get_context(WindowHandle window) {
  if (!is_window(window)) return std::nullopt;
  return InputContext{window};
}

base::Result<void> imm_release_context(WindowHandle window, InputContext context) {
  if (context.window != window) return base::Error("the input context belongs to another window");
  return {};
}

int64_t imm_get_composition_string(InputContext context, uint32_t kind, void* buffer, uint32_t bytes) {
  std::lock_guard lock(compositions_mutex);
  auto found = compositions.find(context.window);
  if (found == compositions.end()) return -1;
  const WindowComposition& c = found->second;
  static const Composition none;
  const Composition& now = c.composition ? *c.composition : none;
  switch (kind) {
    case gcs::composition: return copy_out(now.text.data(), now.text.size() * 2, buffer, bytes);
    case gcs::result: return copy_out(c.result.data(), c.result.size() * 2, buffer, bytes);
    case gcs::attributes: return copy_out(now.attributes.data(), now.attributes.size(), buffer, bytes);
    case gcs::cursor: return now.cursor.value_or(0);
    default: return -1;
  }
}

base::Result<void> imm_set_composition_window(InputContext context, Point position) {
  if (!is_window(context.window)) return base::Error("invalid window handle");
  std::lock_guard lock(compositions_mutex);
  compositions[context.window].composition_position = position;
  return {};
}

base::Result<void> imm_set_candidate_window(InputContext context, Point position) {
  if (!is_window(context.window)) return base::Error("invalid window handle");
  {
    std::lock_guard lock(compositions_mutex);
    compositions[context.window].candidate_position = position;
  }
  auto backend = detail::backend();
  if (auto record = detail::find_window(context.window); record && backend)
    backend->place_input_method(*record, position);
  return {};
}

std::optional<Point> ime_candidate_position(WindowHandle window) {
  std::lock_guard lock(compositions_mutex);
  auto found = compositions.find(window);
  return found == compositions.end() ? std::nullopt : found->second.candidate_position;
}

base::Result<void> ime_update(WindowHandle window, const ImeUpdate& update) {
  if (!is_window(window)) return base::Error("invalid window handle");
  bool was_composing;
  {
    std::lock_guard lock(compositions_mutex);
    WindowComposition& c = compositions[window];
    was_composing = c.composition.has_value();
    c.result = update.result.value_or(u"");
    c.composition = update.composition;
  }
  if (!was_composing && !update.composition && !update.result) return {};  // nothing to clear
  if (!was_composing) TRY(send_message(window, msg::ime_start_composition, 0, 0));
  int64_t flags = 0;
  if (update.result) flags |= gcs::result;
  if (update.composition) {
    flags |= gcs::composition | gcs::attributes;
    if (update.composition->cursor) flags |= gcs::cursor;
  }
  TRY(send_message(window, msg::ime_composition, 0, flags));
  if (!update.composition) TRY(send_message(window, msg::ime_end_composition, 0, 0));
  return {};
}

namespace detail {
void forget_composition(WindowHandle window) {
  std::lock_guard lock(compositions_mutex);
  compositions.erase(window);
}
}  // namespace detail

}  // namespace host::win

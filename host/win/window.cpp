#include "host/win/window.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "host/win/backend.h"
#include "host/win/input_translator.h"
#include "host/win/messages.h"
#include "host/win/monitors.h"
#include "host/win/thread_queue.h"
#include "host/win/window_activation.h"
#include "host/win/window_registry.h"

namespace host::win {
namespace {

using detail::WindowRecord;

std::mutex classes_mutex;
std::unordered_map<std::string, std::shared_ptr<const detail::WindowClassEntry>>& classes() {
  static std::unordered_map<std::string, std::shared_ptr<const detail::WindowClassEntry>> map;
  return map;
}

std::shared_ptr<const detail::WindowClassEntry> find_class(const std::string& name) {
  std::lock_guard lock(classes_mutex);
  auto it = classes().find(name);
  return it == classes().end() ? nullptr : it->second;
}

int64_t send(const WindowRecord& record, uint32_t message, uint64_t wparam, int64_t lparam) {
  return detail::call_procedure(record, message, wparam, lparam);
}

void send_geometry(const WindowRecord& record, bool moved, bool sized) {
  Rect b = record.get_bounds();
  if (sized) {
    uint64_t kind = record.maximized ? msg::size_maximized : msg::size_restored;
    send(record, msg::size, kind, msg::pack_point(b.width, b.height));
  }
  if (moved) send(record, msg::move, 0, msg::pack_point(b.x, b.y));
}

// Sets the bounds and tells the native side and the procedure what changed.
void apply_bounds(WindowRecord& record, Rect next, bool keep_as_normal, bool tell_native = true) {
  Rect prev;
  {
    std::lock_guard lock(record.mutex);
    prev = record.bounds;
    record.bounds = next;
    if (keep_as_normal) record.normal_bounds = next;
  }
  bool moved = prev.x != next.x || prev.y != next.y;
  bool sized = prev.width != next.width || prev.height != next.height;
  if (tell_native && !record.message_only && (moved || sized)) detail::backend()->set_geometry(record, next);
  send_geometry(record, moved, sized);
}

Rect work_area_for(const WindowRecord& record) {
  auto monitor = monitor_from_window(record.handle, MonitorFallback::nearest);
  return monitor ? monitor->work_area : record.get_bounds();
}

void make_visible(WindowRecord& record, bool activate) {
  if (!record.visible) {
    send(record, msg::show_window, 1, 0);
    record.visible = true;
    if (!record.message_only && !record.minimized) detail::backend()->set_mapped(record, true);
    (void)invalidate(record.handle);
  }
  if (activate && !(record.get_ex_style() & ex_style::no_activate)) detail::activate_window(record.handle, false);
}

}  // namespace

namespace detail {

void note_native_bounds(WindowRecord& record, Rect bounds) {
  apply_bounds(record, bounds, !record.maximized && !record.minimized, false);
}

void note_native_state(WindowRecord& record, bool minimized, bool maximized) {
  bool was_minimized = record.minimized.exchange(minimized);
  bool was_maximized = record.maximized.exchange(maximized);
  if (was_minimized == minimized && was_maximized == maximized) return;
  if (minimized) {
    send(record, msg::size, msg::size_minimized, 0);
    if (active_window_of_thread() == record.handle) activate_window(WindowHandle{}, true);
  } else {
    send_geometry(record, false, true);
  }
}

}  // namespace detail

base::Result<void> register_class(WindowClass window_class) {
  if (window_class.name.empty()) return base::Error("a window class needs a name");
  if (!window_class.procedure) return base::Error("window class " + window_class.name + " has no procedure");
  std::lock_guard lock(classes_mutex);
  auto& map = classes();
  if (map.contains(window_class.name)) return base::Error("window class already registered: " + window_class.name);
  auto entry = std::make_shared<detail::WindowClassEntry>(
      detail::WindowClassEntry{window_class.name, std::move(window_class.procedure), std::move(window_class.icon)});
  map.emplace(entry->name, std::move(entry));
  return {};
}

bool is_class_registered(std::string_view name) { return find_class(std::string(name)) != nullptr; }

base::Result<WindowHandle> create_window(const CreateWindowRequest& request) {
  auto window_class = find_class(request.class_name);
  if (!window_class) return base::Error("window class not registered: " + request.class_name);
  if (request.owner && !detail::find_window(request.owner)) return base::Error("the owner window does not exist");
  detail::ThreadQueue* queue = TRY_CONTEXT(detail::current_queue(), "create window");

  auto record = std::make_shared<WindowRecord>();
  record->handle = detail::next_window_handle();
  record->thread = queue->id();
  record->queue = detail::current_queue_if_any();
  record->window_class = std::move(window_class);
  record->message_only = request.message_only;
  record->title = request.title;
  record->style = request.style & ~(style::visible | style::disabled);
  record->ex_style = request.ex_style;
  record->enabled = !(request.style & style::disabled);
  record->bounds = request.bounds;
  record->bounds.width = std::max(record->bounds.width, 0);
  record->bounds.height = std::max(record->bounds.height, 0);
  record->normal_bounds = record->bounds;
  record->owner = request.owner;

  std::shared_ptr<detail::Backend> native = detail::backend();
  if (!record->message_only) {
    TRY_CONTEXT(native->create_surface(*record), "create window");
    auto watched = native->watch_from_current_thread();
    if (!watched.ok()) {
      native->destroy_surface(*record);
      return std::move(watched).error().context("create window");
    }
  }
  detail::add_window(record);

  CreateInfo info{&request, request.create_param};
  auto info_param = static_cast<int64_t>(reinterpret_cast<intptr_t>(&info));
  if (send(*record, msg::nc_create, 0, info_param) == 0) {
    record->destroying = true;
    send(*record, msg::nc_destroy, 0, 0);
    detail::remove_window(record->handle);
    if (!record->message_only) native->destroy_surface(*record);
    return base::Error("window creation refused");
  }
  if (send(*record, msg::create, 0, info_param) == -1) {
    (void)destroy_window(record->handle);
    return base::Error("window creation refused");
  }
  if (record->destroying) return base::Error("the window was destroyed while it was created");
  send_geometry(*record, true, true);
  if (request.style & style::visible) show_window(record->handle, ShowCommand::show);
  return record->handle;
}

base::Result<void> destroy_window(WindowHandle window) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  if (record->destroying.exchange(true)) return {};

  for (auto& other : detail::windows_of_thread(record->thread)) {
    bool owned;
    {
      std::lock_guard lock(other->mutex);
      owned = other->owner == window;
    }
    if (owned) (void)destroy_window(other->handle);
  }
  if (record->visible && !record->message_only) detail::backend()->set_mapped(*record, false);
  detail::forget_window_state(window);
  send(*record, msg::destroy, 0, 0);
  if (auto queue = record->queue.lock()) queue->forget_window(window);
  if (!record->message_only) detail::backend()->destroy_surface(*record);
  send(*record, msg::nc_destroy, 0, 0);
  detail::remove_window(window);
  return {};
}

namespace {

// The move or size that a press on the window's own frame starts, by its hit-test code.
std::optional<MoveResizeEdge> frame_drag(int64_t hit) {
  switch (hit) {
    case msg::hit_caption:
      return MoveResizeEdge::move;
    case msg::hit_left:
      return MoveResizeEdge::left;
    case msg::hit_right:
      return MoveResizeEdge::right;
    case msg::hit_top:
      return MoveResizeEdge::top;
    case msg::hit_top_left:
      return MoveResizeEdge::top_left;
    case msg::hit_top_right:
      return MoveResizeEdge::top_right;
    case msg::hit_bottom:
      return MoveResizeEdge::bottom;
    case msg::hit_bottom_left:
      return MoveResizeEdge::bottom_left;
    case msg::hit_bottom_right:
      return MoveResizeEdge::bottom_right;
    default:
      return std::nullopt;
  }
}

}  // namespace

int64_t default_window_proc(WindowHandle window, uint32_t message, uint64_t wparam, int64_t) {
  switch (message) {
    case msg::close:
      (void)destroy_window(window);
      return 0;
    case msg::nc_hit_test:
      return msg::hit_client;
    case msg::nc_left_button_down:
      if (auto edge = frame_drag(static_cast<int64_t>(wparam))) (void)begin_move_resize(window, *edge);
      return 0;
    case msg::paint:
      validate(window);
      return 0;
    case msg::nc_create:
    case msg::query_end_session:
      return 1;
    default:
      return 0;
  }
}

bool is_window(WindowHandle window) {
  auto record = detail::find_window(window);
  return record && !record->destroying;
}

bool is_window_visible(WindowHandle window) {
  auto record = detail::find_window(window);
  return record && record->visible;
}

bool is_iconic(WindowHandle window) {
  auto record = detail::find_window(window);
  return record && record->minimized;
}

bool is_zoomed(WindowHandle window) {
  auto record = detail::find_window(window);
  return record && record->maximized && !record->minimized;
}

bool is_window_enabled(WindowHandle window) {
  auto record = detail::find_window(window);
  return record && record->enabled;
}

std::optional<ThreadId> window_thread(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return std::nullopt;
  return record->thread;
}

void set_user_data(WindowHandle window, uintptr_t value) {
  if (auto record = detail::find_window(window)) record->user_data = value;
}

uintptr_t user_data(WindowHandle window) {
  auto record = detail::find_window(window);
  return record ? record->user_data.load() : 0;
}

bool set_prop(WindowHandle window, std::string_view name, uintptr_t value) {
  auto record = detail::find_window(window);
  if (!record) return false;
  std::lock_guard lock(record->mutex);
  record->props[std::string(name)] = value;
  return true;
}

uintptr_t get_prop(WindowHandle window, std::string_view name) {
  auto record = detail::find_window(window);
  if (!record) return 0;
  std::lock_guard lock(record->mutex);
  auto it = record->props.find(std::string(name));
  return it == record->props.end() ? 0 : it->second;
}

uintptr_t remove_prop(WindowHandle window, std::string_view name) {
  auto record = detail::find_window(window);
  if (!record) return 0;
  std::lock_guard lock(record->mutex);
  auto node = record->props.extract(std::string(name));
  return node ? node.mapped() : 0;
}

bool show_window(WindowHandle window, ShowCommand command) {
  auto record = detail::find_own_window(window);
  if (!record || record->destroying) return false;
  bool was_visible = record->visible;
  auto native = detail::backend();
  switch (command) {
    case ShowCommand::hide:
      if (!was_visible) break;
      send(*record, msg::show_window, 0, 0);
      record->visible = false;
      if (!record->message_only) native->set_mapped(*record, false);
      if (detail::active_window_of_thread() == window) detail::activate_window(WindowHandle{}, false);
      break;
    case ShowCommand::minimize:
      if (!record->minimized) {
        record->minimized = true;
        if (!record->message_only && record->visible) native->iconify(*record);
        send(*record, msg::size, msg::size_minimized, 0);
        if (detail::active_window_of_thread() == window) detail::activate_window(WindowHandle{}, false);
      }
      make_visible(*record, false);
      break;
    case ShowCommand::show_maximized:
      if (record->minimized) {
        record->minimized = false;
        if (!record->message_only && record->visible) native->set_mapped(*record, true);
      }
      if (!record->maximized) {
        record->maximized = true;
        if (!record->message_only) native->apply_styles(*record);
        apply_bounds(*record, work_area_for(*record), false);
      }
      make_visible(*record, true);
      break;
    case ShowCommand::show_normal:
    case ShowCommand::restore: {
      bool was_minimized = record->minimized.exchange(false);
      if (was_minimized && !record->message_only && record->visible) native->set_mapped(*record, true);
      if (record->maximized && !was_minimized) {
        record->maximized = false;
        if (!record->message_only) native->apply_styles(*record);
        Rect normal;
        {
          std::lock_guard lock(record->mutex);
          normal = record->normal_bounds;
        }
        apply_bounds(*record, normal, false);
      } else if (was_minimized) {
        send_geometry(*record, false, true);
      }
      make_visible(*record, true);
      break;
    }
    case ShowCommand::show:
      make_visible(*record, true);
      break;
    case ShowCommand::show_no_activate:
      make_visible(*record, false);
      break;
  }
  return was_visible;
}

base::Result<void> set_window_pos(WindowHandle window, ZOrder z_order, Rect bounds, PositionFlags flags) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  Rect next = record->get_bounds();
  if (!flags.no_move) {
    next.x = bounds.x;
    next.y = bounds.y;
  }
  if (!flags.no_size) {
    next.width = std::max(bounds.width, 0);
    next.height = std::max(bounds.height, 0);
  }
  if (!record->message_only && z_order != ZOrder::unchanged) {
    {
      std::lock_guard lock(record->mutex);
      if (z_order == ZOrder::topmost) record->ex_style |= ex_style::topmost;
      if (z_order == ZOrder::not_topmost) record->ex_style &= ~ex_style::topmost;
      record->kept_at_bottom = z_order == ZOrder::bottom;
    }
    detail::backend()->restack(*record, z_order);
  }
  apply_bounds(*record, next, !record->maximized && !record->minimized);
  // After the new bounds: whether the window now fills a monitor is part of its frame.
  if (!record->message_only && flags.frame_changed) detail::backend()->apply_styles(*record);
  if (!flags.no_activate && record->visible && !(record->get_ex_style() & ex_style::no_activate))
    detail::activate_window(window, false);
  return {};
}

std::optional<Rect> window_rect(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return std::nullopt;
  return record->get_bounds();
}

std::optional<Rect> client_rect(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return std::nullopt;
  Rect b = record->get_bounds();
  return Rect{0, 0, b.width, b.height};
}

std::optional<Placement> window_placement(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return std::nullopt;
  Placement p;
  p.state = record->minimized   ? ShowCommand::minimize
            : record->maximized ? ShowCommand::show_maximized
                                : ShowCommand::show_normal;
  std::lock_guard lock(record->mutex);
  p.normal_bounds = record->normal_bounds;
  return p;
}

base::Result<void> set_window_placement(WindowHandle window, const Placement& placement) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  bool normal = !record->maximized && !record->minimized;
  {
    std::lock_guard lock(record->mutex);
    record->normal_bounds = placement.normal_bounds;
  }
  if (normal) apply_bounds(*record, placement.normal_bounds, true);
  show_window(window, placement.state);
  return {};
}

std::optional<Point> client_to_screen(WindowHandle window, Point p) {
  auto bounds = window_rect(window);
  if (!bounds) return std::nullopt;
  return Point{p.x + bounds->x, p.y + bounds->y};
}

std::optional<Point> screen_to_client(WindowHandle window, Point p) {
  auto bounds = window_rect(window);
  if (!bounds) return std::nullopt;
  return Point{p.x - bounds->x, p.y - bounds->y};
}

base::Result<void> set_window_text(WindowHandle window, std::string_view text) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  {
    std::lock_guard lock(record->mutex);
    record->title = std::string(text);
  }
  if (!record->message_only) detail::backend()->set_title(*record);
  return {};
}

base::Result<void> flash_window(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return base::Error("invalid window handle");
  if (!record->message_only) detail::backend()->request_attention(*record);
  return {};
}

void message_beep() { detail::backend()->bell(); }

std::string window_text(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return {};
  std::lock_guard lock(record->mutex);
  return record->title;
}

uint32_t window_style(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return 0;
  std::lock_guard lock(record->mutex);
  return record->style | (record->visible ? style::visible : 0) | (record->enabled ? 0 : style::disabled);
}

uint32_t window_ex_style(WindowHandle window) {
  auto record = detail::find_window(window);
  return record ? record->get_ex_style() : 0;
}

namespace {

// Changes what the layer keeps of the window's look, under the record's lock, and has the
// native window follow.
template <class Change>
base::Result<void> change_look(WindowHandle window, Change change) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  {
    std::lock_guard lock(record->mutex);
    change(*record);
  }
  if (!record->message_only) detail::backend()->apply_styles(*record);
  return {};
}

}  // namespace

base::Result<void> set_app_drawn_frame(WindowHandle window, bool app_drawn) {
  return change_look(window, [&](detail::WindowRecord& record) { record.app_drawn_frame = app_drawn; });
}

base::Result<void> set_input_region(WindowHandle window, std::vector<Rect> region) {
  return change_look(window, [&](detail::WindowRecord& record) { record.input_region = std::move(region); });
}

base::Result<void> set_window_shape(WindowHandle window, std::vector<Rect> shape) {
  return change_look(window, [&](detail::WindowRecord& record) { record.shape = std::move(shape); });
}

uint32_t set_window_style(WindowHandle window, uint32_t new_style) {
  auto record = detail::find_own_window(window);
  if (!record) return 0;
  uint32_t previous = window_style(window);
  {
    std::lock_guard lock(record->mutex);
    record->style = new_style & ~(style::visible | style::disabled);
  }
  record->enabled = !(new_style & style::disabled);
  if (!record->message_only) detail::backend()->apply_styles(*record);
  return previous;
}

uint32_t set_window_ex_style(WindowHandle window, uint32_t new_ex_style) {
  auto record = detail::find_own_window(window);
  if (!record) return 0;
  uint32_t previous;
  {
    std::lock_guard lock(record->mutex);
    previous = record->ex_style;
    record->ex_style = new_ex_style;
  }
  if (!record->message_only) detail::backend()->apply_styles(*record);
  return previous;
}

WindowHandle window_owner(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return {};
  std::lock_guard lock(record->mutex);
  return record->owner;
}

base::Result<void> set_window_owner(WindowHandle window, WindowHandle owner) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  if (owner && (owner == window || !detail::find_window(owner))) return base::Error("the owner window does not exist");
  {
    std::lock_guard lock(record->mutex);
    record->owner = owner;
  }
  if (!record->message_only) detail::backend()->apply_styles(*record);
  return {};
}

bool enable_window(WindowHandle window, bool enable) {
  auto record = detail::find_own_window(window);
  if (!record) return false;
  bool was_disabled = !record->enabled.exchange(enable);
  if (!enable && detail::active_window_of_thread() == window) detail::activate_window(WindowHandle{}, false);
  return was_disabled;
}

base::Result<void> begin_move_resize(WindowHandle window, MoveResizeEdge edge) {
  auto record = detail::find_own_window(window);
  if (!record || record->destroying) return base::Error("not a window of this thread");
  if (!record->visible) return base::Error("the window is not shown");
  Point pointer = cursor_position();
  if (!record->message_only && detail::backend()->begin_native_move_resize(*record, edge, pointer)) return {};
  detail::track_move_resize(*record, edge, pointer);
  return {};
}

base::Result<void> track_mouse_leave(WindowHandle window) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  record->track_leave = true;
  return {};
}

base::Result<void> invalidate(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return base::Error("invalid window handle");
  if (record->message_only) return base::Error("a message-only window cannot paint");
  auto queue = record->queue.lock();
  if (!queue) return base::Error("the window's thread has ended");
  queue->request_paint(window);
  return {};
}

void validate(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return;
  if (auto queue = record->queue.lock()) queue->cancel_paint(window);
}

Point cursor_position() {
  if (auto p = detail::backend()->pointer_position()) return *p;
  return detail::last_pointer_position();
}

bool pointer_reaches_window(WindowHandle window) {
  auto record = detail::find_window(window);
  return record && detail::backend()->pointer_reaches(*record);
}

bool shows_transparency(WindowHandle window) {
  auto record = detail::find_window(window);
  return record && detail::backend()->shows_transparency(*record);
}

std::optional<ForeignWindow> desktop_window() {
  std::optional<uint32_t> found = detail::backend()->desktop_window();
  if (!found) return std::nullopt;
  return ForeignWindow{*found};
}

base::Result<void> set_foreign_owner(WindowHandle window, std::optional<ForeignWindow> owner) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  {
    std::lock_guard lock(record->mutex);
    record->foreign_owner = owner ? owner->x_window : 0;
  }
  if (!record->message_only) detail::backend()->apply_styles(*record);
  return {};
}

uint32_t dpi_for_window(WindowHandle window) {
  if (!detail::find_window(window)) return 96;
  return detail::backend()->dpi();
}

std::optional<NativeSurface> native_surface(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record || !record->x_window) return std::nullopt;
  return NativeSurface{record->x_window, record->visual_id, record->depth};
}

}  // namespace host::win

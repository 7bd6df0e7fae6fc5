#include "host/win/x11_drag_drop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "host/win/window_registry.h"
#include "host/win/x11_log_target.h"

namespace host::win::detail {
namespace {

constexpr uint32_t kVersion = 5;
// Older sources put their state elsewhere and leave out timestamps.
constexpr uint32_t kOldestVersion = 3;
// A file list longer than this (4 MiB) is refused rather than read in pieces.
constexpr uint32_t kMaxListWords = 1 << 20;

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::shared_ptr<DropTarget> drop_target_of_x(xcb_window_t window) {
  auto record = find_window_by_x(window);
  if (!record) return nullptr;
  std::lock_guard lock(record->mutex);
  return record->drop_target;
}

// The receiver lives as long as the connection, which outlives every window it serves.
bool still_open(xcb_window_t window) {
  auto record = find_window_by_x(window);
  return record && !record->destroying;
}

Point unpack_root_point(uint32_t word) {
  return Point{static_cast<int16_t>(word >> 16), static_cast<int16_t>(word & 0xFFFF)};
}

}  // namespace

XdndReceiver::XdndReceiver(xcb_connection_t* connection) : connection_(connection) {
  atoms_ = Atoms{intern(connection, "XdndAware"),      intern(connection, "XdndEnter"),
                 intern(connection, "XdndPosition"),   intern(connection, "XdndStatus"),
                 intern(connection, "XdndLeave"),      intern(connection, "XdndDrop"),
                 intern(connection, "XdndFinished"),   intern(connection, "XdndSelection"),
                 intern(connection, "XdndTypeList"),   intern(connection, "XdndActionCopy"),
                 intern(connection, "text/uri-list"),  intern(connection, "KIVORA_XDND_FILES")};
}

void XdndReceiver::set_aware(xcb_window_t window, bool aware) {
  if (aware) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atoms_.aware, XCB_ATOM_ATOM, 32, 1, &kVersion);
  } else {
    xcb_delete_property(connection_, window, atoms_.aware);
    forget_window(window);
  }
  xcb_flush(connection_);
}

void XdndReceiver::forget_window(xcb_window_t window) {
  std::lock_guard lock(mutex_);
  drags_.erase(window);
}

bool XdndReceiver::handle_client_message(const xcb_client_message_event_t& event) {
  if (event.format != 32) return false;
  xcb_atom_t type = event.type;
  if (type == atoms_.enter) run_for_window(event.window, &XdndReceiver::on_enter, event);
  else if (type == atoms_.position) run_for_window(event.window, &XdndReceiver::on_position, event);
  else if (type == atoms_.leave) run_for_window(event.window, &XdndReceiver::on_leave, event);
  else if (type == atoms_.drop) run_for_window(event.window, &XdndReceiver::on_drop, event);
  else return false;
  return true;
}

bool XdndReceiver::handle_selection_notify(const xcb_selection_notify_event_t& event) {
  if (event.selection != atoms_.selection) return false;
  auto record = find_window_by_x(event.requestor);
  if (!record) return true;
  xcb_window_t target = event.requestor;
  xcb_atom_t property = event.property;
  run_on_window_thread(*record, [this, target, property] {
    if (still_open(target)) on_file_list(target, property);
  });
  return true;
}

void XdndReceiver::run_for_window(xcb_window_t target,
                                  void (XdndReceiver::*step)(xcb_window_t, const xcb_client_message_event_t&),
                                  const xcb_client_message_event_t& event) {
  auto record = find_window_by_x(target);
  if (!record) return;
  run_on_window_thread(*record, [this, target, step, event] {
    if (still_open(target)) (this->*step)(target, event);
  });
}

XdndReceiver::Drag* XdndReceiver::drag_of(xcb_window_t target) {
  std::lock_guard lock(mutex_);
  auto it = drags_.find(target);
  return it == drags_.end() ? nullptr : &it->second;
}

void XdndReceiver::on_enter(xcb_window_t target, const xcb_client_message_event_t& event) {
  uint32_t version = event.data.data32[1] >> 24;
  if (version < kOldestVersion) {
    LOG_DEBUG(kX11Log, "ignoring a drag of XDND version {}", version);
    return;
  }
  Drag drag;
  drag.source = event.data.data32[0];
  std::vector<xcb_atom_t> types;
  if (event.data.data32[1] & 1) {
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> list(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, drag.source, atoms_.type_list, XCB_ATOM_ATOM, 0, 1024),
        nullptr));
    if (list && list->format == 32) {
      auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
      types.assign(atoms, atoms + xcb_get_property_value_length(list.get()) / 4);
    }
  } else {
    types = {event.data.data32[2], event.data.data32[3], event.data.data32[4]};
  }
  drag.data.offers_files = std::find(types.begin(), types.end(), atoms_.uri_list) != types.end();
  drag.data_ready = !drag.data.offers_files;
  if (drag.data.offers_files) {
    xcb_convert_selection(connection_, target, atoms_.selection, atoms_.uri_list, atoms_.transfer, XCB_CURRENT_TIME);
    xcb_flush(connection_);
  }
  std::lock_guard lock(mutex_);
  drags_[target] = std::move(drag);
}

void XdndReceiver::on_position(xcb_window_t target, const xcb_client_message_event_t& event) {
  Drag* drag = drag_of(target);
  if (!drag || drag->source != event.data.data32[0]) return;
  drag->position = unpack_root_point(event.data.data32[2]);
  if (!drag->entered) {
    // The target hears the drag once it can be told what is dragged.
    if (drag->data_ready) enter_target(target, *drag);
    else send_status(target, *drag, false);
    return;
  }
  std::shared_ptr<DropTarget> receiver = drop_target_of_x(target);
  DropEffect effect = receiver ? receiver->drag_over(*drag->position) : DropEffect::none;
  if ((drag = drag_of(target))) send_status(target, *drag, effect != DropEffect::none);
}

void XdndReceiver::on_leave(xcb_window_t target, const xcb_client_message_event_t& event) {
  Drag* drag = drag_of(target);
  if (!drag || drag->source != event.data.data32[0]) return;
  bool entered = drag->entered;
  forget_window(target);
  if (!entered) return;
  if (std::shared_ptr<DropTarget> receiver = drop_target_of_x(target)) receiver->drag_leave();
}

void XdndReceiver::on_drop(xcb_window_t target, const xcb_client_message_event_t& event) {
  Drag* drag = drag_of(target);
  if (!drag || drag->source != event.data.data32[0]) return;
  if (!drag->data_ready) {
    drag->drop_waiting = true;
    return;
  }
  finish_drop(target, *drag);
}

void XdndReceiver::on_file_list(xcb_window_t target, xcb_atom_t property) {
  Drag* drag = drag_of(target);
  if (!drag || drag->data_ready) return;
  if (property == XCB_ATOM_NONE) {
    drag->data.files_error = "the drag source gave no file list";
  } else {
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 1, target, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxListWords),
        nullptr));
    if (!reply) {
      drag->data.files_error = "the file list could not be read";
    } else if (reply->bytes_after > 0 || reply->format != 8) {
      drag->data.files_error = "the file list is too large or not text";
    } else {
      std::string_view text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                            static_cast<size_t>(xcb_get_property_value_length(reply.get())));
      drag->data.files = local_paths_from_uri_list(text);
    }
  }
  drag->data_ready = true;
  if (!drag->entered && drag->position) enter_target(target, *drag);
  if ((drag = drag_of(target)) && drag->drop_waiting) finish_drop(target, *drag);
}

void XdndReceiver::enter_target(xcb_window_t target, Drag& drag) {
  drag.entered = true;
  DragData data = drag.data;
  Point at = *drag.position;
  std::shared_ptr<DropTarget> receiver = drop_target_of_x(target);
  DropEffect effect = receiver ? receiver->drag_enter(data, at) : DropEffect::none;
  if (Drag* still = drag_of(target)) send_status(target, *still, effect != DropEffect::none);
}

void XdndReceiver::finish_drop(xcb_window_t target, Drag& drag) {
  if (!drag.entered && drag.position) enter_target(target, drag);
  Drag* current = drag_of(target);
  if (!current) return;
  xcb_window_t source = current->source;
  DragData data = current->data;
  Point at = current->position.value_or(Point{});
  forget_window(target);
  std::shared_ptr<DropTarget> receiver = drop_target_of_x(target);
  DropEffect effect = receiver ? receiver->drop(data, at) : DropEffect::none;
  bool accepted = effect != DropEffect::none;
  send_to_source(source, atoms_.finished, {target, accepted ? 1u : 0u, accepted ? atoms_.action_copy : 0u, 0, 0});
}

void XdndReceiver::send_status(xcb_window_t target, const Drag& drag, bool accept) {
  // Bit 1: keep sending positions, so each move reaches the target.
  send_to_source(drag.source, atoms_.status,
                 {target, (accept ? 1u : 0u) | 2u, 0, 0, accept ? atoms_.action_copy : 0u});
}

void XdndReceiver::send_to_source(xcb_window_t source, xcb_atom_t type, const uint32_t (&data)[5]) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = source;
  message.type = type;
  std::copy(std::begin(data), std::end(data), message.data.data32);
  xcb_send_event(connection_, 0, source, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
}

}  // namespace host::win::detail

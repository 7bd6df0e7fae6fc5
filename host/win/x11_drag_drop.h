#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "host/win/drop_target.h"

namespace host::win::detail {

// The receiving side of XDND (version 5) for the windows that registered a drop target.
// Events are taken on the thread that reads the connection; the drag itself runs on the
// target window's thread, where its drop target is called.
class XdndReceiver {
 public:
  explicit XdndReceiver(xcb_connection_t* connection);

  // Advertises (or withdraws) the protocol on a top-level window.
  void set_aware(xcb_window_t window, bool aware);
  // Whether the event belonged to a drag (it is then handled).
  bool handle_client_message(const xcb_client_message_event_t& event);
  bool handle_selection_notify(const xcb_selection_notify_event_t& event);
  // The window is gone: its drag, if any, is forgotten.
  void forget_window(xcb_window_t window);

  struct Atoms {
    xcb_atom_t aware, enter, position, status, leave, drop, finished, selection, type_list, action_copy, uri_list,
        transfer;
  };

 private:
  // One drag over one of our windows.
  struct Drag {
    xcb_window_t source = 0;
    bool data_ready = false;     // the file list arrived, failed, or is not offered
    DragData data{};
    std::optional<Point> position{};  // the last one, screen coordinates
    bool entered = false;        // the target heard drag_enter
    bool drop_waiting = false;   // the drop came before the file list
  };

  void on_enter(xcb_window_t target, const xcb_client_message_event_t& event);
  void on_position(xcb_window_t target, const xcb_client_message_event_t& event);
  void on_leave(xcb_window_t target, const xcb_client_message_event_t& event);
  void on_drop(xcb_window_t target, const xcb_client_message_event_t& event);
  void on_file_list(xcb_window_t target, xcb_atom_t property);
  // The target hears the drag enter at the last position.
  void enter_target(xcb_window_t target, Drag& drag);
  void finish_drop(xcb_window_t target, Drag& drag);
  void send_status(xcb_window_t target, const Drag& drag, bool accept);
  void run_for_window(xcb_window_t target, void (XdndReceiver::*step)(xcb_window_t, const xcb_client_message_event_t&),
                      const xcb_client_message_event_t& event);
  Drag* drag_of(xcb_window_t target);
  void send_to_source(xcb_window_t source, xcb_atom_t type, const uint32_t (&data)[5]);

  xcb_connection_t* connection_;
  Atoms atoms_{};
  std::mutex mutex_;
  // By target window; touched on the target window's thread, the map under the lock.
  std::unordered_map<xcb_window_t, Drag> drags_;
};

}  // namespace host::win::detail

#pragma once

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.h"
#include "host/win/clipboard.h"

namespace host::win::detail {

// The CLIPBOARD selection on the shared connection: owned by one of our windows, whose
// requests are served where the connection's events are read (the loop of the window's
// thread); content larger than one request goes out in increments (INCR).
class X11Clipboard {
 public:
  explicit X11Clipboard(xcb_connection_t* connection);

  base::Result<void> offer(xcb_window_t owner, std::vector<ClipboardTargetData> targets);
  // Reads our own content from memory, another program's through a connection of its own, so
  // that the loop serving our requests is never waited on.
  base::Result<std::unique_ptr<ClipboardReading>> open();

  // Whether the event was the clipboard's (it is then handled).
  bool handle_selection_request(const xcb_selection_request_event_t& event);
  bool handle_selection_clear(const xcb_selection_clear_event_t& event);
  bool handle_property(const xcb_property_notify_event_t& event);

 private:
  // A target that goes out in pieces, each after the requestor deleted the one before.
  struct Increment {
    xcb_atom_t type;
    std::shared_ptr<const std::string> bytes;
    size_t sent = 0;
    bool finished = false;  // the closing empty piece is out
  };

  xcb_atom_t atom(const std::string& name);
  // Puts the target's bytes on the requestor's property; false when it is not offered.
  bool answer(const xcb_selection_request_event_t& event, xcb_atom_t property);
  void send_next_piece(xcb_window_t requestor, xcb_atom_t property, Increment& increment);

  xcb_connection_t* connection_;
  xcb_atom_t clipboard_, targets_, incr_;
  size_t piece_size_;

  std::mutex mutex_;
  xcb_window_t owner_ = XCB_NONE;                                                    // under mutex_
  std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> content_;  // under mutex_
  std::unordered_map<std::string, xcb_atom_t> atoms_;                                // under mutex_
  std::map<std::pair<xcb_window_t, xcb_atom_t>, Increment> increments_;              // under mutex_
};

}  // namespace host::win::detail

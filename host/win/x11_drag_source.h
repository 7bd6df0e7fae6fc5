#pragma once

// A second X client that drags files onto a window through XDND, as a file manager does:
// for tests of the receiving side. It runs on its own thread with its own connection.
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::win::testing {

struct DragOutcome {
  std::vector<uint32_t> status_flags;  // of each XdndStatus, in order (bit 0: accepted)
  bool finished = false;
  bool accepted = false;  // what XdndFinished said
  bool data_requested = false;
};

struct DragScript {
  uint32_t target = 0;                 // the X window that advertises XdndAware
  std::vector<std::pair<int16_t, int16_t>> path;  // root positions, one XdndPosition each
  std::string type = "text/uri-list";
  std::string data;                    // what the selection answers
  bool leave_instead_of_drop = false;
};

class XdndDragSource {
 public:
  static DragOutcome run(const std::string& display, const DragScript& script) {
    XdndDragSource source(display);
    return source.perform(script);
  }

 private:
  explicit XdndDragSource(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
  ~XdndDragSource() {
    // A round trip first: the server then has delivered everything this client sent.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    xcb_disconnect(c_);
  }

  xcb_atom_t atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : 0;
  }

  void send(uint32_t target, xcb_atom_t type, uint32_t l0, uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = target;
    m.type = type;
    m.data.data32[0] = l0;
    m.data.data32[1] = l1;
    m.data.data32[2] = l2;
    m.data.data32[3] = l3;
    m.data.data32[4] = l4;
    xcb_send_event(c_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(c_);
  }

  // Serves selection requests until a client message of the type arrives (or 10 s pass).
  bool wait_for(xcb_atom_t type, DragOutcome& outcome, const DragScript& script) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      xcb_generic_event_t* event = xcb_poll_for_event(c_);
      if (!event) {
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&fd, 1, 100);
        continue;
      }
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
      uint8_t kind = event->response_type & 0x7F;
      if (kind == XCB_SELECTION_REQUEST) {
        auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
        outcome.data_requested = true;
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = XCB_ATOM_NONE;
        if (request->target == data_type_) {
          xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request->requestor, request->property, data_type_, 8,
                              static_cast<uint32_t>(script.data.size()), script.data.data());
          notify.property = request->property;
        }
        xcb_send_event(c_, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(c_);
        continue;
      }
      if (kind != XCB_CLIENT_MESSAGE) continue;
      auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
      if (message->type == status_) outcome.status_flags.push_back(message->data.data32[1]);
      if (message->type == finished_) {
        outcome.finished = true;
        outcome.accepted = message->data.data32[1] & 1;
      }
      if (message->type == type) return true;
    }
    return false;
  }

  DragOutcome perform(const DragScript& script) {
    DragOutcome outcome;
    if (xcb_connection_has_error(c_)) return outcome;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    uint32_t source = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, source, screen->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    status_ = atom("XdndStatus");
    finished_ = atom("XdndFinished");
    data_type_ = atom(script.type.c_str());
    xcb_atom_t selection = atom("XdndSelection"), copy = atom("XdndActionCopy");
    xcb_set_selection_owner(c_, source, selection, XCB_CURRENT_TIME);
    send(script.target, atom("XdndEnter"), source, 5u << 24, data_type_, 0, 0);
    for (auto [x, y] : script.path) {
      uint32_t packed = (static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16) | static_cast<uint16_t>(y);
      send(script.target, atom("XdndPosition"), source, 0, packed, XCB_CURRENT_TIME, copy);
      if (!wait_for(status_, outcome, script)) return outcome;
    }
    if (script.leave_instead_of_drop) {
      send(script.target, atom("XdndLeave"), source, 0, 0, 0, 0);
      xcb_flush(c_);
      return outcome;
    }
    send(script.target, atom("XdndDrop"), source, 0, XCB_CURRENT_TIME, 0, 0);
    wait_for(finished_, outcome, script);
    return outcome;
  }

  xcb_connection_t* c_;
  xcb_atom_t status_ = 0, finished_ = 0, data_type_ = 0;
};

}  // namespace host::win::testing

#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/pass_key.h"
#include "base/result.h"
#include "host/win/cursor.h"
#include "host/win/monitors.h"
#include "host/win/types.h"
#include "host/win/x11_clipboard.h"
#include "host/win/x11_cursors.h"
#include "host/win/x11_drag_drop.h"
#include "host/win/x11_input2.h"
#include "host/win/x11_input_method.h"

namespace host::win::detail {

// A reply of xcb, freed with the C allocator that made it.
struct FreeWithFree {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeWithFree>;

// The window behind the X window an event names; none, with a Debug line, when it is not one
// of ours (any more): events for windows already destroyed are dropped.
WindowHandle event_window(xcb_window_t window, const char* event);

// The 32-bit values of a property another client wrote; none, with a Debug line, when the
// property is missing or is not made of 32-bit values of the expected type.
std::optional<std::vector<uint32_t>> property_words(const xcb_get_property_reply_t* reply, xcb_atom_t type,
                                                    const char* name);

// The atoms the layer uses, interned once per connection.
struct Atoms {
  xcb_atom_t wm_protocols, wm_delete_window, wm_state, wm_change_state, wm_transient_for, utf8_string, net_wm_name,
      net_wm_pid, net_wm_ping, net_wm_state, net_wm_state_above, net_wm_state_below, net_wm_state_fullscreen,
      net_wm_state_demands_attention, net_wm_state_skip_taskbar, net_wm_state_skip_pager, net_wm_state_sticky,
      net_wm_state_hidden, net_wm_state_maximized_vert, net_wm_state_maximized_horz, net_wm_window_type,
      net_wm_window_type_normal, net_wm_window_type_utility, net_wm_window_type_dialog, net_wm_window_type_desktop,
      net_client_list, net_workarea, net_current_desktop, net_active_window, motif_wm_hints, resource_manager,
      net_wm_icon;
};

// One connection to the X server, shared by every thread. Reading and translating events
// happens under its lock; requests may be made from any thread (xcb is thread-safe).
class XConnection {
 public:
  static base::Result<std::shared_ptr<XConnection>> open();
  XConnection(base::PassKey<XConnection>, xcb_connection_t* connection, xcb_screen_t* screen);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* raw() const { return connection_; }
  // Tells this connection from earlier ones, whose descriptor numbers it may reuse.
  uint64_t serial() const { return serial_; }
  xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return screen_->root; }
  const Atoms& atoms() const { return atoms_; }
  int fd() const { return xcb_get_file_descriptor(connection_); }

  // A 32-bit TrueColor visual with its colormap, for windows with per-pixel alpha.
  struct ArgbVisual {
    xcb_visualid_t visual;
    xcb_colormap_t colormap;
  };
  std::optional<ArgbVisual> argb_visual() const { return argb_; }
  bool has_shape() const { return has_shape_; }
  // The pointer through XInput 2 when the server has it (smooth scrolling); else null.
  const XInput2* input2() const { return input2_.get(); }
  XdndReceiver& drag_drop() { return *xdnd_; }
  X11Clipboard& clipboard() { return *clipboard_; }

  xcb_cursor_t cursor(Cursor cursor);
  uint32_t dpi();
  base::Result<std::vector<Monitor>> monitors();

  // Reads the events that arrived (from the socket when `readable`, else only those xcb
  // already holds) and hands them to the input translator. False once the connection has
  // broken (the server went away): nothing will arrive on it again.
  [[nodiscard]] bool pump(bool readable);

  // Remembers the request that last changed a window's geometry: notifications the server
  // made before it handled that request are stale and are not reported as changes.
  void note_configure_request(xcb_window_t window, unsigned int sequence);
  void forget_window(xcb_window_t window);
  // Where the window's text caret is (client pixels), for the input method's candidates.
  void place_input_method(xcb_window_t window, Point caret);

 private:
  void intern_atoms();
  void find_argb_visual();
  void set_up_extensions();
  base::Result<void> load_keymap();
  void handle(const xcb_generic_event_t* event);
  void handle_configure(const xcb_configure_notify_event_t* event);
  void handle_property(const xcb_property_notify_event_t* event);
  void keep_at_bottom(xcb_window_t window);
  void handle_xkb(const xcb_generic_event_t* event);
  void handle_key(const xcb_key_press_event_t* event);
  void deliver_key_event(const xcb_key_press_event_t* event);
  std::optional<std::string> atom_name(xcb_atom_t atom);

  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  std::unique_ptr<XCursors> cursors_;
  uint64_t serial_;
  Atoms atoms_{};
  std::optional<ArgbVisual> argb_;
  bool has_shape_ = false;
  uint8_t randr_event_base_ = 0;
  bool has_randr_ = false;
  uint8_t xkb_event_base_ = 0;
  int32_t keyboard_device_ = -1;
  uint32_t last_dpi_ = 96;  // read by the event handler only
  std::unique_ptr<XdndReceiver> xdnd_;
  std::unique_ptr<X11Clipboard> clipboard_;
  std::unique_ptr<XInput2> input2_;  // its state under event_mutex_
  std::unique_ptr<XimClient> xim_;   // none when no input method is named

  std::mutex event_mutex_;
  bool loss_logged_ = false;  // under event_mutex_

  std::mutex configure_mutex_;
  std::unordered_map<xcb_window_t, unsigned int> last_configure_;
};

}  // namespace host::win::detail

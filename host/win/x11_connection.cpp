/*
 * Runs a connection to the X server. XConnection::open connects, gathers what later steps rely on
 * (atoms, a 32-bit visual, extensions, the keymap) and returns the shared object. After that pump
 * takes events off the connection and handle routes them to the input method, the extension
 * handlers, the clipboard, drag and drop, or the deliver and broadcast functions that reach our
 * windows. Keys may take a detour through the input method, which can hand them back to
 * deliver_key_event. Event handling is serialised by event_mutex_, noted geometry requests are
 * guarded by configure_mutex_, and the keyboard state is used under lock_keyboard.
 */
#include "host/win/x11_connection.h"

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
// xkb.h names a struct member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/log.h"
#include "host/win/backend.h"
#include "host/win/input_translator.h"
#include "host/win/messages.h"
#include "host/win/window_registry.h"
#include "host/win/x11_log_target.h"
#include "host/win/xkb_keyboard.h"

namespace host::win::detail {
// Events can still be queued for a window that has left the registry, so a null handle is a normal
// outcome here: it is logged at debug level and callers drop the event.
WindowHandle event_window(xcb_window_t window, const char* event) {
  WindowHandle h = handle_by_x(window);
  if (!h) LOG_DEBUG(kX11Log, "{} event for window 0x{:x}, which is not one of ours (any more): ignored", event, window);
  return h;
}

// Keeps two cases apart: nullopt means the property is absent or of another type or format, while
// an empty vector means it exists and holds nothing. The length xcb reports is in bytes, so three
// atoms come as 12 and give 12 / 4 = 3 words.
std::optional<std::vector<uint32_t>> property_words(const xcb_get_property_reply_t* reply, xcb_atom_t type,
                                                    const char* name) {
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  if (reply->type != type || reply->format != 32) {
    LOG_DEBUG(kX11Log, "{} has type {} and format {}, not 32-bit values of type {}: ignored", name, reply->type,
              reply->format, type);
    return std::nullopt;
  }
  const auto* words = static_cast<const uint32_t*>(xcb_get_property_value(reply));
  return std::vector<uint32_t>(words, words + xcb_get_property_value_length(reply) / 4);
}

base::Result<std::shared_ptr<XConnection>> XConnection::open() {
  // A write to a server that has gone away must fail, so that the loop ends the session as it
  // does when the connection reads its end, rather than a broken pipe ending the process.
  signal(SIGPIPE, SIG_IGN);
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  // xcb_connect reports failure through a connection object in an error state, and that object
  // still has to be released with xcb_disconnect.
  if (!connection || xcb_connection_has_error(connection)) {
    if (connection) xcb_disconnect(connection);
    return base::Error("cannot connect to the X server");
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // The display name chooses the screen. Asking for screen 1 on a server that has only screen 0
  // runs the iterator out, which rem == 0 shows below.
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(connection);
    return base::Error("the X server has no such screen");
  }
  // The order of these steps matters: dpi() reads a property by an atom that intern_atoms fills
  // in. A keymap that cannot be loaded is only a warning, and the connection is then used without
  // it.
  auto x = std::make_shared<XConnection>(base::PassKey<XConnection>(), connection, it.data);
  x->intern_atoms();
  x->find_argb_visual();
  x->set_up_extensions();
  x->xdnd_ = std::make_unique<XdndReceiver>(connection);
  x->clipboard_ = std::make_unique<X11Clipboard>(connection);
  x->last_dpi_ = x->dpi();
  if (auto keymap = x->load_keymap(); !keymap.ok()) LOG_WARN(kX11Log, "keyboard: {}", keymap.error().to_string());
  // The callback gets a plain pointer because xim_ belongs to this connection; a shared_ptr held
  // in it would keep the connection alive through its own member.
  XConnection* self = x.get();
  x->xim_ = XimClient::start(connection, screen_number,
                             [self](const xcb_key_press_event_t* e) { self->deliver_key_event(e); });
  xcb_flush(connection);
  return x;
}

XConnection::XConnection(base::PassKey<XConnection>, xcb_connection_t* connection, xcb_screen_t* screen)
    : connection_(connection), screen_(screen), cursors_(std::make_unique<XCursors>(connection, screen)) {
  // The counter is shared by the whole process and atomic, so connections made on different
  // threads still get different serials; the first one gets 2.
  static std::atomic<uint64_t> next_serial{2};
  serial_ = next_serial.fetch_add(1);
}

XConnection::~XConnection() {
  cursors_.reset();  // its theme reader still talks to the server
  xim_.reset();      // it says goodbye to the input method
  xcb_disconnect(connection_);
}

// Sends the requests for all names first and collects the replies afterwards, so the wait is about
// one round trip instead of one per name. Replies are matched to slots by index, which is why
// cookies must be filled in the order of entries. A request that fails leaves XCB_ATOM_NONE in its
// slot.
void XConnection::intern_atoms() {
  struct Entry {
    xcb_atom_t* slot;
    const char* name;
  };
  Atoms& a = atoms_;
  const Entry entries[] = {
      {&a.wm_protocols, "WM_PROTOCOLS"},
      {&a.wm_delete_window, "WM_DELETE_WINDOW"},
      {&a.wm_state, "WM_STATE"},
      {&a.wm_change_state, "WM_CHANGE_STATE"},
      {&a.wm_transient_for, "WM_TRANSIENT_FOR"},
      {&a.utf8_string, "UTF8_STRING"},
      {&a.net_wm_name, "_NET_WM_NAME"},
      {&a.net_wm_pid, "_NET_WM_PID"},
      {&a.net_wm_ping, "_NET_WM_PING"},
      {&a.net_wm_state, "_NET_WM_STATE"},
      {&a.net_wm_state_above, "_NET_WM_STATE_ABOVE"},
      {&a.net_wm_state_below, "_NET_WM_STATE_BELOW"},
      {&a.net_wm_state_fullscreen, "_NET_WM_STATE_FULLSCREEN"},
      {&a.net_wm_state_demands_attention, "_NET_WM_STATE_DEMANDS_ATTENTION"},
      {&a.net_wm_state_skip_taskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
      {&a.net_wm_state_skip_pager, "_NET_WM_STATE_SKIP_PAGER"},
      {&a.net_wm_state_sticky, "_NET_WM_STATE_STICKY"},
      {&a.net_wm_state_hidden, "_NET_WM_STATE_HIDDEN"},
      {&a.net_wm_state_maximized_vert, "_NET_WM_STATE_MAXIMIZED_VERT"},
      {&a.net_wm_state_maximized_horz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
      {&a.net_wm_window_type, "_NET_WM_WINDOW_TYPE"},
      {&a.net_wm_window_type_normal, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {&a.net_wm_window_type_utility, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {&a.net_wm_window_type_dialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
      {&a.net_wm_window_type_desktop, "_NET_WM_WINDOW_TYPE_DESKTOP"},
      {&a.net_client_list, "_NET_CLIENT_LIST"},
      {&a.net_workarea, "_NET_WORKAREA"},
      {&a.net_current_desktop, "_NET_CURRENT_DESKTOP"},
      {&a.net_active_window, "_NET_ACTIVE_WINDOW"},
      {&a.motif_wm_hints, "_MOTIF_WM_HINTS"},
      {&a.resource_manager, "RESOURCE_MANAGER"},
      {&a.net_wm_icon, "_NET_WM_ICON"},
  };
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const Entry& e : entries)
    cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(e.name)), e.name));
  for (size_t i = 0; i < cookies.size(); ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
    *entries[i].slot = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
}

// Takes the first TrueColor visual of depth 32 and leaves argb_ as it was when the screen has
// none. The colormap is created along with it because a window whose visual differs from its
// parent's cannot inherit the parent's colormap.
void XConnection::find_argb_visual() {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen_); depths.rem; xcb_depth_next(&depths)) {
    if (depths.data->depth != 32) continue;
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
      if (visuals.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR) continue;
      xcb_colormap_t colormap = xcb_generate_id(connection_);
      xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, colormap, screen_->root, visuals.data->visual_id);
      argb_ = ArgbVisual{visuals.data->visual_id, colormap};
      return;
    }
  }
}

void XConnection::set_up_extensions() {
  // Property changes on the root window are what handle_property's first branch lives on: the work
  // area and the resource string that carries the DPI.
  uint32_t root_mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &root_mask);

  // has_randr_ is set only once the version reply has arrived, because handle compares event types
  // with randr_event_base_ on the strength of that flag. The version is also negotiated before any
  // other RandR request, as the extension demands.
  if (const auto* randr = xcb_get_extension_data(connection_, &xcb_randr_id); randr && randr->present) {
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
    if (version) {
      has_randr_ = true;
      randr_event_base_ = randr->first_event;
      xcb_randr_select_input(connection_, screen_->root,
                             XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                 XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
  }
  if (const auto* shape = xcb_get_extension_data(connection_, &xcb_shape_id); shape && shape->present)
    has_shape_ = true;
  input2_ = XInput2::set_up(connection_);
}

// Runs once while the connection opens and again whenever the server reports a new keyboard or
// map. The current keyboard is replaced only after the context, keymap and state have all been
// created, so a failure before that leaves the earlier one in use.
base::Result<void> XConnection::load_keymap() {
  uint8_t event_base = 0;
  // This has to succeed before the other xkb_x11 calls. If it fails at the first load,
  // xkb_event_base_ is not assigned here and no keymap is read.
  if (!xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &event_base, nullptr))
    return base::Error("the X server has no XKB extension");
  xkb_event_base_ = event_base;
  keyboard_device_ = xkb_x11_get_core_keyboard_device_id(connection_);
  if (keyboard_device_ < 0) return base::Error("the X server reports no core keyboard");

  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return base::Error("create the keyboard context");
  xkb_keymap* keymap =
      xkb_x11_keymap_new_from_device(context, connection_, keyboard_device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_state* state = keymap ? xkb_x11_state_new_from_device(keymap, connection_, keyboard_device_) : nullptr;
  // Until XkbKeyboard takes them over, the context and keymap are ours to release. A null state
  // covers both failures, so the keymap is released only if it was made.
  if (!state) {
    if (keymap) xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return base::Error("read the X server's keymap");
  }
  auto keyboard = std::make_unique<XkbKeyboard>(context, keymap, state);
  // The lock keys may already be on when we connect or when the map changes, so their toggles
  // start from the server's state instead of waiting for a key press.
  set_key_toggled(vk::capital, keyboard->caps_lock_on());
  set_key_toggled(vk::numlock, keyboard->num_lock_on());
  set_keyboard(std::move(keyboard));

  constexpr uint16_t events =
      XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  constexpr uint16_t map_parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                 XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                 XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                 XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  xcb_xkb_select_events_details_t details{};
  xcb_xkb_select_events_aux(connection_, static_cast<xcb_xkb_device_spec_t>(keyboard_device_), events, 0, 0, map_parts,
                            map_parts, &details);
  // Held keys then repeat as presses alone, so a repeat can be told from a new press.
  constexpr uint32_t repeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  // The reply is fetched only to complete the request and is freed unread; a null reply is fine
  // for free.
  free(xcb_xkb_per_client_flags_reply(
      connection_,
      xcb_xkb_per_client_flags(connection_, static_cast<xcb_xkb_device_spec_t>(keyboard_device_), repeat, repeat, 0, 0,
                               0),
      nullptr));
  return {};
}

xcb_cursor_t XConnection::cursor(Cursor cursor) { return cursors_->get(cursor); }

// A fixed override wins. Otherwise the value comes from the Xft.dpi line of the root window's
// resource string, and 96 stands in when the property cannot be read or holds no usable line.
uint32_t XConnection::dpi() {
  if (std::optional<uint32_t> fixed = dpi_override()) return *fixed;
  // The length is counted in 32-bit units, so 1 << 16 allows up to 256 KiB of resources.
  xcb_get_property_cookie_t cookie =
      xcb_get_property(connection_, 0, screen_->root, atoms_.resource_manager, XCB_ATOM_STRING, 0, 1 << 16);
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
  if (!reply) return 96;
  std::string resources(static_cast<const char*>(xcb_get_property_value(reply.get())),
                        static_cast<size_t>(xcb_get_property_value_length(reply.get())));
  size_t at = 0;
  // Walks the text line by line. A last line without a newline ends at the string's size, and at
  // then becomes size + 1, which ends the loop.
  while (at < resources.size()) {
    size_t end = resources.find('\n', at);
    if (end == std::string::npos) end = resources.size();
    std::string_view line(resources.data() + at, end - at);
    at = end + 1;
    constexpr std::string_view key = "Xft.dpi:";
    if (!line.starts_with(key)) continue;
    // strtod skips the blanks after the colon and gives 0 for text that is no number, which the
    // range check rejects so that the search goes on. Adding 0.5 rounds to the nearest integer:
    // 143.6 becomes 144.1 and then 144.
    double value = std::strtod(std::string(line.substr(key.size())).c_str(), nullptr);
    if (value >= 1 && value <= 10000) return static_cast<uint32_t>(value + 0.5);
  }
  return 96;
}

// Keeps only the newest request for each window. handle_configure compares notifications with it
// and ignores those the server sent before it had processed that request.
void XConnection::note_configure_request(xcb_window_t window, unsigned int sequence) {
  std::lock_guard lock(configure_mutex_);
  last_configure_[window] = sequence;
}

// The noted sequence has to go with the window, or a later window that is given the same X id
// would be judged by it.
void XConnection::forget_window(xcb_window_t window) {
  xdnd_->forget_window(window);
  if (xim_) xim_->forget(window);
  std::lock_guard lock(configure_mutex_);
  last_configure_.erase(window);
}

// With readable set, the socket is read too; without it, only events xcb has already queued are
// taken, such as those that came in while a reply was awaited. event_mutex_ stays held while
// handlers run, so two threads never handle events of this connection at once. False means the
// connection is lost.
bool XConnection::pump(bool readable) {
  std::lock_guard lock(event_mutex_);
  for (;;) {
    xcb_generic_event_t* event = readable ? xcb_poll_for_event(connection_) : xcb_poll_for_queued_event(connection_);
    if (!event) break;
    handle(event);
    std::free(event);
  }
  // Checked after the queue is empty, so events that arrived before the break are still handled.
  // The exchange below logs the loss once, however often pump is called again.
  int error = xcb_connection_has_error(connection_);
  if (error == 0) return true;
  if (!std::exchange(loss_logged_, true))
    LOG_ERROR(kX11Log, "the connection to the X server broke (xcb error {}); ending the session", error);
  return false;
}

void XConnection::place_input_method(xcb_window_t window, Point caret) {
  if (xim_) xim_->place(window, caret);
}

void XConnection::handle(const xcb_generic_event_t* event) {
  // The input method comes first because its own protocol travels as ordinary events on this
  // connection; what it claims must not reach the handlers below.
  if (xim_ && xim_->filter(const_cast<xcb_generic_event_t*>(event))) return;
  // The top bit only marks events sent by another client. A client message sent that way arrives
  // as 0xA1 and becomes 0x21, that is 33, its plain type.
  uint8_t type = event->response_type & 0x7F;
  if (has_randr_ &&
      (type == randr_event_base_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randr_event_base_ + XCB_RANDR_NOTIFY)) {
    broadcast(msg::display_change, screen_->root_depth,
              msg::pack_point(screen_->width_in_pixels, screen_->height_in_pixels));
    return;
  }
  // XKB uses a single event code for all its notifications, and handle_xkb tells them apart by the
  // second byte. A base of zero means the extension was not set up.
  if (xkb_event_base_ && type == xkb_event_base_) {
    handle_xkb(event);
    return;
  }
  if (input2_ && input2_->handle(event)) return;
  switch (type) {
    case XCB_EXPOSE: {
      auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
      // count says how many exposures are still to follow. A burst of three carries 2, 1 and 0,
      // and only the last is delivered, so the window is told once.
      if (e->count == 0)
        if (WindowHandle h = event_window(e->window, "an exposure")) deliver_expose(h);
      break;
    }
    case XCB_CONFIGURE_NOTIFY:
      handle_configure(reinterpret_cast<const xcb_configure_notify_event_t*>(event));
      break;
    case XCB_PROPERTY_NOTIFY: {
      auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      // The clipboard is asked first because a requestor deleting the property is the signal to
      // send the next piece of a large transfer, and that requestor's window need not be ours.
      if (!clipboard_->handle_property(*e)) handle_property(e);
      break;
    }
    case XCB_SELECTION_REQUEST:
      clipboard_->handle_selection_request(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
      break;
    case XCB_SELECTION_CLEAR:
      clipboard_->handle_selection_clear(*reinterpret_cast<const xcb_selection_clear_event_t*>(event));
      break;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      handle_key(reinterpret_cast<const xcb_key_press_event_t*>(event));
      break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
      if (WindowHandle h = event_window(e->event, "a button"))
        deliver_button(
            {.window = h, .client = {e->event_x, e->event_y}, .screen = {e->root_x, e->root_y}, .time_ms = e->time},
            e->detail, type == XCB_BUTTON_PRESS);
      break;
    }
    case XCB_MOTION_NOTIFY: {
      auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
      if (WindowHandle h = event_window(e->event, "a motion"))
        deliver_pointer({.window = h,
                         .kind = PointerKind::move,
                         .client = {e->event_x, e->event_y},
                         .screen = {e->root_x, e->root_y},
                         .time_ms = e->time});
      break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
      auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
      // Crossings caused by a pointer grab starting or ending are skipped, since the pointer has
      // not moved between windows.
      if (e->mode != XCB_NOTIFY_MODE_NORMAL) break;
      if (input2_ && type == XCB_ENTER_NOTIFY) input2_->pointer_entered();
      if (WindowHandle h = event_window(e->event, "a crossing"))
        deliver_pointer({.window = h,
                         .kind = type == XCB_ENTER_NOTIFY ? PointerKind::enter : PointerKind::leave,
                         .client = {e->event_x, e->event_y},
                         .screen = {e->root_x, e->root_y},
                         .time_ms = e->time});
      break;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      auto* e = reinterpret_cast<const xcb_focus_in_event_t*>(event);
      // A keyboard grab, for example for a window manager's shortcut, takes the focus only for a
      // while; passing these on would make windows flicker between active and inactive.
      if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB) break;
      // This detail is reported because the pointer is inside the window while the focus follows
      // the pointer or the root, not because the window was given the focus.
      if (e->detail == XCB_NOTIFY_DETAIL_POINTER) break;
      if (WindowHandle h = event_window(e->event, "a focus")) {
        if (xim_) xim_->focus(e->event, type == XCB_FOCUS_IN);
        deliver_focus(h, type == XCB_FOCUS_IN);
      }
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
      // Drag and drop also speaks in client messages, so it has the first look; what remains
      // matters only as a WM_PROTOCOLS message.
      if (xdnd_->handle_client_message(*e)) break;
      if (e->type != atoms_.wm_protocols || e->format != 32) break;
      if (e->data.data32[0] == atoms_.wm_delete_window) {
        if (WindowHandle h = event_window(e->window, "a close request")) deliver_close(h);
      } else if (e->data.data32[0] == atoms_.net_wm_ping) {
        // The answer is the same message with its window changed to the root and its data
        // untouched, so the window manager can match it to its question. Without an answer it may
        // take the window for hung.
        xcb_client_message_event_t reply = *e;
        reply.response_type = XCB_CLIENT_MESSAGE;
        reply.window = screen_->root;
        xcb_send_event(connection_, 0, screen_->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&reply));
        xcb_flush(connection_);
      }
      break;
    }
    case XCB_SELECTION_NOTIFY:
      // Only drag and drop waits for converted selections on this connection; clipboard reading
      // uses memory or a connection of its own.
      xdnd_->handle_selection_notify(*reinterpret_cast<const xcb_selection_notify_event_t*>(event));
      break;
    default:
      break;
  }
}

// Decides whether a key goes straight to the window or to the input method first. Codes the keymap
// does not know are dropped here, but with no keyboard loaded the key still goes on with keysym 0.
void XConnection::handle_key(const xcb_key_press_event_t* e) {
  if (!event_window(e->event, "a key")) return;
  uint32_t keysym = 0;
  {
    // The lock ends with this block, before the key is passed on, because deliver_key_event takes
    // it again.
    auto lock = lock_keyboard();
    if (XkbKeyboard* keyboard = keyboard_locked()) {
      if (!keyboard->virtual_key(e->detail)) {
        LOG_DEBUG(kX11Log, "key code {} is no key of the keymap: ignored", e->detail);
        return;
      }
      keysym = keyboard->base_keysym(e->detail);
    }
  }
  // The input method answers for the key: it composes it, commits it, or gives it back.
  if (xim_ && xim_->take_key(e, keysym)) return;
  deliver_key_event(e);
}

// Reached directly from handle_key or through the input method's callback. The window is looked up
// again because it may have been destroyed while the input method held the key.
void XConnection::deliver_key_event(const xcb_key_press_event_t* e) {
  WindowHandle h = event_window(e->event, "a key");
  if (!h) return;
  {
    // The event's own modifiers and group are the state the key was typed in; the state
    // notification that follows a modifier key may come later.
    auto lock = lock_keyboard();
    // The low eight bits of state are modifiers and bits 13 and 14 the group; the mouse buttons in
    // between are left out. For 0x2011 the modifiers are 0x11 (Shift and Mod2) and the group is 1,
    // the second layout.
    if (XkbKeyboard* keyboard = keyboard_locked())
      keyboard->update_mask(e->state & 0xFF, 0, 0, 0, 0, (e->state >> 13) & 0x3);
  }
  deliver_key(h, e->detail, (e->response_type & 0x7F) == XCB_KEY_PRESS, e->time, false);
}

void XConnection::handle_configure(const xcb_configure_notify_event_t* e) {
  auto record = find_window_by_x(e->window);
  if (!record) {
    // Called only for its log line; the handle it returns is of no use here.
    event_window(e->window, "a configure notification");
    return;
  }
  int32_t x = e->x, y = e->y;
  // A notification sent by the window manager already carries root coordinates, so only those from
  // the server itself need translating. If the translation gets no reply, the position relative to
  // the parent is kept.
  bool synthetic = (e->response_type & 0x80) != 0;
  if (!synthetic) {
    // A real notification is relative to the parent, which a window manager may have
    // put around the window.
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, e->window, screen_->root, 0, 0), nullptr));
    if (at) {
      x = at->dst_x;
      y = at->dst_y;
    }
  }
  {
    // A notification older than our last request describes a geometry we have already replaced,
    // and delivering it would make the window jump back. With 65530 noted, an event numbered 3
    // differs by 9 after wrapping and passes, while one numbered 65520 differs by -10 and is
    // ignored.
    std::lock_guard lock(configure_mutex_);
    auto it = last_configure_.find(e->window);
    if (it != last_configure_.end()) {
      // Sequence numbers are the low 16 bits of the request count and wrap.
      if (static_cast<int16_t>(static_cast<uint16_t>(e->sequence - static_cast<uint16_t>(it->second))) < 0) return;
      // The server has caught up with our request, so later notifications pass without a check
      // until another request is noted.
      last_configure_.erase(it);
    }
  }
  deliver_geometry(record->handle, Rect{x, y, e->width, e->height});
}

void XConnection::handle_property(const xcb_property_notify_event_t* e) {
  if (e->window == screen_->root) {
    if (e->atom == atoms_.net_workarea) broadcast(msg::setting_change, msg::setting_work_area, 0);
    if (e->atom == atoms_.resource_manager) {
      uint32_t now = dpi();
      // last_dpi_ takes the new value while the old one is passed along: going from 96 to 144
      // calls deliver_dpi_change(96, 144). Any change to the resource string gets here, so both
      // values can be equal.
      deliver_dpi_change(std::exchange(last_dpi_, now), now);
    }
    return;
  }
  if (e->atom != atoms_.net_wm_state) return;
  WindowHandle h = event_window(e->window, "a property notification");
  if (!h) return;
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, e->window, atoms_.net_wm_state, XCB_ATOM_ATOM, 0, 64), nullptr));
  std::optional<std::vector<uint32_t>> states = property_words(reply.get(), XCB_ATOM_ATOM, "_NET_WM_STATE");
  if (!states) return;
  auto has = [&](xcb_atom_t state) { return std::find(states->begin(), states->end(), state) != states->end(); };
  // Runs before the state is delivered, and asks only while the state is missing, so the
  // notification that follows a granted request does not trigger another one.
  if (!has(atoms_.net_wm_state_below)) keep_at_bottom(e->window);
  // Maximized needs both directions; a window stretched only vertically is reported as not
  // maximized.
  deliver_window_state(h, has(atoms_.net_wm_state_hidden),
                       has(atoms_.net_wm_state_maximized_vert) && has(atoms_.net_wm_state_maximized_horz));
}

// A window the application sent to the bottom stays there whoever raises it or takes its
// state away: the window manager is asked for the state again and the window lowered.
void XConnection::keep_at_bottom(xcb_window_t window) {
  std::shared_ptr<WindowRecord> record = find_window_by_x(window);
  if (!record || !record->visible) return;
  {
    // The record's lock covers only the flag and is released before anything is sent to the
    // server.
    std::lock_guard lock(record->mutex);
    if (!record->kept_at_bottom) return;
  }
  // Zeroed first, so the second state in data32[2] stays empty and the message changes just the
  // one set below.
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atoms_.net_wm_state;
  event.data.data32[0] = 1;  // add
  event.data.data32[1] = atoms_.net_wm_state_below;
  event.data.data32[3] = 1;  // asked by an application
  // Window managers listen for state requests on the root window with these masks; writing the
  // property ourselves would not ask them for anything.
  xcb_send_event(connection_, 0, screen_->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  const uint32_t mode = XCB_STACK_MODE_BELOW;
  xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
  xcb_flush(connection_);
}

void XConnection::handle_xkb(const xcb_generic_event_t* event) {
  // The part that XKB notifications have in common, enough to read the kind and the device before
  // casting to a particular event.
  struct XkbHeader {
    uint8_t response_type;
    uint8_t xkb_type;
    uint16_t sequence;
    xcb_timestamp_t time;
    uint8_t device_id;
  };
  auto* header = reinterpret_cast<const XkbHeader*>(event);
  // Only the core keyboard's keymap is loaded, so notifications about other devices would not fit
  // it.
  if (header->device_id != keyboard_device_) return;
  switch (header->xkb_type) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
      if (auto loaded = load_keymap(); !loaded.ok()) LOG_WARN(kX11Log, "keyboard: {}", loaded.error().to_string());
      // Sent even when the reload failed, since the layout on the server has changed either way.
      broadcast(msg::input_lang_change, 0, 0);
      break;
    case XCB_XKB_STATE_NOTIFY: {
      auto* e = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
      bool group_changed;
      {
        auto lock = lock_keyboard();
        XkbKeyboard* keyboard = keyboard_locked();
        // This break leaves the whole switch, so group_changed is never read without a value.
        if (!keyboard) break;
        uint32_t before = keyboard->layout().group;
        keyboard->update_mask(e->baseMods, e->latchedMods, e->lockedMods, static_cast<uint32_t>(e->baseGroup),
                              static_cast<uint32_t>(e->latchedGroup), e->lockedGroup);
        set_key_toggled(vk::capital, keyboard->caps_lock_on());
        set_key_toggled(vk::numlock, keyboard->num_lock_on());
        group_changed = keyboard->layout().group != before;
      }
      // The result is carried out of the block so that the broadcast happens with the keyboard
      // unlocked, and a receiver that looks at the keyboard can take the lock.
      if (group_changed) broadcast(msg::input_lang_change, 0, 0);
      break;
    }
    default:
      break;
  }
}

// Waits for a round trip to the server and gives nullopt when there is no reply, as for an atom
// that does not exist. The name in the reply has no terminating NUL, so its length must come from
// xcb.
std::optional<std::string> XConnection::atom_name(xcb_atom_t atom) {
  Reply<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
  if (!reply) return std::nullopt;
  return std::string(xcb_get_atom_name_name(reply.get()),
                     static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())));
}

}  // namespace host::win::detail

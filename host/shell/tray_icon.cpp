/*
 * Drives the tray icon over xcb from a dedicated event thread. create() connects and start() makes
 * the icon window, asks a running tray host to dock it and launches the thread; from then until
 * the destructor has joined the thread, the X connection is used on that thread alone. Other
 * threads hand over a menu through a mutex-guarded slot and an eventfd that ends the thread's
 * poll. The thread alternates between handling X events and taking that slot, and calls the click
 * and menu callbacks itself, so a slow callback holds up drawing and docking.
 */
#include "host/shell/tray_icon.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "base/thread_name.h"
#include "host/shell/tray_popup.h"
#include "host/shell/unique_fd.h"
#include "host/shell/xcb_reply.h"

namespace host::shell {
namespace {

constexpr uint32_t kSystemTrayRequestDock = 0;
constexpr uint32_t kXembedMapped = 1;
// Fills the icon window and also lies under the image's transparent pixels, so the two blend
// without a visible edge.
constexpr uint32_t kIconBackground = 0x2B2B2B;
constexpr uint16_t kInitialIconSize = 24;
constexpr uint32_t kEscapeKeysym = 0xFF1B;

xcb_atom_t intern(xcb_connection_t* c, std::string_view name) {
  auto r = xcb_reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

// Not file-local: the icon's state, a type the header declares, holds them.
namespace tray_detail {

// A menu on its way from the caller's thread to the event thread.
struct MenuRequest {
  std::vector<TrayMenuItem> items;
  MenuLook look = MenuLook::light;
  std::function<void(uint32_t)> on_closed;
};

// The menu on the screen. hovered is an index into the popup's items, or -1 when no item is
// highlighted.
struct OpenMenu {
  Popup popup;
  xcb_window_t window = XCB_WINDOW_NONE;
  int32_t hovered = -1;
  std::function<void(uint32_t)> on_closed;
};

}  // namespace tray_detail

using tray_detail::MenuRequest;
using tray_detail::OpenMenu;

class TrayIcon::Impl {
 public:
  // Takes over the connection, which the destructor closes. Each atom lookup waits for the
  // server's answer, so the constructor blocks for several round trips.
  Impl(xcb_connection_t* c, int screen_number, TrayIcon::Options options) : c_(c), options_(std::move(options)) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    // The selection is named per screen: screen 0 gives _NET_SYSTEM_TRAY_S0. The lookup creates a
    // missing atom, so it can be compared with a later announcement even if no tray host has run
    // yet.
    selection_ = intern(c_, "_NET_SYSTEM_TRAY_S" + std::to_string(screen_number));
    opcode_ = intern(c_, "_NET_SYSTEM_TRAY_OPCODE");
    manager_ = intern(c_, "MANAGER");
    xembed_info_ = intern(c_, "_XEMBED_INFO");
    net_wm_name_ = intern(c_, "_NET_WM_NAME");
    utf8_string_ = intern(c_, "UTF8_STRING");
    find_escape_keycode();
    find_image_format();
  }

  ~Impl() {
    // Not joinable when start() failed before launching the thread. The callbacks run on that
    // thread, so the icon must not be destroyed from inside one: a thread cannot join itself.
    if (thread_.joinable()) {
      stop_ = true;
      wake();
      thread_.join();
    }
    // With the thread ended, its menu and the connection can be used from here.
    if (menu_) xcb_destroy_window(c_, menu_->window);
    if (icon_ != XCB_WINDOW_NONE) xcb_destroy_window(c_, icon_);
    if (gc_ != 0) xcb_free_gc(c_, gc_);
    xcb_flush(c_);
    xcb_disconnect(c_);
  }

  base::Result<void> start() {
    if (!screen_ || selection_ == XCB_ATOM_NONE) return base::Error("no X screen");
    // The MANAGER announcement of a tray host that starts later (a panel that comes up after
    // the program at login) arrives on the root window. Listening before looking for the
    // owner leaves no moment in which a host could start unseen.
    const uint32_t root_events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Event masks are kept per client, so this replaces no other program's choice on the root
    // window.
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &root_events);
    create_icon_window();
    if (xcb_window_t owner = selection_owner(); owner != XCB_WINDOW_NONE) dock(owner);
    xcb_flush(c_);
    // Must exist before the thread starts, since run() copies the descriptor into its poll set
    // once.
    wake_fd_ = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_fd_) return base::Error("eventfd failed");
    thread_ = std::thread([this] { run(); });
    return {};
  }

  // Callable from any thread: it stores the request and returns, and the event thread opens the
  // menu. The lock is released before the wake, so the thread does not wake just to wait for it.
  void show_menu(std::vector<TrayMenuItem> items, MenuLook look, std::function<void(uint32_t)> on_closed) {
    {
      std::lock_guard lock(mutex_);
      pending_menu_ = MenuRequest{std::move(items), look, std::move(on_closed)};
    }
    wake();
  }

  uint32_t window() const { return icon_; }

  bool has_tray_host() const { return owner_ != XCB_WINDOW_NONE; }

 private:
  // Ends the event thread's poll. A failed write can be ignored: the non-blocking eventfd refuses
  // one when its counter is full, and then it is already readable.
  void wake() {
    const uint64_t one = 1;
    if (wake_fd_) (void)!write(wake_fd_.get(), &one, sizeof one);
  }

  // No owner and no reply both come back as XCB_WINDOW_NONE, which start() takes as no tray host
  // yet.
  xcb_window_t selection_owner() {
    auto r = xcb_reply(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection_), nullptr));
    return r ? r->owner : xcb_window_t{XCB_WINDOW_NONE};
  }

  // Looks up which key carries Escape in the current layout. If the reply is missing or no key has
  // it, escape_keycode_ keeps its default of 9.
  void find_escape_keycode() {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto map =
        xcb_reply(xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr));
    if (!map) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int total = xcb_get_keyboard_mapping_keysyms_length(map.get());
    for (int i = 0; i < total; ++i) {
      if (syms[i] == kEscapeKeysym) {
        // The table is flat, with keysyms_per_keycode entries for each key. With 7 per key and a
        // lowest keycode of 8, index 7 is the first entry of the second key: 8 + 7 / 7 = 9.
        escape_keycode_ = static_cast<uint8_t>(setup->min_keycode + i / map->keysyms_per_keycode);
        return;
      }
    }
  }

  // Pixels go to the server as 32-bit words; a screen that stores them otherwise gets plain
  // windows (still usable, just not drawn).
  void find_image_format() {
    if (!screen_ || screen_->root_depth != 24) return;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
      if (it.data->depth == 24 && it.data->bits_per_pixel == 32) drawable_ = true;
    }
    // put() sends the words as they lie in memory, so the server's byte order matters as well as
    // the pixel size.
    drawable_ = drawable_ && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  }

  // Makes the icon window but leaves it unmapped, so that it does not appear as a loose window
  // before a tray host embeds it.
  void create_icon_window() {
    icon_ = xcb_generate_id(c_);
    // The values must follow the order of the mask bits: background pixel first, then the event
    // mask.
    const uint32_t values[] = {kIconBackground, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, icon_, screen_->root, 0, 0, kInitialIconSize, kInitialIconSize, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    icon_width_ = icon_height_ = kInitialIconSize;
    // XEmbed protocol version 0, then the flags; the mapped flag asks the embedder to show the
    // window.
    const uint32_t info[] = {0, kXembedMapped};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, icon_, xembed_info_, xembed_info_, 32, 2, info);
    const std::string& tip = options_.tooltip;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, icon_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(tip.size()), tip.data());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, icon_, net_wm_name_, utf8_string_, 8,
                        static_cast<uint32_t>(tip.size()), tip.data());
    // WM_CLASS is two strings, instance and class, each ended by a zero byte. The tooltip serves
    // as both: "abc" gives 8 bytes.
    const std::string wm_class = tip + '\0' + tip + '\0';
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, icon_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(wm_class.size()), wm_class.data());
    // The tray host sizes its slot from the smallest size the icon asks for.
    constexpr uint32_t kMinSize = 16, kBaseSize = 256;
    uint32_t hints[18] = {kMinSize | kBaseSize};
    // In the 18 words of WM_NORMAL_HINTS, 5 and 6 are the minimum width and height, 15 and 16 the
    // base size. The flags in word 0 mark just these as set.
    hints[5] = hints[6] = hints[15] = hints[16] = kInitialIconSize;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, icon_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    // The menu window is drawn with this context too, which X allows because both windows have the
    // same root and depth.
    gc_ = xcb_generate_id(c_);
    xcb_create_gc(c_, gc_, icon_, 0, nullptr);
  }

  // Asks the tray host to embed the icon; it reparents the window and maps it.
  void dock(xcb_window_t owner) {
    // Recorded before the request goes out, so that a later announcement by the same host is
    // recognised and not answered with a second request.
    owner_ = owner;
    const uint32_t owner_events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Brings the DestroyNotify by which handle() learns that the host has gone.
    xcb_change_window_attributes(c_, owner_, XCB_CW_EVENT_MASK, &owner_events);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = owner_;
    event.type = opcode_;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = kSystemTrayRequestDock;
    event.data.data32[2] = icon_;
    // With an empty event mask the message goes to the client that created the owner window, which
    // is the tray host.
    xcb_send_event(c_, 0, owner_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  }

  void run() {
    base::name_current_thread("tray-icon");
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
    while (!stop_) {
      // One read from the socket can queue several events, and queued ones no longer make the
      // socket readable, so they are taken until none is left.
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        handle(event);
        std::free(event);
      }
      // A broken connection does not recover, and its descriptor would keep poll from waiting.
      if (xcb_connection_has_error(c_)) return;
      take_menu_request();
      xcb_flush(c_);
      if (stop_) break;
      // An interrupted poll goes back to the top, where stop_ is checked again.
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) {
        // Reading resets the counter to zero, so several wakes that came together cost one pass.
        // Without the read, poll would return at once from then on.
        uint64_t count;
        (void)!read(wake_fd_.get(), &count, sizeof count);
      }
    }
  }

  // The request is moved out under the lock and opened after it is released. Opening can close an
  // earlier menu and run its callback, and a callback that calls show_menu() would otherwise lock
  // mutex_ a second time on the same thread.
  void take_menu_request() {
    std::optional<MenuRequest> request;
    {
      std::lock_guard lock(mutex_);
      request.swap(pending_menu_);
    }
    if (request) open_menu(std::move(*request));
  }

  void handle(const xcb_generic_event_t* event) {
    // The top bit marks events sent by another client, as the tray host's announcement is. A
    // ClientMessage, 33, then arrives as 161, and the mask brings it back to 33. Errors of
    // unchecked requests arrive as type 0 and fall through to the default.
    switch (event->response_type & 0x7F) {
      case XCB_EXPOSE: {
        auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
        // count tells how many Expose events for the window still follow. Since redraw() paints
        // the whole window, the last one is enough.
        if (e->count == 0) redraw(e->window);
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        // The root window's notifications arrive here too, and a move without a resize needs no
        // new pixels.
        if (e->window == icon_ && (e->width != icon_width_ || e->height != icon_height_)) {
          icon_width_ = e->width;
          icon_height_ = e->height;
          redraw(icon_);
        }
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // A host that starts with the session may announce itself after the icon already
        // found it and asked; asked twice, it embeds the icon twice and loses it.
        if (e->type == manager_ && e->data.data32[1] == selection_ && e->data.data32[2] != owner_)
          dock(e->data.data32[2]);
        break;
      }
      case XCB_REPARENT_NOTIFY: {
        // A tray host that goes away hands the icon back to the root window, where it must
        // not show as a window of its own until the next tray host takes it.
        auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        if (e->window == icon_ && e->parent == screen_->root) xcb_unmap_window(c_, icon_);
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        // From here has_tray_host() is false, and the next announced host differs from owner_ and
        // is asked to dock the icon.
        if (e->window == owner_) owner_ = XCB_WINDOW_NONE;
        break;
      }
      case XCB_BUTTON_PRESS: {
        auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        // The pointer grab reports clicks anywhere on the screen in the menu's coordinates, so a
        // press outside has negative values or values beyond its size.
        if (menu_ && e->event == menu_->window && !inside_menu(e->event_x, e->event_y)) close_menu(0);
        break;
      }
      case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event);
        if (menu_ && e->event == menu_->window) {
          const int32_t index = menu_->popup.item_at(e->event_x, e->event_y);
          // An item is chosen on release. Over a separator, a disabled item or the frame the index
          // is -1 and the menu stays open. The id is copied into the argument before close_menu()
          // destroys the items.
          if (index >= 0) close_menu(menu_->popup.items()[index].id);
        } else if (e->event == icon_ && options_.on_click) {
          // X numbers the left button 1 and the right button 3; other buttons, the wheel's among
          // them, do nothing.
          if (e->detail == 1) options_.on_click(TrayClick::left_up);
          if (e->detail == 3) options_.on_click(TrayClick::right_up);
        }
        break;
      }
      case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        if (menu_ && e->event == menu_->window) {
          const int32_t hovered = menu_->popup.item_at(e->event_x, e->event_y);
          // Motion events come in quick succession, so the menu is painted again just when the
          // highlighted item changes.
          if (hovered != menu_->hovered) {
            menu_->hovered = hovered;
            redraw(menu_->window);
          }
        }
        break;
      }
      case XCB_KEY_PRESS: {
        auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (menu_ && e->detail == escape_keycode_) close_menu(0);
        break;
      }
      default:
        break;
    }
  }

  // Needs an open menu. The far edges are outside: at a width of 162, x = 161 is inside and x =
  // 162 is not.
  bool inside_menu(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < menu_->popup.width() && y < menu_->popup.height();
  }

  void open_menu(MenuRequest request) {
    // The earlier menu's callback runs with 0 before the new menu exists.
    if (menu_) close_menu(0);
    menu_.emplace(OpenMenu{tray_detail::Popup(std::move(request.items), request.look), XCB_WINDOW_NONE, -1,
                           std::move(request.on_closed)});
    const int32_t width = menu_->popup.width();
    const int32_t height = menu_->popup.height();
    auto pointer = xcb_reply(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, screen_->root), nullptr));
    int32_t x = pointer ? pointer->root_x : 0;
    int32_t y = pointer ? pointer->root_y : 0;
    // The menu's bottom sits at the pointer when it fits above it, as a tray at the bottom of
    // the screen wants; otherwise it hangs below.
    y = y - height >= 0 ? y - height : y;
    // Keeps the menu on the screen: at a width of 162 on a 1920-pixel screen, a pointer at x =
    // 1900 puts it at 1758. The inner max keeps the upper bound from going below 0 for a menu
    // larger than the screen, which std::clamp does not allow.
    x = std::clamp(x, 0, std::max(0, screen_->width_in_pixels - width));
    y = std::clamp(y, 0, std::max(0, screen_->height_in_pixels - height));
    menu_->window = xcb_generate_id(c_);
    // Until it is drawn, the window shows its own background, not a flash of another colour.
    const uint32_t values[] = {menu_->popup.background(), 1,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS};
    // Override-redirect keeps the window manager from framing, placing or delaying the menu.
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, menu_->window, screen_->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // Comes before the grabs, because X refuses to grab for a window that is not viewable.
    xcb_map_window(c_, menu_->window);
    // With every pointer event reported against the menu, a click outside it is seen and
    // closes it.
    xcb_grab_pointer(c_, 0, menu_->window,
                     XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME);
    // The window manager gives an override-redirect window no focus, so Escape reaches the menu
    // through this grab.
    xcb_grab_keyboard(c_, 0, menu_->window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_flush(c_);
  }

  // Needs an open menu. id is the chosen item's, or 0 when the menu was dismissed.
  void close_menu(uint32_t id) {
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    xcb_destroy_window(c_, menu_->window);
    // Sends the ungrabs and the removal before the callback runs, so that a slow callback does not
    // leave the user's input held by a menu.
    xcb_flush(c_);
    // Moved out first because the reset destroys the menu that holds it. The callback then finds
    // no menu open and may ask for a new one with show_menu().
    std::function<void(uint32_t)> on_closed = std::move(menu_->on_closed);
    menu_.reset();
    if (on_closed) on_closed(id);
  }

  // Paints a whole window from fresh pixels. Any window other than the icon and the open menu is
  // ignored, such as a menu closed while its Expose was on the way.
  void redraw(xcb_window_t window) {
    if (!drawable_) return;
    if (window == icon_) {
      put(icon_, icon_width_, icon_height_,
          tray_detail::icon_pixels(options_.image, icon_width_, icon_height_, kIconBackground));
    } else if (menu_ && window == menu_->window) {
      put(menu_->window, menu_->popup.width(), menu_->popup.height(), menu_->popup.draw(menu_->hovered));
    }
  }

  // In bands of rows that fit one request.
  void put(xcb_window_t window, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
    // A slot may have no area, and a width of 0 would divide by zero below. pixels must hold width
    // * height words, row by row.
    if (width == 0 || height == 0) return;
    // The limit is counted in 4-byte units, and 64 bytes are set aside for the request's header. A
    // limit of 65535 units leaves 262076 bytes, or 404 rows at a width of 162.
    const uint64_t max_bytes = static_cast<uint64_t>(xcb_get_maximum_request_length(c_)) * 4 - 64;
    const uint32_t rows_per_put = std::max<uint32_t>(1, static_cast<uint32_t>(max_bytes / (width * 4ull)));
    for (uint32_t top = 0; top < height; top += rows_per_put) {
      const uint32_t rows = std::min(rows_per_put, height - top);
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(rows), 0, static_cast<int16_t>(top), 0, 24, width * rows * 4,
                    reinterpret_cast<const uint8_t*>(pixels.data() + static_cast<size_t>(top) * width));
    }
  }

  xcb_connection_t* const c_;
  xcb_screen_t* screen_ = nullptr;
  const TrayIcon::Options options_;
  xcb_atom_t selection_ = XCB_ATOM_NONE, opcode_ = XCB_ATOM_NONE, manager_ = XCB_ATOM_NONE,
             xembed_info_ = XCB_ATOM_NONE, net_wm_name_ = XCB_ATOM_NONE, utf8_string_ = XCB_ATOM_NONE;
  uint8_t escape_keycode_ = 9;
  bool drawable_ = false;

  // Set before the event thread starts and not changed afterwards, so window() can read it from
  // any thread.
  xcb_window_t icon_ = XCB_WINDOW_NONE;
  xcb_gcontext_t gc_ = 0;
  uint16_t icon_width_ = 0;
  uint16_t icon_height_ = 0;
  // Written by the event thread, read by the owner of the icon.
  std::atomic<xcb_window_t> owner_{XCB_WINDOW_NONE};
  std::optional<OpenMenu> menu_;  // the event thread's alone

  UniqueFd wake_fd_;
  std::atomic<bool> stop_{false};
  // Guards pending_menu_, the one field that both sides change under a lock.
  std::mutex mutex_;
  std::optional<MenuRequest> pending_menu_;
  std::thread thread_;
};

base::Result<std::unique_ptr<TrayIcon>> TrayIcon::create(Options options) {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  // xcb_connect returns a connection object even when it fails, so failure is found by asking it,
  // and the object must still be released.
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return base::Error("cannot open the X display");
  }
  // From here Impl owns the connection, so a failed start() releases it through the destructor.
  auto impl = std::make_unique<Impl>(c, screen, std::move(options));
  TRY(impl->start());
  return std::make_unique<TrayIcon>(Passkey{}, std::move(impl));
}

// Public so that std::make_unique can call it; the Passkey, which only TrayIcon can make, keeps
// others from doing so.
TrayIcon::TrayIcon(Passkey, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying impl_ needs the complete Impl.
TrayIcon::~TrayIcon() = default;

void TrayIcon::show_menu(std::vector<TrayMenuItem> items, MenuLook look, std::function<void(uint32_t)> on_closed) {
  impl_->show_menu(std::move(items), look, std::move(on_closed));
}

uint32_t TrayIcon::window() const { return impl_->window(); }

bool TrayIcon::has_tray_host() const { return impl_->has_tray_host(); }

}  // namespace host::shell

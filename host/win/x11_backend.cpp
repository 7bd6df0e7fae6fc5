/*
 * Carries out window operations on an X server: what a WindowRecord holds becomes XCB requests,
 * window properties and messages to the window manager. connect_x11 opens the connection and wraps
 * it in the backend. create_surface makes an unmapped window, stores its id in the record and then
 * runs set_title and apply_styles; the later calls work on that id. apply_styles derives the
 * window's looks and states afresh from the record, writing the states as a property before
 * mapping and sending them as requests afterwards. XCB buffers requests, so methods that send
 * without waiting for a reply flush at the end.
 */
#include "host/win/x11_backend.h"

#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <string_view>

#include "host/win/thread_queue.h"
#include "host/win/x11_connection.h"

namespace host::win::detail {
namespace {

// Structure events report moves, resizes and mapping done by the window manager, and property
// events its edits to properties such as the window's states.
constexpr uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
                                XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                                XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;

// X sizes are 16-bit and at least 1.
uint16_t x_size(int32_t v) { return static_cast<uint16_t>(std::clamp(v, 1, 65535)); }
// The size goes through x_size, so a rectangle 0 wide comes out 1 wide and one 70000 wide comes
// out 65535.
xcb_rectangle_t x_rect(const Rect& r) {
  return {static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), x_size(r.width), x_size(r.height)};
}

// Keeps no state per window: that lives in the WindowRecord, and what windows share lives in the
// XConnection. set_title and apply_styles take record.mutex themselves, so call them without
// holding it.
class X11Backend final : public Backend {
 public:
  // intern() already sends through x_, so x_ has to be initialized before the three atoms. Each
  // atom costs a blocking round trip, which is why they are fetched once here.
  explicit X11Backend(std::shared_ptr<XConnection> x)
      : x_(std::move(x)),
        supporting_wm_check_(intern("_NET_SUPPORTING_WM_CHECK")),
        move_resize_(intern("_NET_WM_MOVERESIZE")),
        compositing_manager_(intern("_NET_WM_CM_S0")) {}

  WindowSystem kind() const override { return WindowSystem::x11; }

  // The record is written only after the server accepted the window, so on an error its x_window,
  // visual_id and depth keep their former values. The window is left unmapped; set_mapped shows
  // it.
  base::Result<void> create_surface(WindowRecord& record) override {
    xcb_connection_t* c = x_->raw();
    xcb_screen_t* screen = x_->screen();
    // A layered window gets the 32-bit visual only where the server has one and otherwise falls
    // back to the root's depth without an error. shows_transparency goes by the depth stored
    // below.
    bool argb = (record.ex_style & ex_style::layered) && x_->argb_visual();
    uint8_t depth = argb ? 32 : screen->root_depth;
    xcb_visualid_t visual = argb ? x_->argb_visual()->visual : screen->root_visual;

    xcb_window_t window = xcb_generate_id(c);
    // The server reads the values in ascending order of their mask bits, so the colormap, the
    // highest bit here, must be pushed last. Without a background pixmap the server paints nothing
    // before the application draws. A window whose depth differs from its parent's is refused
    // unless it brings its own border pixel and colormap.
    uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK;
    std::vector<uint32_t> values = {XCB_BACK_PIXMAP_NONE, 0, kEventMask};
    if (argb) {
      mask |= XCB_CW_COLORMAP;
      values.push_back(x_->argb_visual()->colormap);
    }
    Rect b = record.bounds;
    xcb_void_cookie_t made = xcb_create_window_checked(c, depth, window, screen->root, static_cast<int16_t>(b.x),
                                                       static_cast<int16_t>(b.y), x_size(b.width), x_size(b.height), 0,
                                                       XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, mask, values.data());
    // Waits for the server's verdict, so a refusal becomes this call's error instead of a stray
    // event later. XCB allocates the error with malloc, and the caller frees it.
    if (xcb_generic_error_t* error = xcb_request_check(c, made)) {
      uint8_t code = error->error_code;
      free(error);
      return base::Error("create the X window (error " + std::to_string(code) + ")");
    }
    record.x_window = window;
    record.visual_id = visual;
    record.depth = depth;

    // The server then sends the pointer's motion and buttons through XInput 2 instead.
    if (const XInput2* input2 = x_->input2()) input2->select(window);

    const Atoms& a = x_->atoms();
    // With WM_DELETE_WINDOW announced, the window manager asks for a close by message instead of
    // cutting off the client. _NET_WM_PING lets it test whether the program still responds.
    xcb_icccm_set_wm_protocols(c, window, a.wm_protocols, 2,
                               std::array<xcb_atom_t, 2>{a.wm_delete_window, a.net_wm_ping}.data());
    uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a.net_wm_pid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    // WM_CLASS is two strings, instance and class, each with its own terminating null: 6 + 1 + 6 +
    // 1 = 14 bytes. The length is spelled out because a string_view made from the literal alone
    // would stop at the first null.
    constexpr std::string_view wm_class("kivora\0kivora\0", 14);
    xcb_icccm_set_wm_class(c, window, wm_class.size(), wm_class.data());
    // The pixel count must match the dimensions exactly, or no icon is set. The product is taken
    // in size_t so that large dimensions do not wrap in 32 bits.
    if (const auto& icon = record.window_class->icon;
        icon && icon->width && icon->height && icon->pixels.size() == size_t{icon->width} * icon->height) {
      // _NET_WM_ICON holds width, height and then the pixels in one array of 32-bit words: a 16 by
      // 16 icon makes 2 + 256 = 258 words.
      std::vector<uint32_t> data{icon->width, icon->height};
      data.insert(data.end(), icon->pixels.begin(), icon->pixels.end());
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a.net_wm_icon, XCB_ATOM_CARDINAL, 32,
                          static_cast<uint32_t>(data.size()), data.data());
    }
    // Both calls use record.x_window, so they follow its assignment. They also put the properties
    // in place before the window is first mapped, which is when a window manager reads them.
    set_title(record);
    apply_styles(record);
    xcb_flush(c);
    return {};
  }

  // A record that never got an X window is left alone.
  void destroy_surface(WindowRecord& record) override {
    if (!record.x_window) return;
    xcb_destroy_window(x_->raw(), record.x_window);
    x_->forget_window(record.x_window);
    xcb_flush(x_->raw());
  }

  // Only sends the request. record.visible, by which apply_styles and focus decide, is left to the
  // caller.
  void set_mapped(WindowRecord& record, bool mapped) override {
    if (mapped)
      xcb_map_window(x_->raw(), record.x_window);
    else
      xcb_unmap_window(x_->raw(), record.x_window);
    xcb_flush(x_->raw());
  }

  // An unmap would withdraw the window from the window manager, and with it from the taskbar;
  // the ICCCM's request to change to the iconic state keeps it there.
  void iconify(WindowRecord& record) override {
    // The request below is only a message; with no window manager to act on it the window would
    // stay on screen, so it is unmapped instead.
    if (!window_manager_runs()) return set_mapped(record, false);
    constexpr uint32_t kIconicState = 3;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = record.x_window;
    event.type = x_->atoms().wm_change_state;
    event.data.data32[0] = kIconicState;
    // Window managers listen on the root with these two masks, so a message sent there reaches
    // them rather than the window it names. The other requests to the window manager below take
    // the same route.
    xcb_send_event(x_->raw(), 0, x_->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(x_->raw());
  }

  void set_geometry(WindowRecord& record, Rect b) override {
    // The values follow the order of the mask bits: x, y, width, height. A negative position
    // survives the cast, since the server takes the low 16 bits as signed: -10 becomes 0xFFFFFFF6
    // and is read back as -10.
    const uint32_t values[] = {static_cast<uint32_t>(b.x), static_cast<uint32_t>(b.y), x_size(b.width),
                               x_size(b.height)};
    xcb_void_cookie_t cookie = xcb_configure_window(
        x_->raw(), record.x_window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    // X events carry the number of the last request the server had processed, so this number can
    // tell configure events older than this request from those that follow it.
    x_->note_configure_request(record.x_window, cookie.sequence);
    xcb_flush(x_->raw());
  }

  // top and topmost send the same stacking request; what sets them apart is ex_style::topmost,
  // which apply_styles reads from the record at the end. The record's styles must therefore be up
  // to date before this call. not_topmost and unchanged move nothing themselves and only renew the
  // styles.
  void restack(WindowRecord& record, ZOrder order) override {
    switch (order) {
      case ZOrder::top:
      case ZOrder::topmost: {
        uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(x_->raw(), record.x_window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        break;
      }
      case ZOrder::bottom: {
        uint32_t mode = XCB_STACK_MODE_BELOW;
        xcb_configure_window(x_->raw(), record.x_window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        break;
      }
      case ZOrder::not_topmost:
      case ZOrder::unchanged:
        break;
    }
    apply_styles(record);
  }

  void set_title(WindowRecord& record) override {
    std::string title;
    {
      // The lock covers just the copy, so no X request is made while it is held.
      std::lock_guard lock(record.mutex);
      title = record.title;
    }
    const Atoms& a = x_->atoms();
    // Newer window managers read the UTF-8 _NET_WM_NAME first; WM_NAME is the older property for
    // those that do not know it. With format 8 the length counts bytes, not characters.
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, record.x_window, a.net_wm_name, a.utf8_string, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, record.x_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_flush(x_->raw());
  }

  // Derives the window's type, decorations, states, hints, owner and shapes from the record and
  // replaces what was set before, so it can be run again after any change of style. It needs
  // record.x_window.
  void apply_styles(WindowRecord& record) override {
    xcb_connection_t* c = x_->raw();
    const Atoms& a = x_->atoms();
    uint32_t window_style, extended;
    WindowHandle owner;
    xcb_window_t foreign_owner;
    Rect bounds;
    bool app_drawn_frame, kept_at_bottom, non_rude;
    std::vector<xcb_rectangle_t> input_region, shape;
    bool reset_shape = false;
    {
      // Copies the fields under the lock and lets go of it before the first request, because
      // fills_a_monitor, find_window and the X calls below should not run while it is held.
      std::lock_guard lock(record.mutex);
      app_drawn_frame = record.app_drawn_frame;
      kept_at_bottom = record.kept_at_bottom;
      non_rude = record.props.count(std::string(kNonRudeProperty)) != 0;
      window_style = record.style;
      extended = record.ex_style;
      owner = record.owner;
      foreign_owner = record.foreign_owner;
      bounds = record.bounds;
      for (const Rect& r : record.input_region) input_region.push_back(x_rect(r));
      for (const Rect& r : record.shape) shape.push_back(x_rect(r));
      // A window that never had a shape needs no reset, and its window manager no notice.
      reset_shape = shape.empty() && record.shape_shown;
      // Remembers whether the server holds a shape. After a shape was shown, the first call with
      // an empty one resets it and clears this flag; further calls with an empty shape then send
      // nothing.
      record.shape_shown = !shape.empty();
    }
    xcb_window_t w = record.x_window;

    // tool_window wins when both styles are set: such a window is announced as a utility, not as a
    // dialog.
    xcb_atom_t type = (extended & ex_style::tool_window)          ? a.net_wm_window_type_utility
                      : (extended & ex_style::dialog_modal_frame) ? a.net_wm_window_type_dialog
                                                                  : a.net_wm_window_type_normal;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.net_wm_window_type, XCB_ATOM_ATOM, 32, 1, &type);

    // Decorations only for windows with a title bar: a caption, or an overlapped window, as
    // long as the application does not draw the frame itself.
    bool decorated =
        !app_drawn_frame && ((window_style & style::caption) == style::caption || !(window_style & style::popup));
    // The third word switches the decorations, and the first says that this word counts. An
    // overlapped window gets 1 even without a caption, a popup without a caption gets 0, and a
    // frame drawn by the application gives 0 whatever the styles. A caption counts only when all
    // bits of style::caption are set.
    const uint32_t motif[5] = {2, 0, decorated ? 1u : 0u, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.motif_wm_hints, a.motif_wm_hints, 32, 5, motif);

    std::vector<xcb_atom_t> states;
    if (extended & ex_style::topmost) states.push_back(a.net_wm_state_above);
    // app_window overrides tool_window here: a window with both styles stays in the taskbar and
    // the pager.
    if ((extended & ex_style::tool_window) && !(extended & ex_style::app_window)) {
      states.push_back(a.net_wm_state_skip_taskbar);
      states.push_back(a.net_wm_state_skip_pager);
    }
    // Maximized is two states, one per direction. They are added as a pair, which
    // ask_window_manager_for_states relies on.
    if (record.maximized) {
      states.push_back(a.net_wm_state_maximized_vert);
      states.push_back(a.net_wm_state_maximized_horz);
    }
    // Reaches the server only through the property of an unmapped window;
    // ask_window_manager_for_states sends no request for the hidden state.
    if (record.minimized) states.push_back(a.net_wm_state_hidden);
    if (kept_at_bottom) states.push_back(a.net_wm_state_below);
    // A tool window kept below the others belongs to the desktop: it shows on every one.
    if (kept_at_bottom && (extended & ex_style::tool_window)) states.push_back(a.net_wm_state_sticky);
    // A window without a frame that fills a monitor is a fullscreen application, unless it
    // says otherwise: the window manager then keeps panels and docks off it.
    if (!non_rude && !(window_style & (style::caption | style::thick_frame)) && fills_a_monitor(bounds))
      states.push_back(a.net_wm_state_fullscreen);
    // The window manager owns the states of a mapped window; before mapping they are ours.
    if (record.visible)
      ask_window_manager_for_states(record, states);
    else
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.net_wm_state, XCB_ATOM_ATOM, 32,
                          static_cast<uint32_t>(states.size()), states.data());

    xcb_icccm_wm_hints_t hints{};
    // A no_activate window declares that it takes no keyboard input, so that the window manager
    // does not hand it the focus.
    xcb_icccm_wm_hints_set_input(&hints, (extended & ex_style::no_activate) ? 0 : 1);
    xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(c, w, &hints);

    xcb_size_hints_t size_hints{};
    // The 0 marks the position as chosen by the program, not by the user.
    xcb_icccm_size_hints_set_position(&size_hints, 0, bounds.x, bounds.y);
    // Equal minimum and maximum sizes are how a window says it cannot be resized: without a thick
    // frame, a 400 by 300 window gets both limits at 400 by 300.
    if (!(window_style & style::thick_frame)) {
      xcb_icccm_size_hints_set_min_size(&size_hints, bounds.width, bounds.height);
      xcb_icccm_size_hints_set_max_size(&size_hints, bounds.width, bounds.height);
    }
    xcb_icccm_set_wm_normal_hints(c, w, &size_hints);

    // An owner from this program counts only once it has an X window; otherwise foreign_owner is
    // used. If that is XCB_NONE as well, the property is deleted, so that a former owner does not
    // keep the window above itself.
    auto owner_record = owner ? find_window(owner) : nullptr;
    const xcb_window_t transient_for = owner_record && owner_record->x_window ? owner_record->x_window : foreign_owner;
    if (transient_for != XCB_NONE) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.wm_transient_for, XCB_ATOM_WINDOW, 32, 1, &transient_for);
    } else {
      xcb_delete_property(c, w, a.wm_transient_for);
    }

    // Rectangles are relative to the window's corner. Setting a region from zero rectangles makes
    // it empty, so a transparent window with no input region lets all input through. A mask of
    // XCB_NONE does the opposite and brings back the default, unrestricted region.
    if (x_->has_shape()) {
      // Input passes through a layered, transparent window, but for the region it keeps.
      if ((extended & ex_style::layered) && (extended & ex_style::transparent))
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0,
                             static_cast<uint32_t>(input_region.size()), input_region.data());
      else
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, w, 0, 0, XCB_NONE);
      // Three cases: a shape that was shown and is gone is reset to the plain rectangle, a present
      // shape is set, and a window without either sends nothing.
      if (reset_shape)
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, w, 0, 0, XCB_NONE);
      else if (!shape.empty())
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0,
                             static_cast<uint32_t>(shape.size()), shape.data());
    }
    xcb_flush(c);
  }

  void place_input_method(WindowRecord& record, Point caret) override {
    if (record.x_window) x_->place_input_method(record.x_window, caret);
  }

  // The window manager clears the mark itself once the window is activated.
  void request_attention(WindowRecord& record) override {
    if (!record.x_window) return;
    // Goes out as a request in every case, never as a property. The 0 stands for no second state.
    send_state_request(record.x_window, true, x_->atoms().net_wm_state_demands_attention, 0);
    xcb_flush(x_->raw());
  }

  void bell() override {
    // The argument is relative to the user's base bell volume; 0 leaves that volume as it is.
    xcb_bell(x_->raw(), 0);
    xcb_flush(x_->raw());
  }

  // Takes two routes: a request to the window manager to activate the window, then the focus set
  // directly. raise adds a stacking request first; without it a window manager may still raise the
  // window when activating it. If the focused window later disappears from view, the focus reverts
  // to the window under the pointer.
  void focus(WindowRecord& record, bool raise) override {
    xcb_connection_t* c = x_->raw();
    if (raise) {
      uint32_t mode = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(c, record.x_window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = record.x_window;
    event.type = x_->atoms().net_active_window;
    event.data.data32[0] = 1;  // from an application
    xcb_send_event(c, 0, x_->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    // Without a window manager nobody answers that request; focus the window directly.
    // The server refuses an unmapped window, and says so only by an error we ignore.
    if (record.visible && !record.minimized)
      xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, record.x_window, XCB_CURRENT_TIME);
    xcb_flush(c);
  }

  void show_cursor(WindowRecord& record, Cursor cursor) override {
    uint32_t id = x_->cursor(cursor);
    // The cursor is an attribute of the window, so the server shows it whenever the pointer is
    // inside, with no further calls.
    xcb_change_window_attributes(x_->raw(), record.x_window, XCB_CW_CURSOR, &id);
    xcb_flush(x_->raw());
  }

  // Hands the drag to the window manager; false means that nothing was started. A button press
  // gives this client a grab on the pointer, and while it lasts the window manager's own grab is
  // refused, so the release has to go out before the message.
  bool begin_native_move_resize(WindowRecord& record, MoveResizeEdge edge, Point screen) override {
    if (!window_manager_runs()) return false;
    // The window manager takes the pointer from the press that started it.
    xcb_ungrab_pointer(x_->raw(), XCB_CURRENT_TIME);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = record.x_window;
    event.type = move_resize_;
    // The message wants the pointer's position relative to the root, not to the window.
    event.data.data32[0] = static_cast<uint32_t>(screen.x);
    event.data.data32[1] = static_cast<uint32_t>(screen.y);
    // The edge goes out as its bare number, so the values of MoveResizeEdge have to equal the
    // direction codes of _NET_WM_MOVERESIZE.
    event.data.data32[2] = static_cast<uint32_t>(edge);
    event.data.data32[3] = 1;  // the left button
    event.data.data32[4] = 1;  // asked by an application
    xcb_send_event(x_->raw(), 0, x_->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(x_->raw());
    return true;
  }

  void set_drop_aware(WindowRecord& record, bool aware) override {
    if (record.x_window) x_->drag_drop().set_aware(record.x_window, aware);
  }

  std::optional<Point> pointer_position() override {
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr);
    // No reply means that the request failed, for instance on a lost connection.
    if (!reply) return std::nullopt;
    Point p{reply->root_x, reply->root_y};
    free(reply);
    return p;
  }

  // The server names the top-level window that takes a click at the pointer (input shapes
  // counted); it reaches the widget when it is the widget's own frame or one stacked below it.
  bool pointer_reaches(WindowRecord& record) override {
    if (!record.x_window) return false;
    xcb_connection_t* c = x_->raw();
    Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, x_->root()), nullptr));
    if (!pointer) return false;
    // No child of the root lies under the pointer, so no other window stands in the way.
    if (pointer->child == XCB_NONE) return true;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x_->root()), nullptr));
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const xcb_window_t* end = children + xcb_query_tree_children_length(tree.get());
    const xcb_window_t own = top_level_of(record.x_window);
    // Bottom first: the hit window must come no later than the widget's.
    for (const xcb_window_t* it = children; it != end; ++it) {
      // The order of the two tests matters: when the hit window is the widget's own, this one must
      // come first. With children panel, A, B from the bottom and the widget in A, a hit on panel
      // or A gives true, while a hit on B meets A first and gives false.
      if (*it == pointer->child) return true;
      if (*it == own) return false;
    }
    // Neither window was in the list, as can happen when one closes between the two queries.
    return false;
  }

  // Needs both an alpha channel in the window and a compositing manager that blends it. The
  // manager is looked up on each call because it can start or stop while the window lives.
  bool shows_transparency(WindowRecord& record) override {
    if (record.depth != 32) return false;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x_->raw(), xcb_get_selection_owner(x_->raw(), compositing_manager_), nullptr));
    return owner && owner->owner != XCB_NONE;
  }

  // The window manager lists its clients; without one, the root's children are the windows.
  std::optional<uint32_t> desktop_window() override {
    xcb_connection_t* c = x_->raw();
    const Atoms& a = x_->atoms();
    std::vector<uint32_t> windows;
    // The length counts 32-bit words, so up to 4096 windows are read.
    Reply<xcb_get_property_reply_t> listed(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x_->root(), a.net_client_list, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    if (std::optional<std::vector<uint32_t>> clients =
            property_words(listed.get(), XCB_ATOM_WINDOW, "_NET_CLIENT_LIST"))
      windows = std::move(*clients);
    if (windows.empty()) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x_->root()), nullptr));
      if (!tree) return std::nullopt;
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    // One round trip for all of them: the desktop is seldom the first listed.
    std::vector<xcb_get_property_cookie_t> types;
    // All requests are sent before the first reply is awaited; asking one by one would cost a
    // round trip per window.
    types.reserve(windows.size());
    for (uint32_t window : windows)
      types.push_back(xcb_get_property(c, 0, window, a.net_wm_window_type, XCB_ATOM_ATOM, 0, 16));
    std::optional<uint32_t> found;
    // Does not stop at the first match: each request sent has a reply to collect, or it would stay
    // queued in XCB. Testing found first keeps the earliest match.
    for (size_t i = 0; i < windows.size(); ++i) {
      Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, types[i], nullptr));
      std::optional<std::vector<uint32_t>> kinds = property_words(type.get(), XCB_ATOM_ATOM, "_NET_WM_WINDOW_TYPE");
      if (!found && kinds && std::find(kinds->begin(), kinds->end(), a.net_wm_window_type_desktop) != kinds->end())
        found = windows[i];
    }
    return found;
  }

  uint32_t dpi() override { return x_->dpi(); }

  base::Result<std::vector<Monitor>> monitors() override { return x_->monitors(); }

  base::Result<void> set_clipboard(WindowRecord& owner, std::vector<ClipboardTargetData> targets) override {
    if (!owner.x_window) return base::Error("the window has no X window to hold the clipboard");
    return x_->clipboard().offer(owner.x_window, std::move(targets));
  }

  base::Result<std::unique_ptr<ClipboardReading>> open_clipboard() override { return x_->clipboard().open(); }

  // X events are pumped on the thread that calls this, through that thread's own queue. Without a
  // queue, TRY returns the error.
  base::Result<void> watch_from_current_thread() override {
    ThreadQueue* queue = TRY(current_queue());
    // The callback holds the connection weakly, so that a registered watch does not keep it open
    // after the backend is gone.
    std::weak_ptr<XConnection> weak = x_;
    return queue->watch(x_->fd(), x_->serial(), [weak, queue](bool readable) {
      auto x = weak.lock();
      if (!x || x->pump(readable)) return Watching::keep;
      // Without its X server the desktop session is over: end it as a session-end signal
      // does, so the state is saved and the program exits normally.
      queue->post_session_end();
      return Watching::stop;
    });
  }

 private:
  xcb_atom_t intern(std::string_view name) {
    // The 0 asks the server to create the atom if it does not exist yet. A failed request gives
    // XCB_ATOM_NONE.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        x_->raw(), xcb_intern_atom(x_->raw(), 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // The child of the root that holds the window: the window manager's frame, or the window.
  xcb_window_t top_level_of(xcb_window_t window) {
    // Climbs one parent per round trip. For window 7 inside frame 5 on the root, the first step
    // moves to 5, whose parent is the root, so 5 is returned. If a query fails on the way, the
    // last window reached is the answer.
    for (;;) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x_->raw(), xcb_query_tree(x_->raw(), window), nullptr));
      if (!tree || tree->parent == x_->root() || tree->parent == XCB_NONE) return window;
      window = tree->parent;
    }
  }

  bool fills_a_monitor(Rect bounds) {
    // The match is exact: on a monitor of 1920 by 1080 a window one pixel shorter does not count,
    // nor does one spanning two monitors. If the monitors cannot be read, the window is not taken
    // for fullscreen.
    auto monitors = x_->monitors();
    if (!monitors.ok()) return false;
    return std::any_of(monitors->begin(), monitors->end(), [&](const Monitor& m) { return m.bounds == bounds; });
  }

  // A window manager runs when the root names a check window that names itself.
  bool window_manager_runs() {
    auto checked = [&](xcb_window_t window) -> xcb_window_t {
      Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
          x_->raw(), xcb_get_property(x_->raw(), 0, window, supporting_wm_check_, XCB_ATOM_WINDOW, 0, 1), nullptr));
      std::optional<std::vector<uint32_t>> named =
          property_words(reply.get(), XCB_ATOM_WINDOW, "_NET_SUPPORTING_WM_CHECK");
      return named && !named->empty() ? named->front() : xcb_window_t{XCB_NONE};
    };
    xcb_window_t check = checked(x_->root());
    // The property on the root can outlive the window manager that set it. The named window must
    // therefore still exist and name itself, which a leftover id does not.
    return check != XCB_NONE && checked(check) == check;
  }

  // Adds or removes one or two states of a mapped window: the window manager owns them.
  void send_state_request(xcb_window_t window, bool add, xcb_atom_t first, xcb_atom_t second) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = x_->atoms().net_wm_state;
    // 1 adds the states and 0 removes them.
    event.data.data32[0] = add ? 1 : 0;
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    event.data.data32[3] = 1;  // asked by an application
    xcb_send_event(x_->raw(), 0, x_->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
  }

  // A mapped window's states change through requests to the window manager.
  void ask_window_manager_for_states(WindowRecord& record, const std::vector<xcb_atom_t>& states) {
    const Atoms& a = x_->atoms();
    auto has = [&](xcb_atom_t atom) { return std::find(states.begin(), states.end(), atom) != states.end(); };
    // The presence of first decides for both atoms, so a pair has to be put into states together,
    // as apply_styles does.
    auto request = [&](xcb_atom_t first, xcb_atom_t second) {
      send_state_request(record.x_window, has(first), first, second);
    };
    // Each call sends all six requests, removals included: with only above in states, one adds and
    // five remove. record.maximized must therefore already reflect a maximizing done by the window
    // manager, or the next change of style undoes it.
    request(a.net_wm_state_above, 0);
    request(a.net_wm_state_skip_taskbar, a.net_wm_state_skip_pager);
    request(a.net_wm_state_maximized_vert, a.net_wm_state_maximized_horz);
    request(a.net_wm_state_below, 0);
    request(a.net_wm_state_sticky, 0);
    request(a.net_wm_state_fullscreen, 0);
  }

  // Must stay the first member: the initializers of the atoms below already use it.
  std::shared_ptr<XConnection> x_;
  xcb_atom_t supporting_wm_check_;
  xcb_atom_t move_resize_;
  xcb_atom_t compositing_manager_;  // owned by the screen's compositing manager
};

}  // namespace

base::Result<std::unique_ptr<Backend>> connect_x11() {
  // A failed connection is returned to the caller as the error, and no backend is made.
  auto x = TRY(XConnection::open());
  return std::unique_ptr<Backend>(std::make_unique<X11Backend>(std::move(x)));
}

}  // namespace host::win::detail

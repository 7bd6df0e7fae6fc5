#pragma once

#include <xcb/xcb.h>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/pass_key.h"
#include "host/win/types.h"
#include "host/win/xim_preedit.h"

struct _xcb_xim_t;
struct _xcb_im_preedit_draw_fr_t;
struct _xcb_im_preedit_caret_fr_t;

namespace host::win::detail {

// The XIM server XMODIFIERS names ("@im=fcitx" names "fcitx"); none when it names none,
// names "none", or is not set: then keys go straight to the windows.
std::optional<std::string> input_method_server(const char* xmodifiers);

// The connection to the user's X input method (fcitx5, IBus…): each focused window gets an
// input context that draws its composition through the layer, key presses go to the server
// first, and its compositions and committed text reach the window as the layer's input
// method updates. Keys the server gives back are delivered as if it had never seen them.
// Events are filtered under the connection's event lock; the window threads place the
// candidates and drop windows under this object's own lock.
// Everything goes to the server in the order it happened, and at most one request that
// awaits the server's answer (a context made, placed or dropped) is out at a time:
// libxcb-imdkit 1.0.4 holds whatever is sent after such a request, keys included, until the
// next request is made, so a key typed while the caret's spot was on its way would wait for
// the next key.
class XimClient {
 public:
  using KeyDelivery = std::function<void(const xcb_key_press_event_t*)>;
  // None when XMODIFIERS names no server. The connection to it is made as its events
  // arrive, and made again when a server starts later.
  static std::unique_ptr<XimClient> start(xcb_connection_t* connection, int screen, KeyDelivery deliver);
  XimClient(base::PassKey<XimClient>, _xcb_xim_t* im, KeyDelivery deliver) : im_(im), deliver_(std::move(deliver)) {}
  ~XimClient();
  XimClient(const XimClient&) = delete;
  XimClient& operator=(const XimClient&) = delete;

  // True when the event was the input method's own.
  bool filter(xcb_generic_event_t* event);
  // True when the key went to the server, which commits it, composes it or gives it back.
  // A server that composes only once a trigger key turned it on is told of that key (the
  // key's unshifted symbol with the event's modifiers) instead, and of the key that turns it
  // off; the window never sees either.
  bool take_key(const xcb_key_press_event_t* event, uint32_t keysym);
  void focus(xcb_window_t window, bool focused);
  // Where the window's caret is, in its client pixels: the server puts its candidates there.
  void place(xcb_window_t window, Point caret);
  void forget(xcb_window_t window);

 private:
  struct Context {
    uint16_t ic = 0;
    uint32_t forward_mask;
    XimPreedit preedit;
    std::optional<Point> spot;
  };
  struct Held {
    bool awaits_answer;
    std::function<bool()> send;
  };
  struct PendingContext {
    XimClient* client;
    xcb_window_t window;
  };
  void create_context(xcb_window_t window);
  void context_created(PendingContext* pending, uint16_t ic);
  void destroy_context(uint16_t ic);
  Context* context_of(uint16_t ic, xcb_window_t* window = nullptr);
  void disconnected();
  void send_composition(xcb_window_t window, const Context& context, std::optional<std::u16string> result);
  // Sends now when nothing is out or held, else once the answers before it are in; `send`
  // says whether it went (or, for a request awaiting its answer, whether it is out).
  bool in_turn(bool awaits_answer, std::function<bool()> send);
  bool send_now(Held& held);
  // The request out was answered (or refused): what was held behind it goes.
  void answered();

  static void on_open(_xcb_xim_t*, void* self);
  static void on_created(_xcb_xim_t*, uint16_t ic, void* pending);
  static void on_answered(_xcb_xim_t*, uint16_t ic, void* self);
  static void on_event_mask(_xcb_xim_t*, uint16_t ic, uint32_t forward, uint32_t synchronous, void* self);
  static void on_forward(_xcb_xim_t*, uint16_t ic, xcb_key_press_event_t* event, void* self);
  static void on_commit(_xcb_xim_t*, uint16_t ic, uint32_t flag, char* text, uint32_t length, uint32_t* keysyms,
                        size_t keysym_count, void* self);
  static void on_preedit_draw(_xcb_xim_t*, uint16_t ic, _xcb_im_preedit_draw_fr_t* frame, void* self);
  static void on_preedit_caret(_xcb_xim_t*, uint16_t ic, _xcb_im_preedit_caret_fr_t* frame, void* self);
  static void on_preedit_done(_xcb_xim_t*, uint16_t ic, void* self);
  static void on_disconnected(_xcb_xim_t*, void* self);

  _xcb_xim_t* im_;
  KeyDelivery deliver_;
  std::mutex mutex_;
  bool open_ = false;
  xcb_window_t focused_ = XCB_NONE;
  std::unordered_map<xcb_window_t, Context> contexts_;
  std::list<PendingContext> pending_;
  bool awaiting_answer_ = false;
  std::deque<Held> held_;
  std::unordered_map<xcb_window_t, Point> spots_;
};

}  // namespace host::win::detail

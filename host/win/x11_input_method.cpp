/*
 * Talks to the user's XIM server: sends it keys, focus and caret spots, and turns its replies into
 * composition updates or returned keys. Window-side calls (take_key, focus, place, forget) go
 * through in_turn, which sends at once or queues behind a request still awaiting its answer.
 * Server messages enter through filter, which runs the static callbacks; on_created and
 * on_answered release the queue. An input context is made when a window gains focus and is usable
 * once its id is nonzero. One mutex guards all of this state.
 */
#include "host/win/x11_input_method.h"

#include <xcb-imdkit/encoding.h>
#include <xcb-imdkit/imclient.h>

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "host/win/input_translator.h"
#include "host/win/utf_text.h"
#include "host/win/window_registry.h"
#include "host/win/x11_log_target.h"

namespace host::win::detail {
namespace {

// The server's text, in whichever encoding the two sides agreed on.
std::u32string server_text(xcb_xim_t* im, const char* text, size_t length) {
  if (!text || length == 0) return {};
  // The encoding is settled per connection: UTF-8 is offered in start, but a server may still
  // settle on compound text, which is converted below.
  if (xcb_xim_get_encoding(im) == XCB_XIM_UTF8_STRING) return utf8_to_code_points(std::string_view(text, length));
  size_t utf8_length = 0;
  // The converted text is a heap copy that must be freed here, after the code points are taken
  // from it.
  char* utf8 = xcb_compound_text_to_utf8(text, length, &utf8_length);
  if (!utf8) return {};
  std::u32string out = utf8_to_code_points(std::string_view(utf8, utf8_length));
  std::free(utf8);
  return out;
}

// The preedit attributes of a context: the caret's spot, in the window's pixels.
xcb_xim_nested_list spot_attributes(xcb_xim_t* im, Point spot) {
  // X points hold 16-bit coordinates, hence the narrowing. The returned list's data is heap memory
  // that the caller frees once its request has been made.
  xcb_point_t at{static_cast<int16_t>(spot.x), static_cast<int16_t>(spot.y)};
  return xcb_xim_create_nested_list(im, XCB_XIM_XNSpotLocation, &at, nullptr);
}

}  // namespace

// Takes what lies between "@im=" and the next '@' or the end: "@im=fcitx@x=1" and "@im=fcitx" both
// give "fcitx", while "@im=" and "@im=none" give nothing.
std::optional<std::string> input_method_server(const char* xmodifiers) {
  if (!xmodifiers) return std::nullopt;
  std::string_view modifiers(xmodifiers);
  constexpr std::string_view kIm = "@im=";
  size_t at = modifiers.find(kIm);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view name = modifiers.substr(at + kIm.size());
  name = name.substr(0, name.find('@'));
  if (name.empty() || name == "none") return std::nullopt;
  return std::string(name);
}

std::unique_ptr<XimClient> XimClient::start(xcb_connection_t* connection, int screen, KeyDelivery deliver) {
  std::optional<std::string> server = input_method_server(std::getenv("XMODIFIERS"));
  if (!server) return nullptr;
  // A static initializer, so the compound text tables are set up once per process, even if several
  // threads get here.
  static const bool compound_text_ready = (xcb_compound_text_init(), true);
  (void)compound_text_ready;
  xcb_xim_t* im = xcb_xim_create(connection, screen, ("@im=" + *server).c_str());
  if (!im) return nullptr;
  auto client = std::make_unique<XimClient>(base::PassKey<XimClient>(), im, std::move(deliver));
  static const xcb_xim_im_callback callbacks{
      .set_event_mask = on_event_mask,
      .forward_event = on_forward,
      .commit_string = on_commit,
      .geometry = nullptr,
      .preedit_start = nullptr,
      .preedit_draw = on_preedit_draw,
      .preedit_caret = on_preedit_caret,
      .preedit_done = on_preedit_done,
      .status_start = nullptr,
      .status_draw_text = nullptr,
      .status_draw_bitmap = nullptr,
      .status_done = nullptr,
      .sync = nullptr,
      .disconnected = on_disconnected,
  };
  // The callbacks get the raw client pointer. It stays valid when the unique_ptr moves, as the
  // object itself does not.
  xcb_xim_set_im_callback(im, &callbacks, client.get());
  xcb_xim_set_use_utf8_string(im, true);
  // Auto-connect: a server that is not running yet is found when it announces itself.
  if (!xcb_xim_open(im, on_open, true, client.get()))
    LOG_INFO(kX11Log, "input method \"{}\" is not running; keys go straight to the windows", *server);
  return client;
}

XimClient::~XimClient() {
  xcb_xim_close(im_);
  xcb_xim_destroy(im_);
}

// The callbacks run with mutex_ held, and it is not recursive. Code reached from them, including
// deliver_ and the composition updates, must not call back into take_key, focus, place or forget
// on this thread, or it deadlocks.
bool XimClient::filter(xcb_generic_event_t* event) {
  std::lock_guard lock(mutex_);
  return xcb_xim_filter_event(im_, event);
}

// False leaves the key to the caller: no server is connected, the window's context is missing or
// not yet answered, or the server did not ask for this kind of key.
bool XimClient::take_key(const xcb_key_press_event_t* event, uint32_t keysym) {
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  auto found = contexts_.find(event->event);
  if (found == contexts_.end() || found->second.ic == 0) return false;
  Context& context = found->second;
  bool press = (event->response_type & 0x7F) == XCB_KEY_PRESS;
  // The server is on while it asks for keys; it answers a trigger by asking for keys, or
  // for none.
  bool on = context.forward_mask != 0;
  uint32_t index = 0;
  // Checked before forwarding, so the key that turns the server off is reported as a trigger and
  // not sent as an ordinary key.
  if (press && keysym &&
      (on ? xcb_xim_check_trigger_off_key(im_, keysym, event->state, &index)
          : xcb_xim_check_trigger_on_key(im_, keysym, event->state, &index))) {
    // The context id is captured and looked up again when the request goes, because the window may
    // be dropped while it is held.
    return in_turn(false, [this, ic = context.ic, index, on] {
      return context_of(ic) && xcb_xim_trigger_notify(im_, ic, index, on);
    });
  }
  // Presses and releases are asked for separately: with only the key press bit set, a press is
  // forwarded and its release returns false.
  if (!(context.forward_mask & (press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE))) return false;
  // The event is copied because a held request can outlive the caller's event.
  return in_turn(false, [this, ic = context.ic, copy = *event]() mutable {
    return context_of(ic) && xcb_xim_forward_event(im_, ic, &copy);
  });
}

void XimClient::focus(xcb_window_t window, bool focused) {
  std::lock_guard lock(mutex_);
  if (!focused) {
    // Cleared only if this window still holds the focus, so a late focus-out cannot undo another
    // window's focus-in.
    if (focused_ == window) focused_ = XCB_NONE;
    auto found = contexts_.find(window);
    if (open_ && found != contexts_.end() && found->second.ic)
      in_turn(false, [this, ic = found->second.ic] { return context_of(ic) && xcb_xim_unset_ic_focus(im_, ic); });
    return;
  }
  // Recorded even while disconnected: on_open makes a context for this window once the server
  // answers.
  focused_ = window;
  if (!open_) return;
  auto found = contexts_.find(window);
  if (found == contexts_.end())
    create_context(window);
  else if (found->second.ic)
    in_turn(false, [this, ic = found->second.ic] { return context_of(ic) && xcb_xim_set_ic_focus(im_, ic); });
}

void XimClient::place(xcb_window_t window, Point caret) {
  std::lock_guard lock(mutex_);
  // Kept even without a context, so that create_context can start from the latest spot.
  spots_[window] = caret;
  auto found = contexts_.find(window);
  if (!open_ || found == contexts_.end() || !found->second.ic) return;
  // The spot is read when the request goes, so one held back carries the newest.
  in_turn(true, [this, window, ic = found->second.ic] {
    auto spot = spots_.find(window);
    if (!context_of(ic) || spot == spots_.end()) return false;
    xcb_xim_nested_list attributes = spot_attributes(im_, spot->second);
    bool sent = xcb_xim_set_ic_values(im_, ic, on_answered, this, XCB_XIM_XNPreeditAttributes, &attributes, nullptr);
    std::free(attributes.data);
    return sent;
  });
}

void XimClient::forget(xcb_window_t window) {
  std::lock_guard lock(mutex_);
  if (focused_ == window) focused_ = XCB_NONE;
  spots_.erase(window);
  // The entry is blanked, not erased: the creation request and its callback hold its address. A
  // request still held then sends nothing, and an answer already on its way gets its context
  // destroyed in context_created.
  for (PendingContext& pending : pending_)
    if (pending.window == window) pending.window = XCB_NONE;
  auto found = contexts_.find(window);
  if (found == contexts_.end()) return;
  if (open_ && found->second.ic) destroy_context(found->second.ic);
  contexts_.erase(found);
}

void XimClient::create_context(xcb_window_t window) {
  // Nothing goes to the server until it asks: a server composing from the start asks at once,
  // one waiting for its trigger key asks when the key turns it on.
  contexts_[window].forward_mask = 0;
  // pending_ is a list so that this address stays valid while other entries come and go.
  PendingContext* pending = &pending_.emplace_back(PendingContext{this, window});
  in_turn(true, [this, pending] {
    xcb_window_t window = pending->window;  // none once the window went while the request was held
    bool sent = false;
    if (window != XCB_NONE) {
      // Preedit callbacks make the server report its composition to the on_preedit functions
      // instead of drawing it itself.
      uint32_t style = XCB_IM_PreeditCallbacks | XCB_IM_StatusNothing;
      auto spot = spots_.find(window);
      xcb_xim_nested_list attributes = spot_attributes(im_, spot == spots_.end() ? Point{} : spot->second);
      sent = xcb_xim_create_ic(im_, on_created, pending, XCB_XIM_XNInputStyle, &style, XCB_XIM_XNClientWindow, &window,
                               XCB_XIM_XNFocusWindow, &window, XCB_XIM_XNPreeditAttributes, &attributes, nullptr);
      std::free(attributes.data);
    }
    // Nothing went out, so no callback will clean up. Erasing the context entry lets the next
    // focus try again.
    if (!sent) {
      pending_.remove_if([pending](const PendingContext& p) { return &p == pending; });
      if (window != XCB_NONE) contexts_.erase(window);
    }
    return sent;
  });
}

void XimClient::destroy_context(uint16_t ic) {
  in_turn(true, [this, ic] { return xcb_xim_destroy_ic(im_, ic, on_answered, this); });
}

// For a held request, true means queued, not sent. Say a creation is out and key A, a spot and key
// B follow: all three are held, the creation's answer sends A and the spot, and B waits for the
// spot's answer.
bool XimClient::in_turn(bool awaits_answer, std::function<bool()> send) {
  Held held{awaits_answer, std::move(send)};
  if (!awaiting_answer_ && held_.empty()) return send_now(held);
  held_.push_back(std::move(held));
  return true;
}

bool XimClient::send_now(Held& held) {
  // Set before sending, so that an answer arriving during the call is not overwritten.
  if (held.awaits_answer) awaiting_answer_ = true;
  bool sent = held.send();
  // A request the library refused at once is never answered.
  if (held.awaits_answer && !sent) awaiting_answer_ = false;
  return sent;
}

// Drains the queue until a request that awaits its own answer is out. Sends that fail are dropped
// and the loop goes on, so one stale request cannot block the rest.
void XimClient::answered() {
  awaiting_answer_ = false;
  while (!awaiting_answer_ && !held_.empty()) {
    Held next = std::move(held_.front());
    held_.pop_front();
    send_now(next);
  }
}

void XimClient::context_created(PendingContext* pending, uint16_t ic) {
  // Read first, because the next line frees the entry pending points to.
  xcb_window_t window = pending->window;
  pending_.remove_if([pending](const PendingContext& p) { return &p == pending; });
  auto found = contexts_.find(window);
  if (window == XCB_NONE || found == contexts_.end()) {
    // awaiting_answer_ is still set here, so this joins the queue and goes out when on_created
    // calls answered.
    if (ic) destroy_context(ic);  // its window went meanwhile
    return;
  }
  // The context entry stays with id 0, so later focus changes do not ask again while this
  // connection lasts.
  if (ic == 0) {
    LOG_WARN(kX11Log, "the input method refused an input context; keys go straight to the window");
    return;
  }
  found->second.ic = ic;
  // Sent directly, not through in_turn: the queue is still blocked, and the focus must reach the
  // server ahead of the keys held in it.
  if (focused_ == window) xcb_xim_set_ic_focus(im_, ic);
}

// window is written only on a match, so callers must check the returned pointer before using it.
XimClient::Context* XimClient::context_of(uint16_t ic, xcb_window_t* window) {
  for (auto& [w, context] : contexts_)
    if (context.ic == ic) {
      if (window) *window = w;
      return &context;
    }
  return nullptr;
}

// Committed text and the remaining composition travel in one update; a null result means only the
// composition changed. Nothing is sent for a window without a handle.
void XimClient::send_composition(xcb_window_t window, const Context& context, std::optional<std::u16string> result) {
  if (WindowHandle h = handle_by_x(window))
    deliver_ime_update(h, ImeUpdate{.result = std::move(result), .composition = context.preedit.composition()});
}

// Windows that were composing get an update without a composition, so no unfinished text stays on
// screen. focused_ and spots_ are kept, which lets on_open rebuild the focused window's context
// after a reconnect.
void XimClient::disconnected() {
  open_ = false;
  for (auto& [window, context] : contexts_) {
    // Must be read before clear, which empties the composition.
    bool composing = context.preedit.composition().has_value();
    context.preedit.clear();
    if (composing) send_composition(window, context, std::nullopt);
  }
  contexts_.clear();
  held_.clear();  // before the pending contexts its requests point to
  awaiting_answer_ = false;
  pending_.clear();
}

// The callbacks run inside filter(), under the lock.

void XimClient::on_open(xcb_xim_t*, void* self) {
  auto* client = static_cast<XimClient*>(self);
  client->open_ = true;
  LOG_INFO(kX11Log, "connected to the input method");
  // Covers the window focused before the connection was up; other windows get their context when
  // they are focused.
  if (client->focused_ != XCB_NONE) client->create_context(client->focused_);
}

void XimClient::on_created(xcb_xim_t*, uint16_t ic, void* pending) {
  auto* p = static_cast<PendingContext*>(pending);
  // Saved first, because context_created frees p.
  XimClient* client = p->client;
  client->context_created(p, ic);  // first: what was held for the window needs its context
  client->answered();
}

void XimClient::on_answered(xcb_xim_t*, uint16_t, void* self) { static_cast<XimClient*>(self)->answered(); }

// This mask drives take_key: zero sends keys straight to the window, nonzero also means the server
// is on.
void XimClient::on_event_mask(xcb_xim_t*, uint16_t ic, uint32_t forward, uint32_t, void* self) {
  if (Context* context = static_cast<XimClient*>(self)->context_of(ic)) context->forward_mask = forward;
}

// A key the server gave back goes straight to deliver_, not through take_key, which would send it
// to the server again.
void XimClient::on_forward(xcb_xim_t*, uint16_t, xcb_key_press_event_t* event, void* self) {
  static_cast<XimClient*>(self)->deliver_(event);
}

void XimClient::on_commit(xcb_xim_t* im, uint16_t ic, uint32_t, char* text, uint32_t length, uint32_t*, size_t,
                          void* self) {
  auto* client = static_cast<XimClient*>(self);
  xcb_window_t window;
  Context* context = client->context_of(ic, &window);
  std::u32string committed = server_text(im, text, length);
  // A commit for a context already dropped, or one whose text is empty, changes nothing.
  if (!context || committed.empty()) return;
  client->send_composition(window, *context, code_points_to_utf16(committed));
}

void XimClient::on_preedit_draw(xcb_xim_t* im, uint16_t ic, xcb_im_preedit_draw_fr_t* frame, void* self) {
  auto* client = static_cast<XimClient*>(self);
  xcb_window_t window;
  Context* context = client->context_of(ic, &window);
  if (!context) return;
  std::u32string text =
      server_text(im, reinterpret_cast<const char*>(frame->preedit_string), frame->length_of_preedit_string);
  // XIM describes an edit: chg_length characters from chg_first are replaced by the text. The text
  // is decoded to code points first, so that positions count characters and not bytes.
  context->preedit.draw(frame->caret, frame->chg_first, frame->chg_length, frame->status, text,
                        std::span<const uint32_t>(frame->feedback_array.items, frame->feedback_array.size));
  client->send_composition(window, *context, std::nullopt);
}

void XimClient::on_preedit_caret(xcb_xim_t*, uint16_t ic, xcb_im_preedit_caret_fr_t* frame, void* self) {
  auto* client = static_cast<XimClient*>(self);
  xcb_window_t window;
  Context* context = client->context_of(ic, &window);
  if (!context) return;
  // position is both input and output: the resulting caret is written back because XIM has the
  // client report it to the server.
  frame->position = context->preedit.move_caret(frame->position, frame->direction);
  client->send_composition(window, *context, std::nullopt);
}

void XimClient::on_preedit_done(xcb_xim_t*, uint16_t ic, void* self) {
  auto* client = static_cast<XimClient*>(self);
  xcb_window_t window;
  Context* context = client->context_of(ic, &window);
  // Without a composition there is nothing to end, so no empty update is sent.
  if (!context || !context->preedit.composition()) return;
  context->preedit.clear();
  client->send_composition(window, *context, std::nullopt);
}

void XimClient::on_disconnected(xcb_xim_t*, void* self) {
  LOG_INFO(kX11Log, "the input method went away; keys go straight to the windows");
  static_cast<XimClient*>(self)->disconnected();
}

}  // namespace host::win::detail

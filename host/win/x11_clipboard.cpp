/*
 * Speaks both sides of the X selection protocol for the clipboard. X11Clipboard keeps the offered
 * content and answers other programs' requests from it, in one property when it fits, else piece
 * by piece as the requestor deletes each. open() reads that content straight from memory while our
 * window owns the clipboard; otherwise a ForeignClipboardReading asks the owner over a private
 * connection and waits for its events, each wait bounded by a timeout. The offer, its owner and
 * the running transfers share one mutex, since offers and X events both touch them.
 */
#include "host/win/x11_clipboard.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "host/win/x11_connection.h"
#include "host/win/x11_log_target.h"

namespace host::win::detail {

namespace {

// How long another program may take for each step of handing out its content.
constexpr std::chrono::milliseconds kOwnerTimeout{2000};
// Larger content goes out in increments of this size.
constexpr size_t kLargestPiece = 256 * 1024;

// A blocking round trip that creates the atom if needed; a failed request gives XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* c, std::string_view name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<std::string> name_of_atom(xcb_connection_t* c, xcb_atom_t atom) {
  Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
  if (!reply) return std::nullopt;
  // The name in the reply has no terminating null, so its length must be passed along.
  return std::string(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

// Closes each request, granted or not: a property of XCB_NONE tells the requestor that it was
// refused. The other fields are copied from the request so that the requestor can match the answer
// to it. With an empty event mask the server delivers the event to the client that created the
// window.
void notify_requestor(xcb_connection_t* c, const xcb_selection_request_event_t& request, xcb_atom_t property) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
}

// Another program's content, asked for over a connection and a window of our own.
class ForeignClipboardReading final : public ClipboardReading {
 public:
  // Succeeds even when nobody owns the clipboard or the owner does not answer; targets() is then
  // empty.
  static base::Result<std::unique_ptr<ClipboardReading>> open() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
      // XCB hands out a connection object even when connecting failed, and it still has to be
      // released.
      if (c) xcb_disconnect(c);
      return base::Error("cannot connect to the X server");
    }
    auto reading = std::unique_ptr<ForeignClipboardReading>(new ForeignClipboardReading(c));
    reading->list_targets();
    return std::unique_ptr<ClipboardReading>(std::move(reading));
  }

  ~ForeignClipboardReading() override {
    xcb_destroy_window(connection_, window_);
    xcb_disconnect(connection_);
  }

  const std::vector<std::string>& targets() const override { return targets_; }

  // Asks the owner only for targets it listed when this reading was opened. The type of the value
  // is not passed on.
  std::optional<std::string> read(std::string_view target) override {
    if (std::find(targets_.begin(), targets_.end(), target) == targets_.end()) return std::nullopt;
    xcb_atom_t type;
    return convert(intern(connection_, target), type);
  }

 private:
  explicit ForeignClipboardReading(xcb_connection_t* c)
      : connection_(c),
        window_(xcb_generate_id(c)),
        clipboard_(intern(c, "CLIPBOARD")),
        property_(intern(c, "KIVORA_CLIPBOARD")),
        incr_(intern(c, "INCR")) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Property events tell convert when the next increment has arrived. The window serves only as
    // the place for the owner's answers and is never mapped.
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  }

  void list_targets() {
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
    if (!owner || owner->owner == XCB_NONE) return;
    xcb_atom_t type;
    std::optional<std::string> list = convert(intern(connection_, "TARGETS"), type);
    // The list must come as atoms. type is set only when convert returned a value, so list is
    // tested first.
    if (!list || type != XCB_ATOM_ATOM) return;
    // Each atom takes 4 bytes: a list of 12 bytes is read at 0, 4 and 8, and a shorter rest at the
    // end is ignored. memcpy is used because the string's bytes need not be aligned for an atom.
    for (size_t at = 0; at + 4 <= list->size(); at += 4) {
      xcb_atom_t atom;
      std::memcpy(&atom, list->data() + at, 4);
      if (std::optional<std::string> name = name_of_atom(connection_, atom)) targets_.push_back(std::move(*name));
    }
  }

  // The next event of the kind, or none when the owner took too long.
  template <class Event>
  std::optional<Event> wait_for(uint8_t kind, auto matches) {
    // The deadline is fixed once, so unrelated events cannot prolong the wait. Events that do not
    // match are dropped, which is fine only because this connection serves nothing else.
    auto deadline = std::chrono::steady_clock::now() + kOwnerTimeout;
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        std::optional<Event> found;
        // The top bit marks events sent by another client, as every SelectionNotify from an owner
        // is. Masking it off turns 159 into 31, the plain event number.
        if ((event->response_type & 0x7F) == kind && matches(*reinterpret_cast<Event*>(event)))
          found = *reinterpret_cast<Event*>(event);
        std::free(event);
        if (found) return found;
      }
      if (xcb_connection_has_error(connection_)) return std::nullopt;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
      // The result is not needed: after a timeout, an interruption or new data the loop polls for
      // events again and measures the time left.
      poll(&readable, 1, static_cast<int>(left.count()));
    }
  }

  // Takes the property's whole value off our window.
  std::optional<std::string> take_property(xcb_atom_t& type) {
    // The 1 deletes the property once it was read to its end, which is also the owner's signal to
    // send the next increment. The length counts 32-bit words, hence the division by 4.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
    if (!reply) return std::nullopt;
    type = reply->type;
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    size_t length = static_cast<size_t>(xcb_get_property_value_length(reply.get()));
    return std::string(value, length);
  }

  // Asks for one target and returns its bytes, or none when the owner refuses, fails or is too
  // slow. Each wait has a timeout of its own, so a long transfer may take longer than one timeout
  // in all.
  std::optional<std::string> convert(xcb_atom_t target, xcb_atom_t& type) {
    xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    // wait_for does not flush, so a request left in the buffer would never get its answer.
    xcb_flush(connection_);
    auto notified = wait_for<xcb_selection_notify_event_t>(
        XCB_SELECTION_NOTIFY, [&](const xcb_selection_notify_event_t& e) { return e.requestor == window_; });
    if (!notified || notified->property == XCB_NONE) return std::nullopt;
    std::optional<std::string> value = take_property(type);
    xcb_flush(connection_);
    // The announcement of increments was itself a new property value. Its event came before the
    // SelectionNotify and was dropped by that wait, so the loop below does not take it for a
    // piece.
    if (!value || type != incr_) return value;
    // Increments: each piece comes once we deleted the one before; an empty one ends them.
    std::string whole;
    for (;;) {
      auto arrived =
          wait_for<xcb_property_notify_event_t>(XCB_PROPERTY_NOTIFY, [&](const xcb_property_notify_event_t& e) {
            return e.window == window_ && e.atom == property_ && e.state == XCB_PROPERTY_NEW_VALUE;
          });
      if (!arrived) return std::nullopt;
      std::optional<std::string> piece = take_property(type);
      // Sends out a deletion that may still be buffered; the owner waits for it before it writes
      // the next piece.
      xcb_flush(connection_);
      if (!piece) return std::nullopt;
      if (piece->empty()) return whole;
      whole += *piece;
    }
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  xcb_atom_t clipboard_, property_, incr_;
  std::vector<std::string> targets_;
};

}  // namespace

// The server states its limit in units of 4 bytes, and half of it leaves ample room for the
// request's header. A limit of 65535 units gives 131070 bytes, while a much larger one is capped
// at kLargestPiece, 262144 bytes.
X11Clipboard::X11Clipboard(xcb_connection_t* connection)
    : connection_(connection),
      clipboard_(intern(connection, "CLIPBOARD")),
      targets_(intern(connection, "TARGETS")),
      incr_(intern(connection, "INCR")),
      piece_size_(std::min<size_t>(kLargestPiece, xcb_get_maximum_request_length(connection) * 4 / 2)) {}

// Caches the atoms, so each name costs a round trip only once. The callers hold mutex_, which
// guards the cache too.
xcb_atom_t X11Clipboard::atom(const std::string& name) {
  auto [it, added] = atoms_.try_emplace(name, XCB_ATOM_NONE);
  if (added) it->second = intern(connection_, name);
  return it->second;
}

// Replaces the whole former offer. The content is stored before the ownership is claimed, so a
// request that arrives right after the claim finds it. Transfers still running keep the old bytes
// alive through their shared pointers.
base::Result<void> X11Clipboard::offer(xcb_window_t owner, std::vector<ClipboardTargetData> targets) {
  {
    std::lock_guard lock(mutex_);
    content_.clear();
    for (ClipboardTargetData& target : targets)
      content_.emplace_back(std::move(target.target), std::make_shared<const std::string>(std::move(target.bytes)));
    owner_ = owner;
  }
  xcb_set_selection_owner(connection_, owner, clipboard_, XCB_CURRENT_TIME);
  Reply<xcb_get_selection_owner_reply_t> reply(
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
  // Claiming a selection yields no reply of its own, so asking for the owner is the only way to
  // learn whether it worked.
  if (!reply || reply->owner != owner) return base::Error("the X server did not give the clipboard to the window");
  return {};
}

base::Result<std::unique_ptr<ClipboardReading>> X11Clipboard::open() {
  Reply<xcb_get_selection_owner_reply_t> reply(
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
  if (!reply) return base::Error("the X server did not say who holds the clipboard");
  {
    std::lock_guard lock(mutex_);
    // Our own content is copied directly. Asking for it through the server would need
    // handle_selection_request to answer while the reader waits, and on the same thread that could
    // only time out.
    if (owner_ != XCB_NONE && reply->owner == owner_) {
      std::vector<ClipboardTargetData> copy;
      for (const auto& [target, bytes] : content_) copy.push_back(ClipboardTargetData{target, *bytes});
      return clipboard_reading_of(std::move(copy));
    }
  }
  return ForeignClipboardReading::open();
}

// Writes the answer into the requestor's property and returns false when the target is not on
// offer. Runs with mutex_ held by handle_selection_request, which sends the notification
// afterwards; the property must be in place before that.
bool X11Clipboard::answer(const xcb_selection_request_event_t& event, xcb_atom_t property) {
  if (event.target == targets_) {
    std::vector<xcb_atom_t> atoms;
    for (const auto& [name, bytes] : content_) atoms.push_back(atom(name));
    atoms.push_back(targets_);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, event.requestor, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    return true;
  }
  for (const auto& [name, bytes] : content_) {
    if (atom(name) != event.target) continue;
    // Content of exactly piece_size_ bytes still goes out whole.
    if (bytes->size() <= piece_size_) {
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, event.requestor, property, event.target, 8,
                          static_cast<uint32_t>(bytes->size()), bytes->data());
      return true;
    }
    // Too large for one request: announce the size, then hand out pieces as the requestor
    // deletes each.
    uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The requestor's deletions are seen only if we select property events on its window. That has
    // to happen before the announcement is written, or its deletion, which asks for the first
    // piece, could be missed.
    xcb_change_window_attributes(connection_, event.requestor, XCB_CW_EVENT_MASK, &events);
    uint32_t size = static_cast<uint32_t>(std::min<size_t>(bytes->size(), UINT32_MAX));
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, event.requestor, property, incr_, 32, 1, &size);
    // Shares the bytes with content_, so a new offer or a lost clipboard does not cut this
    // transfer short.
    increments_[{event.requestor, property}] = Increment{event.target, bytes};
    return true;
  }
  return false;
}

// Returns false only for other selections. A request for the clipboard is always notified, with a
// refusal when it names a window that is not the current owner.
bool X11Clipboard::handle_selection_request(const xcb_selection_request_event_t& event) {
  if (event.selection != clipboard_) return false;
  std::lock_guard lock(mutex_);
  // Clients of the oldest convention name no property: the target is the property then.
  xcb_atom_t property = event.property != XCB_NONE ? event.property : event.target;
  bool answered = event.owner == owner_ && owner_ != XCB_NONE && answer(event, property);
  notify_requestor(connection_, event, answered ? property : xcb_atom_t{XCB_NONE});
  xcb_flush(connection_);
  return true;
}

bool X11Clipboard::handle_selection_clear(const xcb_selection_clear_event_t& event) {
  if (event.selection != clipboard_) return false;
  std::lock_guard lock(mutex_);
  // A clear that names another window than the current owner leaves the present offer untouched.
  if (event.owner == owner_) {
    owner_ = XCB_NONE;
    content_.clear();
  }
  return true;
}

// With a piece size of 131070, content of 300000 bytes goes out as 131070, 131070, 37860 and then
// 0 bytes. The empty piece is how the protocol marks the end, so it is sent even though nothing is
// left.
void X11Clipboard::send_next_piece(xcb_window_t requestor, xcb_atom_t property, Increment& increment) {
  size_t length = std::min(piece_size_, increment.bytes->size() - increment.sent);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, increment.type, 8,
                      static_cast<uint32_t>(length), increment.bytes->data() + increment.sent);
  increment.sent += length;
  if (length == 0) increment.finished = true;
}

// Each deletion by the requestor drives a transfer one step on. Deletions that belong to no
// running transfer are reported as not handled.
bool X11Clipboard::handle_property(const xcb_property_notify_event_t& event) {
  if (event.state != XCB_PROPERTY_DELETE) return false;
  std::lock_guard lock(mutex_);
  auto found = increments_.find({event.window, event.atom});
  if (found == increments_.end()) return false;
  // The requestor has deleted the closing empty piece as well, so the transfer is over. Event
  // masks are kept per client, so clearing ours does not touch the requestor's own.
  if (found->second.finished) {
    uint32_t none = 0;
    xcb_change_window_attributes(connection_, event.window, XCB_CW_EVENT_MASK, &none);
    increments_.erase(found);
  } else {
    send_next_piece(event.window, event.atom, found->second);
  }
  xcb_flush(connection_);
  return true;
}

}  // namespace host::win::detail

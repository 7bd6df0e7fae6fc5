#pragma once

// A small XIM server for tests, on its own connection and thread: it answers the keys the
// client sends it from a script, as fcitx5 or IBus would, over the real protocol.
#include <poll.h>
#include <xcb-imdkit/encoding.h>
#include <xcb-imdkit/imdkit.h>
#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/pass_key.h"

namespace host::win::testing {

class TestInputMethod {
 public:
  // What the server does with a key press the client sent it.
  using Script = std::function<void(TestInputMethod&, xcb_im_input_context_t*, xcb_key_press_event_t*)>;

  // Registers the server `name` on the X server $DISPLAY names; null when it cannot. With a
  // trigger key the server takes keys only once that key turned it on (until turn_off).
  static std::unique_ptr<TestInputMethod> start(const char* name, Script script,
                                                std::optional<xcb_im_ximtriggerkey_fr_t> trigger = std::nullopt) {
    auto im = std::make_unique<TestInputMethod>(base::PassKey<TestInputMethod>(), std::move(script));
    int screen = 0;
    im->connection_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(im->connection_)) return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(im->connection_));
    for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
    xcb_window_t window = xcb_generate_id(im->connection_);
    xcb_create_window(im->connection_, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, 0, nullptr);
    static uint32_t style_list[] = {XCB_IM_PreeditCallbacks | XCB_IM_StatusNothing};
    static xcb_im_styles_t styles{1, style_list};
    static char compound_text[] = "COMPOUND_TEXT";
    static char* encoding_list[] = {compound_text};
    static xcb_im_encodings_t encodings{1, encoding_list};
    xcb_compound_text_init();
    if (trigger) im->trigger_ = *trigger;
    // The server turns itself off: xcb-imdkit 1.0.4 frees a registered off-key list twice
    // when the connection closes.
    xcb_im_trigger_keys_t keys{1, &im->trigger_};
    im->im_ = xcb_im_create(im->connection_, screen, window, name, XCB_IM_ALL_LOCALES, &styles,
                            trigger ? &keys : nullptr, nullptr, &encodings, 0, on_message, im.get());
    if (!im->im_ || !xcb_im_open_im(im->im_)) return nullptr;
    xcb_flush(im->connection_);
    im->thread_ = std::thread([raw = im.get()] { raw->serve(); });
    return im;
  }
  TestInputMethod(base::PassKey<TestInputMethod>, Script script) : script_(std::move(script)) {}

  ~TestInputMethod() {
    answer_placements();
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (im_) {
      xcb_im_close_im(im_);
      xcb_im_destroy(im_);
    }
    if (connection_) xcb_disconnect(connection_);
  }

  // Calls for the script, on the server's thread.
  void draw(xcb_im_input_context_t* ic, const std::string& utf8, uint32_t caret, uint32_t replaced) {
    size_t length = 0;
    char* text = xcb_utf8_to_compound_text(utf8.data(), utf8.size(), &length);
    xcb_im_preedit_draw_fr_t frame{};
    frame.caret = caret;
    frame.chg_first = 0;
    frame.chg_length = replaced;
    frame.status = utf8.empty() ? 1 : 2;  // no string, or no feedback
    frame.length_of_preedit_string = static_cast<uint16_t>(length);
    frame.preedit_string = reinterpret_cast<uint8_t*>(text);
    xcb_im_preedit_draw_callback(im_, ic, &frame);
    std::free(text);
  }
  void commit(xcb_im_input_context_t* ic, const std::string& utf8) {
    size_t length = 0;
    char* text = xcb_utf8_to_compound_text(utf8.data(), utf8.size(), &length);
    xcb_im_commit_string(im_, ic, XCB_XIM_LOOKUP_CHARS, text, static_cast<uint32_t>(length), 0);
    std::free(text);
  }
  void give_back(xcb_im_input_context_t* ic, xcb_key_press_event_t* key) { xcb_im_forward_event(im_, ic, key); }
  // Stops asking for keys until a trigger key turns the server on again.
  void turn_off(xcb_im_input_context_t* ic) {
    xcb_im_preedit_end(im_, ic);
    switched();
  }
  xcb_im_t* raw() { return im_; }

  // Where the client last put its caret spot.
  std::optional<xcb_point_t> spot() {
    std::lock_guard lock(mutex_);
    return spot_;
  }
  // From hold_placements() to answer_placements() the server takes each new caret spot but
  // holds back its answer, as a busy server would, and reads nothing else meanwhile.
  void hold_placements() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void answer_placements() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    answer_.notify_all();
  }
  // The client created an input context and gave it the focus.
  bool has_focused_context() const { return focused_; }
  // How often the server was turned on (by the client's trigger key) or off.
  int switches() const { return switches_; }

 private:
  // Counted once the X server has taken the request for keys, or for none, so that keys
  // typed after the count follow it.
  void switched() {
    xcb_flush(connection_);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    ++switches_;
  }

  void serve() {
    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (!stop_) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        xcb_im_filter_event(im_, event);
        std::free(event);
      }
      xcb_flush(connection_);
      poll(&fd, 1, 20);
    }
  }

  static void on_message(xcb_im_t*, xcb_im_client_t*, xcb_im_input_context_t* ic, const xcb_im_packet_header_fr_t* hdr,
                         void*, void* arg, void* self) {
    auto* im = static_cast<TestInputMethod*>(self);
    if (!ic) return;
    if (hdr->major_opcode == XCB_XIM_SET_IC_FOCUS) im->focused_ = true;
    if (hdr->major_opcode == XCB_XIM_TRIGGER_NOTIFY) im->switched();  // the library asked for the keys
    if (hdr->major_opcode == XCB_XIM_FORWARD_EVENT) {
      auto* key = static_cast<xcb_key_press_event_t*>(arg);
      im->script_(*im, ic, key);
    }
    if (xcb_im_input_context_get_preedit_attr_mask(ic) & XCB_XIM_XNSpotLocation_MASK) {
      std::lock_guard lock(im->mutex_);
      im->spot_ = xcb_im_input_context_get_preedit_attr(ic)->spot_location;
    }
    // The library answers once this returns.
    if (hdr->major_opcode == XCB_XIM_SET_IC_VALUES) {
      std::unique_lock lock(im->mutex_);
      im->answer_.wait(lock, [im] { return !im->holding_; });
    }
  }

  Script script_;
  xcb_im_ximtriggerkey_fr_t trigger_{};
  xcb_connection_t* connection_ = nullptr;
  xcb_im_t* im_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> focused_{false};
  std::atomic<int> switches_{0};
  std::mutex mutex_;
  std::condition_variable answer_;
  bool holding_ = false;
  std::optional<xcb_point_t> spot_;
};

}  // namespace host::win::testing

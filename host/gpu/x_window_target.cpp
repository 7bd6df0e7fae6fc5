#include "host/gpu/x_window_target.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "base/log.h"

namespace host::gpu {

namespace {

template <class T>
struct FreeReply {
  void operator()(T* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// Bytes of an image request before its pixels.
constexpr uint32_t put_image_header = 24;

}  // namespace

class XPresentConnection {
 public:
  explicit XPresentConnection(xcb_connection_t* connection) : connection_(connection) {}
  ~XPresentConnection() { xcb_disconnect(connection_); }
  xcb_connection_t* get() const { return connection_; }

  // The window-state atoms, asked of the server once: the frame thread reads window states
  // at every tick.
  struct StateAtoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t hidden = XCB_ATOM_NONE;
  };
  // Exposures the server reported for the targets' windows: a window that lost pixels is
  // sent whole at its next present, whatever rectangles that present names.
  void note_event(const xcb_generic_event_t* event) {
    if ((event->response_type & 0x7F) != XCB_EXPOSE) return;
    std::lock_guard lock(exposed_mutex_);
    exposed_.insert(reinterpret_cast<const xcb_expose_event_t*>(event)->window);
  }
  bool take_exposed(xcb_window_t window) {
    std::lock_guard lock(exposed_mutex_);
    return exposed_.erase(window) > 0;
  }

  const StateAtoms& state_atoms() {
    std::call_once(atoms_once_, [&] {
      auto state = intern("_NET_WM_STATE");
      auto hidden = intern("_NET_WM_STATE_HIDDEN");
      atoms_.state = reply_atom(state);
      atoms_.hidden = reply_atom(hidden);
    });
    return atoms_;
  }

 private:
  xcb_intern_atom_cookie_t intern(const char* name) {
    return xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name);
  }
  xcb_atom_t reply_atom(xcb_intern_atom_cookie_t cookie) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  xcb_connection_t* connection_;
  std::mutex exposed_mutex_;
  std::unordered_set<xcb_window_t> exposed_;
  std::once_flag atoms_once_;
  StateAtoms atoms_;
};

base::Result<std::shared_ptr<XPresentConnection>> connect_x_present(const char* display_name) {
  xcb_connection_t* connection = xcb_connect(display_name, nullptr);
  if (int error = xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return base::Error("connect to X display " + std::string(display_name ? display_name : "$DISPLAY") +
                       ": xcb error " + std::to_string(error));
  }
  return std::make_shared<XPresentConnection>(connection);
}

// A shared-memory segment the server has attached. Not file-local: the target's state, a type
// the header declares, holds them.
struct Segment {
  std::shared_ptr<XPresentConnection> connection;
  xcb_shm_seg_t id = 0;
  uint8_t* memory = nullptr;
  uint64_t bytes = 0;
  ~Segment() {
    xcb_shm_detach(connection->get(), id);
    xcb_flush(connection->get());
    shmdt(memory);
  }
};

namespace {

// A new zeroed segment of `bytes`, or null (with the reason) when none can be had.
std::shared_ptr<Segment> attach_segment(const std::shared_ptr<XPresentConnection>& connection, uint64_t bytes,
                                        const char*& why) {
  xcb_connection_t* c = connection->get();
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) {
    why = "shmget failed";
    return nullptr;
  }
  void* memory = shmat(id, nullptr, 0);
  // Marked for removal at once: the segment goes away with the last process that holds it.
  shmctl(id, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) {
    why = "shmat failed";
    return nullptr;
  }
  xcb_shm_seg_t segment = xcb_generate_id(c);
  xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, uint32_t(id), 1));
  if (error) {
    std::free(error);
    shmdt(memory);
    why = "the server cannot attach the segment";
    return nullptr;
  }
  auto attached = std::make_shared<Segment>();
  attached->connection = connection;
  attached->id = segment;
  attached->memory = static_cast<uint8_t*>(memory);
  attached->bytes = bytes;
  return attached;
}

}  // namespace

struct XWindowTarget::State {
  std::shared_ptr<XPresentConnection> connection;
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  uint8_t depth = 0;
  bool shared_memory = false;
  uint64_t max_request_bytes = 0;
  // The segment pictures are copied into, laid out as one picture of the image's size.
  std::shared_ptr<Segment> copy_segment;
  // The segment lent to a back buffer, which is presented without a copy.
  std::weak_ptr<Segment> lent;
  std::vector<uint8_t> band;

  xcb_connection_t* c() const { return connection->get(); }

  // A copy segment of at least `bytes`; false (and shared memory given up) when none can be had.
  bool ensure_segment(uint64_t bytes) {
    if (copy_segment && copy_segment->bytes >= bytes) return true;
    copy_segment.reset();
    const char* why = "";
    copy_segment = attach_segment(connection, bytes, why);
    return copy_segment || give_up_shared_memory(why);
  }

  bool give_up_shared_memory(const char* why) {
    LOG_WARN("host::gpu", "presenting without shared memory: {}", why);
    shared_memory = false;
    return false;
  }

  // A window that keeps alpha would show an opaque picture's stray alpha bytes.
  bool makes_opaque(const ImageView& image) const { return image.ignore_alpha && depth == 32; }

  static void copy_row(uint8_t* dest, const uint8_t* source, size_t pixels, bool opaque) {
    std::memcpy(dest, source, pixels * 4);
    if (opaque) {
      for (size_t i = 0; i < pixels; ++i) dest[i * 4 + 3] = 0xFF;
    }
  }

  void copy_to_segment(const ImageView& image, const Rect& r) {
    const uint32_t pitch = image.width * 4;
    const bool opaque = makes_opaque(image);
    for (int32_t y = r.top; y < r.bottom; ++y) {
      copy_row(copy_segment->memory + size_t(y) * pitch + size_t(r.left) * 4,
               image.pixels + size_t(y) * image.row_pitch + size_t(r.left) * 4, size_t(r.right - r.left), opaque);
    }
  }

  // Shows the rectangle of a picture that fills the segment from its start.
  void put_shared(xcb_shm_seg_t segment, const ImageView& image, const Rect& r) {
    xcb_shm_put_image(c(), window, gc, uint16_t(image.width), uint16_t(image.height), uint16_t(r.left), uint16_t(r.top),
                      uint16_t(r.right - r.left), uint16_t(r.bottom - r.top), int16_t(r.left), int16_t(r.top), depth,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
  }

  void put_banded(const ImageView& image, const Rect& r) {
    const uint32_t width = uint32_t(r.right - r.left);
    const uint64_t row_bytes = uint64_t{width} * 4;
    const uint64_t max_request = max_request_bytes;
    const uint32_t band_rows =
        uint32_t(std::max<uint64_t>(1, std::min<uint64_t>((max_request - put_image_header) / row_bytes, 0xFFFF)));
    // Rows that already lie side by side in the picture go out as they are.
    const bool opaque = makes_opaque(image);
    const bool contiguous = image.row_pitch == row_bytes && !opaque;
    for (int32_t top = r.top; top < r.bottom; top += int32_t(band_rows)) {
      const uint32_t rows = std::min<uint32_t>(band_rows, uint32_t(r.bottom - top));
      const uint8_t* first = image.pixels + size_t(top) * image.row_pitch + size_t(r.left) * 4;
      const uint8_t* data = first;
      if (!contiguous) {
        band.resize(row_bytes * rows);
        for (uint32_t y = 0; y < rows; ++y) {
          copy_row(band.data() + y * row_bytes, first + size_t(y) * image.row_pitch, width, opaque);
        }
        data = band.data();
      }
      xcb_put_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(width), uint16_t(rows), int16_t(r.left),
                    int16_t(top), 0, depth, uint32_t(row_bytes * rows), data);
    }
  }

  // Waits until the server has handled every request so far; the first error it reported
  // for them, if any.
  uint8_t sync() {
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    uint8_t first_error = focus ? 0 : XCB_CONN_CLOSED_EXT_NOTSUPPORTED;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c())) {
      if (event->response_type == 0 && first_error == 0) {
        first_error = reinterpret_cast<xcb_generic_error_t*>(event)->error_code;
      }
      connection->note_event(event);
      std::free(event);
    }
    return first_error;
  }

  // Takes in what the server sent so far without waiting for more.
  void read_events() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c())) {
      connection->note_event(event);
      std::free(event);
    }
  }

  void put(const ImageView& image, std::span<const Rect> rects) {
    std::shared_ptr<Segment> lent_segment = lent.lock();
    const bool direct = lent_segment && image.pixels == lent_segment->memory && image.row_pitch == image.width * 4 &&
                        !makes_opaque(image);
    if (shared_memory && !direct) ensure_segment(uint64_t{image.width} * image.height * 4);
    for (const Rect& asked : rects) {
      Rect r = clip_rect(asked, std::min<uint32_t>(image.width, 0x7FFF), std::min<uint32_t>(image.height, 0x7FFF));
      if (rect_empty(r)) continue;
      if (direct) {
        put_shared(lent_segment->id, image, r);
      } else if (shared_memory) {
        copy_to_segment(image, r);
        put_shared(copy_segment->id, image, r);
      } else {
        put_banded(image, r);
      }
    }
  }
};

XWindowTarget::XWindowTarget(std::unique_ptr<State> state) : state_(std::move(state)) {}

XWindowTarget::~XWindowTarget() {
  state_->copy_segment.reset();
  xcb_free_gc(state_->c(), state_->gc);
  xcb_flush(state_->c());
}

uint8_t XWindowTarget::depth() const { return state_->depth; }

std::shared_ptr<uint8_t> XWindowTarget::lend_buffer(uint32_t width, uint32_t height) {
  State& s = *state_;
  if (!s.shared_memory || width == 0 || height == 0) return nullptr;
  const char* why = "";
  std::shared_ptr<Segment> segment = attach_segment(s.connection, uint64_t{width} * height * 4, why);
  if (!segment) return nullptr;
  s.lent = segment;
  return std::shared_ptr<uint8_t>(segment, segment->memory);
}
bool XWindowTarget::uses_shared_memory() const { return state_->shared_memory; }

Status XWindowTarget::present(const ImageView& image, std::span<const Rect> rects) {
  State& s = *state_;
  // An empty picture changes nothing (and a segment of no bytes cannot be made).
  if (image.width == 0 || image.height == 0) return Status::ok;
  const Rect whole{0, 0, int32_t(image.width), int32_t(image.height)};
  s.read_events();
  if (rects.empty() || s.connection->take_exposed(s.window)) rects = {&whole, 1};
  s.put(image, rects);
  uint8_t error = s.sync();
  // The window lost pixels while these went out: the server has now said so, so send the rest.
  if (error == 0 && s.connection->take_exposed(s.window) && rects.data() != &whole) {
    s.put(image, {&whole, 1});
    error = s.sync();
  }
  if (error) {
    LOG_ERROR("host::gpu", "presenting into X window {:#x} failed: X error {}", s.window, error);
    return Status::fail;
  }
  return Status::ok;
}

base::Result<std::shared_ptr<XWindowTarget>> create_x_window_target(std::shared_ptr<XPresentConnection> connection,
                                                                    uint32_t window, XPresentOptions options) {
  xcb_connection_t* c = connection->get();
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  if (!geometry) return base::Error(fmt::format("X window {:#x} does not exist", window));
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
    return base::Error("the X server keeps images most significant byte first");
  }
  bool four_bytes = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == geometry->depth) four_bytes = it.data->bits_per_pixel == 32;
  }
  if (!four_bytes) return base::Error(fmt::format("X window depth {} has no 32-bit pixels", geometry->depth));

  auto state = std::make_unique<XWindowTarget::State>();
  state->connection = std::move(connection);
  state->window = window;
  state->depth = geometry->depth;
  state->gc = xcb_generate_id(c);
  const uint32_t no_exposures = 0;
  xcb_create_gc(c, state->gc, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  // This connection's own interest in the window: it learns when the window loses pixels.
  const uint32_t exposures = XCB_EVENT_MASK_EXPOSURE;
  xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &exposures);
  const uint64_t server_max = uint64_t{xcb_get_maximum_request_length(c)} * 4;
  state->max_request_bytes = options.max_request_bytes ? std::min(options.max_request_bytes, server_max) : server_max;
  if (options.shared_memory) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    state->shared_memory = shm && shm->present;
  }
  return std::make_shared<XWindowTarget>(std::move(state));
}

base::Result<bool> x_window_cloaked(XPresentConnection& connection, uint32_t window) {
  xcb_connection_t* c = connection.get();
  const auto& atoms = connection.state_atoms();
  auto attributes_cookie = xcb_get_window_attributes(c, window);
  auto state_cookie = xcb_get_property(c, 0, window, atoms.state, XCB_ATOM_ATOM, 0, 64);
  Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, attributes_cookie, nullptr));
  Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, state_cookie, nullptr));
  if (!attributes) return base::Error(fmt::format("X window {:#x} does not exist", window));
  if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) return true;
  if (state && state->format == 32) {
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
    const int count = xcb_get_property_value_length(state.get()) / 4;
    if (std::find(values, values + count, atoms.hidden) != values + count) return true;
  }
  return false;
}

}  // namespace host::gpu

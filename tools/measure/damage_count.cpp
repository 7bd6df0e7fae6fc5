// Counts the times an X window's pixels change over a span of seconds, as the X server sees
// them: each report is one or more drawing requests into the window (a presented frame, or an
// exposure the server painted) since the last report was taken. A window that presents nothing
// gives none.
//
// Usage: kivora_damage_count WINDOW SECONDS   (WINDOW in decimal or 0x hexadecimal)
// Prints "<reports> damage reports in <seconds> s".
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

int fail(const char* message) {
  std::fprintf(stderr, "kivora_damage_count: %s\n", message);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: kivora_damage_count WINDOW SECONDS");
  char* end = nullptr;
  const unsigned long window = std::strtoul(argv[1], &end, 0);
  if (*end != '\0' || window == 0) return fail("WINDOW is not a window id");
  const double seconds = std::strtod(argv[2], &end);
  if (*end != '\0' || !(seconds > 0)) return fail("SECONDS is not a positive number");

  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) return fail("no X display");
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
  if (!damage || !damage->present) return fail("the X server has no DAMAGE extension");
  Reply<xcb_damage_query_version_reply_t> version(
      xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr), &std::free);
  if (!version) return fail("DAMAGE version query failed");

  const xcb_damage_damage_t watch = xcb_generate_id(x);
  // One report each time the window goes from unchanged to changed; taking the damage away after
  // each report arms the next one.
  if (Reply<xcb_generic_error_t> error(
          xcb_request_check(x, xcb_damage_create_checked(x, watch, static_cast<xcb_window_t>(window),
                                                         XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)),
          &std::free);
      error) {
    return fail("no such window");
  }

  // The server reports what it held when the watch began: taken away, and its report dropped
  // once a round trip shows it has come, so that only what is drawn within the span counts.
  xcb_damage_subtract(x, watch, XCB_NONE, XCB_NONE);
  std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
  while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(x), &std::free}) {
  }

  uint64_t reports = 0;
  const Clock::time_point until =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  pollfd server{.fd = xcb_get_file_descriptor(x), .events = POLLIN, .revents = 0};
  for (;;) {
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(x), &std::free}) {
      if ((event->response_type & 0x7f) != damage->first_event + XCB_DAMAGE_NOTIFY) continue;
      ++reports;
      xcb_damage_subtract(x, watch, XCB_NONE, XCB_NONE);
      xcb_flush(x);
    }
    if (xcb_connection_has_error(x)) return fail("the X connection broke");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    ::poll(&server, 1, static_cast<int>(left));
  }
  std::printf("%llu damage reports in %g s\n", static_cast<unsigned long long>(reports), seconds);
  xcb_disconnect(x);
  return 0;
}

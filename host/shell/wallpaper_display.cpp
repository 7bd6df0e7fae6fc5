/*
 * Connects to the X server that DISPLAY names and answers questions about its root window and
 * monitors. connect() is the way in: it yields an object only for a working connection, which then
 * stays open until the destructor. screen() looks up the chosen screen in the setup data that the
 * connection already holds, and root() and root_size() read from it. monitors() asks the server
 * through RandR and falls back on the root size.
 */
#include "host/shell/wallpaper_display.h"

#include <fmt/format.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "host/shell/xcb_reply.h"

namespace host::shell {
namespace {

const char* describe_connection_error(int code) {
  switch (code) {
    case XCB_CONN_ERROR:
      return "the server cannot be reached or refused the connection";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
      return "an extension is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
      return "request too long";
    case XCB_CONN_CLOSED_PARSE_ERR:
      return "the display name cannot be read";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return "the display has no such screen";
    default:
      return "the connection failed";
  }
}

}  // namespace

base::Result<WallpaperDisplay> WallpaperDisplay::connect() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return base::Error("DISPLAY is not set").context("no X display");
  int screen_number = 0;
  // The result is not null even on failure, so the error code decides, and the failed connection
  // must still be disconnected to free it.
  xcb_connection_t* c = xcb_connect(name, &screen_number);
  if (int code = xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return base::Error(fmt::format("connect to {}: {}", name, describe_connection_error(code))).context("no X display");
  }
  return WallpaperDisplay(c, screen_number);
}

// The null left in `other` makes its destructor skip the disconnect.
WallpaperDisplay::WallpaperDisplay(WallpaperDisplay&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), screen_number_(other.screen_number_) {}

WallpaperDisplay::~WallpaperDisplay() {
  if (connection_) xcb_disconnect(connection_);
}

const xcb_screen_t* WallpaperDisplay::screen() const {
  // The screens form a list that can only be stepped through: for the display ":0.1" the screen
  // number is 1 and the loop advances once.
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; it.rem && i < screen_number_; ++i) xcb_screen_next(&it);
  return it.data;
}

uint32_t WallpaperDisplay::root() const { return screen()->root; }

ScreenSize WallpaperDisplay::root_size() const {
  return ScreenSize{screen()->width_in_pixels, screen()->height_in_pixels};
}

std::vector<MonitorArea> WallpaperDisplay::monitors() const {
  xcb_connection_t* c = connection_;
  std::vector<MonitorArea> list;
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (randr && randr->present) {
    // Monitors arrived with RandR 1.5.
    auto version = xcb_reply(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // A server that answers 1.4 is passed over, while 1.5 and 2.0 both go on.
    if (version && (version->major_version > 1 || version->minor_version >= 5)) {
      // The 1 asks for active monitors only.
      auto monitors = xcb_reply(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root(), 1), nullptr));
      if (monitors) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
          const xcb_randr_monitor_info_t* info = it.data;
          if (info->width == 0 || info->height == 0) continue;
          list.push_back({info->x, info->y, info->width, info->height, info->primary != 0});
        }
      }
    }
  }
  // Reached as well when RandR is absent or too old, or when a reply failed, so the list that is
  // returned has at least one entry.
  if (list.empty()) {
    ScreenSize size = root_size();
    list.push_back({0, 0, size.width, size.height, true});
  }
  // Without a primary output, desktops put their primary things on the first monitor.
  if (std::none_of(list.begin(), list.end(), [](const MonitorArea& m) { return m.primary; }))
    list.front().primary = true;
  return list;
}

base::Result<ScreenSize> primary_screen_size() {
  WallpaperDisplay display = TRY(WallpaperDisplay::connect());
  std::vector<MonitorArea> monitors = display.monitors();
  // monitors() returns a list that is not empty and has a primary entry, so the search finds one
  // and the iterator can be read unchecked.
  auto primary = std::find_if(monitors.begin(), monitors.end(), [](const MonitorArea& m) { return m.primary; });
  return ScreenSize{primary->width, primary->height};
}

}  // namespace host::shell

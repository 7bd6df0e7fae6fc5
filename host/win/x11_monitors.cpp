#include <xcb/randr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/win/x11_connection.h"

namespace host::win::detail {
namespace {

Rect intersect(Rect a, Rect b) {
  int32_t x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  int32_t right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= x || bottom <= y) return {};
  return Rect{x, y, right - x, bottom - y};
}

// Hertz of a mode, as the mode line gives it.
uint32_t refresh_of(const xcb_randr_mode_info_t& mode) {
  double lines = mode.vtotal;
  if (mode.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) lines *= 2;
  if (mode.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) lines /= 2;
  if (mode.htotal == 0 || lines == 0) return 0;
  return static_cast<uint32_t>(std::lround(mode.dot_clock / (mode.htotal * lines)));
}

}  // namespace

base::Result<std::vector<Monitor>> XConnection::monitors() {
  xcb_connection_t* c = connection_;
  uint32_t dpi_value = dpi();

  // The work area of the current desktop, when a window manager publishes one.
  std::optional<Rect> work_area;
  {
    Reply<xcb_get_property_reply_t> current(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root(), atoms_.net_current_desktop, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    std::optional<std::vector<uint32_t>> desktops =
        property_words(current.get(), XCB_ATOM_CARDINAL, "_NET_CURRENT_DESKTOP");
    uint32_t desktop = desktops && !desktops->empty() ? desktops->front() : 0;
    Reply<xcb_get_property_reply_t> areas(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root(), atoms_.net_workarea, XCB_ATOM_CARDINAL, 0, 4 * 64), nullptr));
    std::optional<std::vector<uint32_t>> v = property_words(areas.get(), XCB_ATOM_CARDINAL, "_NET_WORKAREA");
    size_t count = v ? v->size() / 4 : 0;
    if (count > 0) {
      size_t i = desktop < count ? desktop : 0;
      work_area = Rect{static_cast<int32_t>((*v)[4 * i]), static_cast<int32_t>((*v)[4 * i + 1]),
                       static_cast<int32_t>((*v)[4 * i + 2]), static_cast<int32_t>((*v)[4 * i + 3])};
    }
  }
  auto finish = [&](Monitor m) {
    m.dpi = dpi_value;
    m.work_area = m.bounds;
    if (work_area) {
      Rect inside = intersect(*work_area, m.bounds);
      if (!inside.empty()) m.work_area = inside;
    }
    return m;
  };

  std::vector<Monitor> list;
  if (!has_randr_) {
    list.push_back(finish(Monitor{.handle = MonitorHandle{root()},
                                  .name = "screen",
                                  .bounds = {0, 0, screen_->width_in_pixels, screen_->height_in_pixels},
                                  .work_area = {},
                                  .primary = true}));
    return list;
  }

  Reply<xcb_randr_get_monitors_reply_t> reply(
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root(), 1), nullptr));
  if (!reply) return base::Error("read the monitors from RandR");
  Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
      c, xcb_randr_get_screen_resources_current(c, root()), nullptr));

  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t* info = it.data;
    Monitor m{.handle = MonitorHandle{info->name},
              .name = atom_name(info->name).value_or(""),
              .bounds = {info->x, info->y, info->width, info->height},
              .work_area = {},
              .primary = info->primary != 0};
    // The refresh rate of the first output's mode.
    if (resources && xcb_randr_monitor_info_outputs_length(info) > 0) {
      xcb_randr_output_t output = xcb_randr_monitor_info_outputs(info)[0];
      Reply<xcb_randr_get_output_info_reply_t> out(xcb_randr_get_output_info_reply(
          c, xcb_randr_get_output_info(c, output, resources->config_timestamp), nullptr));
      if (out && out->crtc) {
        Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
            c, xcb_randr_get_crtc_info(c, out->crtc, resources->config_timestamp), nullptr));
        if (crtc) {
          auto* modes = xcb_randr_get_screen_resources_current_modes(resources.get());
          int mode_count = xcb_randr_get_screen_resources_current_modes_length(resources.get());
          for (int i = 0; i < mode_count; ++i)
            if (modes[i].id == crtc->mode) m.refresh_hz = refresh_of(modes[i]);
        }
      }
    }
    list.push_back(finish(std::move(m)));
  }
  // A server without a primary output still has a first monitor, where desktops put
  // their primary things.
  if (!list.empty() && std::none_of(list.begin(), list.end(), [](const Monitor& m) { return m.primary; }))
    list.front().primary = true;
  return list;
}

}  // namespace host::win::detail

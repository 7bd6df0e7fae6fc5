#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "host/shell/wallpaper_image.h"

struct xcb_connection_t;
struct xcb_screen_t;

// The X display as the desktop background sees it: the root window and its monitors.
namespace host::shell {

using ScreenSize = PixelSize;

// A monitor's place on the screen, in pixels.
struct MonitorArea {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool primary = false;
};

// One connection to the display that $DISPLAY names, closed when dropped.
class WallpaperDisplay {
 public:
  // Fails with "no X display" and the cause below it.
  static base::Result<WallpaperDisplay> connect();

  WallpaperDisplay(WallpaperDisplay&& other) noexcept;
  WallpaperDisplay& operator=(WallpaperDisplay&&) = delete;
  WallpaperDisplay(const WallpaperDisplay&) = delete;
  ~WallpaperDisplay();

  xcb_connection_t* connection() const { return connection_; }
  const xcb_screen_t* screen() const;
  uint32_t root() const;
  ScreenSize root_size() const;

  // The active RandR monitors in the server's order, one of them marked primary; the whole
  // screen as one monitor when RandR reports none.
  std::vector<MonitorArea> monitors() const;

 private:
  WallpaperDisplay(xcb_connection_t* connection, int screen_number)
      : connection_(connection), screen_number_(screen_number) {}
  xcb_connection_t* connection_;
  int screen_number_;
};

// The primary monitor's size in pixels, the measure of the screen for the program's own
// pictures.
base::Result<ScreenSize> primary_screen_size();

}  // namespace host::shell

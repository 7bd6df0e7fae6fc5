#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "host/shell/wallpaper_display.h"
#include "host/shell/wallpaper_image.h"

namespace kivora::app {

// The blurred copy of the wallpaper that the program's own windows show behind their content.
struct Backdrop {
  host::shell::PixelBuffer image;  // RGBA, 8 bits per channel, rows top to bottom
  uint32_t source_width = 1;       // of the decoded wallpaper, at least 1
  uint32_t source_height = 1;
};

inline constexpr uint32_t kBackdropDivisor = 4;
inline constexpr double kBackdropBlurSigma = 7.0;

// A quarter of the screen in each direction, at least one pixel.
host::shell::ScreenSize backdrop_size(host::shell::ScreenSize screen);

// The image scaled to cover the backdrop size of `screen`, its centre cut out and blurred.
// Fails with "open {path}" or "decode {path}" and the cause below.
base::Result<Backdrop> make_backdrop(const std::string& path, host::shell::ScreenSize screen);

// make_backdrop for the primary screen (a screen that cannot be measured counts as 0 × 0).
// Blocks on the file and the decoder: for the blocking pool.
base::Result<Backdrop> prepare_backdrop(const std::string& path);

}  // namespace kivora::app

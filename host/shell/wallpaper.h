#pragma once

#include <string>

#include "base/result.h"

namespace host::shell {

// Makes the image file the desktop background of every monitor of the X display, scaled to
// fill each one (covering it, centred, the overflow cut off). The picture becomes the root
// window's background pixmap, published in _XROOTPMAP_ID and ESETROOT_PMAP_ID for desktops and
// terminals that draw over it, and is kept by the server after this call; the pixmap that an
// earlier setter left the same way is freed. Fails with "no X display" when there is none,
// with "open {path}" or "decode {path}" for the file; the background stays as it was then.
base::Result<void> set_desktop_wallpaper(const std::string& path);

}  // namespace host::shell

#pragma once

// Small pictures from disk for the app's views: each (path, size) read, decoded and shrunk
// once per thread in the background, kept until the thread's cache is next emptied, failures
// too. The views ask on every render; a hit is a map lookup and a handle copy.

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/asset_cache/image_assets.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace kivora::ui::types {

// The picture file at `path` as a thumbnail at most `size` pixels on a side (sizes below 16
// count as 16), for the image element. None for an empty path, for a file that could not be
// read or decoded, and while the file is still being read: the view being rendered is
// notified when it is ready. Asking again from inside the call is a broken contract.
std::optional<brix::ImageSource> load_thumbnail(std::string_view path, uint32_t size, brix::Window& window,
                                                brix::App& app);

// Forgets this thread's thumbnails, decoded and still being read, so that what they hold is
// released; the next ask reads the file again. Not from inside load_thumbnail.
void clear_thumbnails();

}  // namespace kivora::ui::types

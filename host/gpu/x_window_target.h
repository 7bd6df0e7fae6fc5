#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"
#include "host/gpu/present_target.h"

// Presents into X windows: through shared memory (MIT-SHM) when the server offers it, else as
// image requests cut into row bands under the server's request size. The window's own depth
// decides what the server keeps: 24 drops alpha, 32 (an ARGB visual) keeps it premultiplied.
namespace host::gpu {

// A connection of its own to the X server, shared by the targets of one display.
class XPresentConnection;

base::Result<std::shared_ptr<XPresentConnection>> connect_x_present(const char* display_name = nullptr);

struct XPresentOptions {
  // Use MIT-SHM when the server offers it and the segment can be attached.
  bool shared_memory = true;
  // The largest image request sent without shared memory, in bytes; 0 takes the server's.
  uint64_t max_request_bytes = 0;
};

class XWindowTarget final : public PresentTarget {
 public:
  struct State;
  explicit XWindowTarget(std::unique_ptr<State> state);
  ~XWindowTarget() override;

  // Sends the rectangles and waits until the server has taken them, so the caller may draw
  // into the image at once; fail when the server reported an error for them. The whole
  // picture goes out instead when the window lost pixels (was exposed) since the last present.
  Status present(const ImageView& image, std::span<const Rect> rects) override;
  // A shared-memory segment the server reads the back buffer from, when shared memory is used.
  std::shared_ptr<uint8_t> lend_buffer(uint32_t width, uint32_t height) override;

  uint8_t depth() const;
  bool uses_shared_memory() const;

 private:
  std::unique_ptr<State> state_;
};

// A target for `window` (its depth must have 32 bits per pixel on the server).
base::Result<std::shared_ptr<XWindowTarget>> create_x_window_target(std::shared_ptr<XPresentConnection> connection,
                                                                    uint32_t window, XPresentOptions options = {});

// Whether the window is hidden from view while it exists: not viewable (it or an ancestor is
// unmapped) or marked _NET_WM_STATE_HIDDEN by the window manager.
base::Result<bool> x_window_cloaked(XPresentConnection& connection, uint32_t window);

}  // namespace host::gpu

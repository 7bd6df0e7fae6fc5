#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "host/gpu/descriptors.h"
#include "host/gpu/status.h"

// Where a presented picture goes: a native window, or memory that tests and headless windows
// read back. Pictures are BGRA8, premultiplied where the window keeps alpha.
namespace host::gpu {

// Borrowed pixels: rows of `row_pitch` bytes, four bytes per pixel.
struct ImageView {
  const uint8_t* pixels = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t row_pitch = 0;
  // The picture is opaque whatever its alpha bytes say.
  bool ignore_alpha = false;
};

// `rect` clipped to a width x height picture; empty when nothing is left.
Rect clip_rect(const Rect& rect, uint32_t width, uint32_t height);
inline bool rect_empty(const Rect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

class PresentTarget {
 public:
  virtual ~PresentTarget();
  // Shows the rectangles of `image` (all of it when there are none) at the same place in the
  // target; the rest of the target keeps what it showed.
  virtual Status present(const ImageView& image, std::span<const Rect> rects) = 0;
  // Memory for a width x height back buffer (rows of width * 4 bytes) that the target
  // presents from without a copy; null when it has none to lend.
  virtual std::shared_ptr<uint8_t> lend_buffer(uint32_t width, uint32_t height);
};

// A target in memory. It takes the size of each picture presented to it; a size change
// starts from transparent black.
class OffscreenTarget final : public PresentTarget {
 public:
  Status present(const ImageView& image, std::span<const Rect> rects) override;

  // What the target shows now, rows packed tightly.
  std::vector<uint8_t> pixels() const;
  uint32_t width() const;
  uint32_t height() const;
  // How many presents reached the target.
  uint64_t presents() const;

 private:
  mutable std::mutex mutex_;
  std::vector<uint8_t> pixels_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint64_t presents_ = 0;
};

}  // namespace host::gpu

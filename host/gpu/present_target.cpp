#include "host/gpu/present_target.h"

#include <algorithm>
#include <cstring>

namespace host::gpu {

PresentTarget::~PresentTarget() = default;

std::shared_ptr<uint8_t> PresentTarget::lend_buffer(uint32_t, uint32_t) { return nullptr; }

Rect clip_rect(const Rect& rect, uint32_t width, uint32_t height) {
  Rect out{std::max(rect.left, 0), std::max(rect.top, 0), int32_t(std::min<int64_t>(rect.right, width)),
           int32_t(std::min<int64_t>(rect.bottom, height))};
  if (rect_empty(out)) return {};
  return out;
}

Status OffscreenTarget::present(const ImageView& image, std::span<const Rect> rects) {
  std::lock_guard lock(mutex_);
  if (image.width != width_ || image.height != height_) {
    width_ = image.width;
    height_ = image.height;
    pixels_.assign(size_t{width_} * height_ * 4, 0);
  }
  const Rect whole{0, 0, int32_t(image.width), int32_t(image.height)};
  if (rects.empty()) rects = {&whole, 1};
  for (const Rect& asked : rects) {
    Rect r = clip_rect(asked, image.width, image.height);
    if (rect_empty(r)) continue;
    const size_t bytes = size_t(r.right - r.left) * 4;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      std::memcpy(pixels_.data() + (size_t(y) * width_ + r.left) * 4,
                  image.pixels + size_t(y) * image.row_pitch + size_t(r.left) * 4, bytes);
    }
  }
  ++presents_;
  return Status::ok;
}

std::vector<uint8_t> OffscreenTarget::pixels() const {
  std::lock_guard lock(mutex_);
  return pixels_;
}

uint32_t OffscreenTarget::width() const {
  std::lock_guard lock(mutex_);
  return width_;
}

uint32_t OffscreenTarget::height() const {
  std::lock_guard lock(mutex_);
  return height_;
}

uint64_t OffscreenTarget::presents() const {
  std::lock_guard lock(mutex_);
  return presents_;
}

}  // namespace host::gpu

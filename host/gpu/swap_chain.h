#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/gpu/descriptors.h"
#include "host/gpu/objects.h"
#include "host/gpu/present_target.h"
#include "host/gpu/software_resources.h"
#include "host/gpu/status.h"

// Swap chains: the buffers a device draws a window's frames into and the presents that show
// them, either in a native window or as the content of composition visuals. UI thread only.
namespace host::gpu {

class Device;

enum class Scaling : uint8_t { stretch, none };
// Sequential keeps the back buffer's contents across a present; discard gives them up.
enum class SwapEffect : uint8_t { flip_sequential, flip_discard };
enum class AlphaMode : uint8_t { premultiplied, ignore };

struct SwapChainDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  Format format = Format::bgra8_unorm;
  uint32_t buffer_count = 3;
  Scaling scaling = Scaling::stretch;
  SwapEffect swap_effect = SwapEffect::flip_discard;
  AlphaMode alpha_mode = AlphaMode::premultiplied;
};

// What a back buffer holds after a discarding present in builds that check for drawing that
// relies on old contents: opaque magenta (BGRA bytes FF 00 FF FF).
inline constexpr uint8_t poisoned_texel[4] = {0xFF, 0x00, 0xFF, 0xFF};

class SwapChain;

// Told when a swap chain it shows has presented a new picture.
class ContentObserver {
 public:
  virtual ~ContentObserver();
  // `dirty_rects` are the parts of `content`'s new front picture that changed (all of it when
  // there are none).
  virtual void content_presented(const SwapChain& content, std::span<const Rect> dirty_rects) = 0;
};

class SwapChain {
 public:
  // `window` is null for a swap chain made for composition.
  SwapChain(std::shared_ptr<Device> device, const SwapChainDesc& desc, std::shared_ptr<PresentTarget> window,
            bool poison_discarded);
  ~SwapChain();
  SwapChain(const SwapChain&) = delete;
  SwapChain& operator=(const SwapChain&) = delete;

  const SwapChainDesc& desc() const { return desc_; }
  // Unique among the objects of the process.
  uint64_t id() const { return id_; }
  bool for_composition() const { return window_ == nullptr; }

  // The back buffer drawn into: buffer 0, the same texture from one resize to the next. The
  // other buffers are pictures already presented; a composition swap chain flips its memory
  // with them at each present, so its back buffer then holds the picture presented
  // buffer_count - 1 presents before (poison after a discarding present).
  Created<Texture> get_buffer(uint32_t index);

  // New buffers of the given size; a count of 0 or an unknown format keeps the present one.
  // Fails with invalid_call while anything still holds the back buffer (a view on it
  // included), and with invalid_call for a size outside 1..16384 or a count outside 2..16.
  Status resize_buffers(uint32_t count, uint32_t width, uint32_t height, Format format);

  // Shows the back buffer: all of it, or only the dirty rectangles (which the caller
  // promises are the only pixels that changed since the previous present).
  // device_removed once the device is gone.
  Status present(uint32_t sync_interval, uint32_t flags);
  Status present1(uint32_t sync_interval, uint32_t flags, std::span<const Rect> dirty_rects);

  // The picture last presented (width 0 before the first present): what composition shows.
  ImageView front() const;
  uint64_t presents() const { return presents_; }
  void add_observer(std::weak_ptr<ContentObserver> observer);

 private:
  Status make_back_buffer();
  // Makes the back buffer the front picture and takes the oldest picture's memory as the
  // new back buffer.
  Status flip();

  uint64_t id_;
  std::shared_ptr<Device> device_;
  SwapChainDesc desc_;
  std::shared_ptr<PresentTarget> window_;
  bool poison_discarded_;
  std::shared_ptr<SoftwareTexture> back_;
  // Pictures presented through composition, newest (the front) first.
  struct Picture {
    Memory memory;
    uint32_t width = 0;
    uint32_t height = 0;
  };
  std::vector<Picture> presented_;
  uint64_t presents_ = 0;
  std::vector<std::weak_ptr<ContentObserver>> observers_;
};

}  // namespace host::gpu

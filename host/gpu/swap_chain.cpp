#include "host/gpu/swap_chain.h"

#include <cstring>

#include "host/gpu/device.h"
#include "host/gpu/device_core.h"
#include "host/gpu/software_context.h"
#include "host/gpu/software_resources.h"

namespace host::gpu {

namespace {

bool valid_size(uint32_t width, uint32_t height) {
  return width >= 1 && height >= 1 && width <= max_texture_size && height <= max_texture_size;
}

bool valid_count(uint32_t count) { return count >= 2 && count <= 16; }

void poison(SoftwareTexture& texture) {
  uint8_t* row = texture.row(0);
  const uint32_t width = texture.desc().width;
  for (uint32_t x = 0; x < width; ++x) std::memcpy(row + x * 4, poisoned_texel, 4);
  for (uint32_t y = 1; y < texture.desc().height; ++y) std::memcpy(texture.row(y), row, texture.row_pitch());
}

// The context keeps draws until their pixels are needed; presenting or dropping the back
// buffer needs them.
void paint_queued_draws(Device& device) {
  if (auto* context = dynamic_cast<SoftwareContext*>(device.immediate_context().get())) context->paint_queued_draws();
}

}  // namespace

ContentObserver::~ContentObserver() = default;

SwapChain::SwapChain(std::shared_ptr<Device> device, const SwapChainDesc& desc, std::shared_ptr<PresentTarget> window,
                     bool poison_discarded)
    : id_(next_object_id()), device_(std::move(device)), desc_(desc), window_(std::move(window)), poison_discarded_(poison_discarded) {}

SwapChain::~SwapChain() = default;

Status SwapChain::make_back_buffer() {
  TextureDesc texture{desc_.width, desc_.height, desc_.format, Usage::default_usage,
                      bind_render_target | bind_shader_resource};
  // Drawing straight into memory the window presents from saves a copy of every frame.
  std::shared_ptr<uint8_t> lent = window_ ? window_->lend_buffer(desc_.width, desc_.height) : nullptr;
  Memory memory = lent ? Memory(lent.get(), FreeMemory{lent})
                       : allocate_zeroed(uint64_t{desc_.width} * desc_.height * bytes_per_texel(desc_.format));
  if (!memory) return Status::out_of_memory;
  back_ = std::make_shared<SoftwareTexture>(next_object_id(), texture, std::move(memory));
  return Status::ok;
}

Created<Texture> SwapChain::get_buffer(uint32_t index) {
  if (index >= desc_.buffer_count) return {Status::invalid_arg, nullptr};
  if (index != 0) return {Status::invalid_call, nullptr};
  if (!back_) {
    Status made = make_back_buffer();
    if (made != Status::ok) return {made, nullptr};
  }
  return {Status::ok, back_};
}

Status SwapChain::resize_buffers(uint32_t count, uint32_t width, uint32_t height, Format format) {
  if (count == 0) count = desc_.buffer_count;
  if (format == Format::unknown) format = desc_.format;
  if (!valid_count(count) || !valid_size(width, height) || format != Format::bgra8_unorm) return Status::invalid_call;
  paint_queued_draws(*device_);
  // Only the swap chain itself may hold the buffer: a renderer that kept a view or a binding
  // would go on drawing into memory that no present shows.
  if (back_ && back_.use_count() > 1) return Status::invalid_call;
  if (device_->removed_reason() != Status::ok) return Status::device_removed;
  back_.reset();
  // Only the picture shown stays, until the next present replaces it.
  if (presented_.size() > 1) presented_.resize(1);
  desc_.buffer_count = count;
  desc_.width = width;
  desc_.height = height;
  desc_.format = format;
  return Status::ok;
}

Status SwapChain::present(uint32_t sync_interval, uint32_t flags) { return present1(sync_interval, flags, {}); }

Status SwapChain::present1(uint32_t sync_interval, uint32_t, std::span<const Rect> dirty_rects) {
  if (sync_interval > 4) return Status::invalid_call;
  if (device_->removed_reason() != Status::ok) return Status::device_removed;
  paint_queued_draws(*device_);
  if (!back_) {
    Status made = make_back_buffer();
    if (made != Status::ok) return made;
  }
  const ImageView image{back_->data(), desc_.width, desc_.height, back_->row_pitch(),
                        desc_.alpha_mode == AlphaMode::ignore};
  if (window_) {
    Status shown = window_->present(image, dirty_rects);
    if (shown != Status::ok) return shown;
  } else {
    // The whole back buffer becomes the picture: dirty rectangles only say what changed.
    Status flipped = flip();
    if (flipped != Status::ok) return flipped;
  }
  ++presents_;
  if (poison_discarded_ && desc_.swap_effect == SwapEffect::flip_discard) poison(*back_);
  if (!window_) {
    std::erase_if(observers_, [](const std::weak_ptr<ContentObserver>& weak) { return weak.expired(); });
    std::vector<std::shared_ptr<ContentObserver>> live;
    for (const auto& weak : observers_) {
      if (auto observer = weak.lock()) live.push_back(std::move(observer));
    }
    for (const auto& observer : live) observer->content_presented(*this, dirty_rects);
  }
  return Status::ok;
}

Status SwapChain::flip() {
  Memory memory;
  if (presented_.size() + 1 >= desc_.buffer_count) {
    Picture oldest = std::move(presented_.back());
    presented_.pop_back();
    if (oldest.width == desc_.width && oldest.height == desc_.height) memory = std::move(oldest.memory);
  }
  if (!memory) memory = allocate_zeroed(uint64_t{desc_.width} * desc_.height * 4);
  if (!memory) return Status::out_of_memory;
  presented_.insert(presented_.begin(), Picture{back_->exchange_memory(std::move(memory)), desc_.width, desc_.height});
  return Status::ok;
}

ImageView SwapChain::front() const {
  if (presented_.empty()) return {};
  const Picture& front = presented_.front();
  return {front.memory.get(), front.width, front.height, front.width * 4};
}

void SwapChain::add_observer(std::weak_ptr<ContentObserver> observer) {
  auto wanted = observer.lock();
  for (const auto& known : observers_) {
    if (known.lock() == wanted) return;
  }
  observers_.push_back(std::move(observer));
}

}  // namespace host::gpu

#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "host/gpu/objects.h"

// Textures and buffers of the software device: plain zeroed memory.
namespace host::gpu {

// Frees memory of allocate_zeroed; memory lent by another owner is only handed back.
struct FreeMemory {
  std::shared_ptr<void> lender;
  void operator()(uint8_t* memory) const {
    if (!lender) std::free(memory);
  }
};
using Memory = std::unique_ptr<uint8_t, FreeMemory>;

// Zeroed memory of `size` bytes (pages are only touched when written), or null.
Memory allocate_zeroed(uint64_t size);

class SoftwareTexture final : public Texture {
 public:
  SoftwareTexture(uint64_t id, const TextureDesc& desc, Memory memory)
      : Texture(id, desc), memory_(std::move(memory)) {}
  uint8_t* data() const { return memory_.get(); }
  uint32_t row_pitch() const { return desc().width * bytes_per_texel(desc().format); }
  uint8_t* row(uint32_t y) const { return memory_.get() + uint64_t{y} * row_pitch(); }
  // Puts other memory of the same size under the texture and hands back its own, as a swap
  // chain flips buffers under the one texture a renderer keeps. Not during a draw.
  Memory exchange_memory(Memory memory) {
    std::swap(memory_, memory);
    return memory;
  }

 private:
  Memory memory_;
};

class SoftwareBuffer final : public Buffer {
 public:
  SoftwareBuffer(uint64_t id, const BufferDesc& desc, Memory memory) : Buffer(id, desc), memory_(std::move(memory)) {}
  uint8_t* data() const { return memory_.get(); }
  uint32_t size() const { return desc().byte_width; }

 private:
  Memory memory_;
};

inline SoftwareTexture& software(Texture& texture) { return static_cast<SoftwareTexture&>(texture); }
inline const SoftwareTexture& software(const Texture& texture) { return static_cast<const SoftwareTexture&>(texture); }
inline SoftwareBuffer& software(Buffer& buffer) { return static_cast<SoftwareBuffer&>(buffer); }

}  // namespace host::gpu

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/result.h"

namespace host::gpu {
class Buffer;
class Context;
class Device;
class ShaderResourceView;
}  // namespace host::gpu

// A structured buffer of one record type that the renderer refills every frame: it grows by
// powers of two and never shrinks.
namespace brix_windows {

// No instance buffer holds more than this many bytes of records.
inline constexpr uint64_t max_instance_buffer_bytes = 268435456;

struct InstanceBuffer {
  const char* label = "";
  uint32_t stride = 0;
  std::shared_ptr<host::gpu::Buffer> buffer;
  size_t capacity = 0;
  std::shared_ptr<host::gpu::ShaderResourceView> view;

  static base::Result<InstanceBuffer> create(host::gpu::Device& device, const char* label, uint32_t stride,
                                             size_t capacity);
  // Makes room for `count` records and copies them in.
  base::Result<void> upload(host::gpu::Device& device, host::gpu::Context& context, const void* records, size_t count);
};

// The capacity a buffer of `stride`-byte records grows to for `count` records: the smallest
// power of two that holds them, but no more records than fit the byte limit.
size_t grown_capacity(size_t count, uint32_t stride);

base::Result<std::shared_ptr<host::gpu::Buffer>> create_structured_buffer(host::gpu::Device& device, uint32_t stride,
                                                                          uint64_t count);

}  // namespace brix_windows

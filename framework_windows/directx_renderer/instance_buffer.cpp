#include "framework_windows/directx_renderer/instance_buffer.h"

#include <bit>
#include <cstring>

#include "base/log.h"
#include "host/gpu/context.h"
#include "host/gpu/device.h"

namespace brix_windows {
namespace {

base::Result<std::shared_ptr<host::gpu::ShaderResourceView>> buffer_view(host::gpu::Device& device,
                                                                          const std::shared_ptr<host::gpu::Buffer>& buffer) {
  host::gpu::Created<host::gpu::ShaderResourceView> view = device.create_shader_resource_view(buffer);
  if (!host::gpu::succeeded(view.status)) return host::gpu::status_error(view.status);
  if (!view.object) return base::Error("the device returned no buffer view");
  return std::move(view.object);
}

}  // namespace

size_t grown_capacity(size_t count, uint32_t stride) {
  const size_t largest = size_t(max_instance_buffer_bytes / stride);
  return std::min(std::bit_ceil(std::max<size_t>(count, 1)), largest);
}

base::Result<std::shared_ptr<host::gpu::Buffer>> create_structured_buffer(host::gpu::Device& device, uint32_t stride,
                                                                          uint64_t count) {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(uint64_t(stride), count, &bytes) || bytes > 0xFFFFFFFFu) {
    return base::Error("structured buffer size overflows u32");
  }
  const host::gpu::BufferDesc desc{uint32_t(bytes),       host::gpu::Usage::dynamic, host::gpu::bind_shader_resource,
                                   host::gpu::cpu_access_write, true,                   stride};
  host::gpu::Created<host::gpu::Buffer> buffer = device.create_buffer(desc, nullptr);
  if (!host::gpu::succeeded(buffer.status)) return host::gpu::status_error(buffer.status);
  if (!buffer.object) return base::Error("the device returned no buffer");
  return std::move(buffer.object);
}

base::Result<InstanceBuffer> InstanceBuffer::create(host::gpu::Device& device, const char* label, uint32_t stride,
                                                    size_t capacity) {
  InstanceBuffer out;
  out.label = label;
  out.stride = stride;
  out.capacity = capacity;
  out.buffer = TRY(create_structured_buffer(device, stride, capacity));
  out.view = TRY(buffer_view(device, out.buffer));
  return out;
}

base::Result<void> InstanceBuffer::upload(host::gpu::Device& device, host::gpu::Context& context, const void* records,
                                          size_t count) {
  if (capacity < count) {
    const uint64_t largest = max_instance_buffer_bytes / stride;
    if (count > largest) {
      return base::Error(fmt::format("{} buffer needs {} elements of {} bytes, above the maximum of {} bytes", label,
                                     count, stride, max_instance_buffer_bytes));
    }
    const size_t grown = grown_capacity(count, stride);
    LOG_DEBUG("brix_windows::directx_renderer", "Updating {} buffer size from {} to {}", label, capacity, grown);
    std::shared_ptr<host::gpu::Buffer> new_buffer;
    std::shared_ptr<host::gpu::ShaderResourceView> new_view;
    new_buffer = TRY(create_structured_buffer(device, stride, grown));
    new_view = TRY(buffer_view(device, new_buffer));
    buffer = std::move(new_buffer);
    view = std::move(new_view);
    capacity = grown;
  }
  host::gpu::Mapped mapped = context.map_write_discard(*buffer);
  if (!host::gpu::succeeded(mapped.status)) return host::gpu::status_error(mapped.status);
  std::memcpy(mapped.data, records, count * stride);
  context.unmap(*buffer);
  return {};
}

}  // namespace brix_windows

/*
 * Creates the resources, views, states and shaders of a device whose memory is ordinary process
 * memory. Each creation runs through one template that first looks for a removed device or an
 * injected fault, then calls a lambda that validates the description, builds the object under a
 * new id and records it. The core, with its fault control, call record and programs, is shared
 * with the immediate context, so both see the same removal and write the same record.
 * create_device picks the feature level and ties device and context together.
 */
#include "host/gpu/software_device.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "base/processor_count.h"
#include "host/gpu/software_context.h"
#include "host/gpu/software_resources.h"

namespace host::gpu {
namespace {

// Names for the call record. The switch has no default, so compilers can warn about an enumerator
// left out; the last return catches values outside the enumeration.
const char* format_name(Format format) {
  switch (format) {
    case Format::bgra8_unorm:
      return "bgra8";
    case Format::rgba8_unorm:
      return "rgba8";
    case Format::r8_unorm:
      return "r8";
    case Format::rgba32_float:
      return "rgba32f";
    case Format::d32_float:
      return "d32f";
    case Format::unknown:
      return "unknown";
  }
  return "unknown";
}

// Decides whether a texture can be created; nothing is allocated until this holds. Initial data
// counts as given when its data pointer is set, so a non-null InitialData with null data is
// treated as none.
bool valid_texture(const TextureDesc& desc, const InitialData* initial) {
  if (desc.width == 0 || desc.height == 0 || desc.width > max_texture_size || desc.height > max_texture_size) {
    return false;
  }
  if (desc.format == Format::unknown) return false;
  const bool depth = desc.format == Format::d32_float;
  // The depth format and the depth binding go together: one without the other is refused. The
  // clear of a depth view depends on this, as it writes a bare float as the texel.
  if (depth != ((desc.bind_flags & bind_depth_stencil) != 0)) return false;
  // A depth texture can have no second use, so it cannot also be sampled by a shader.
  if (depth && (desc.bind_flags & ~uint32_t(bind_depth_stencil)) != 0) return false;
  if ((desc.bind_flags & bind_constant_buffer) != 0) return false;
  // The context maps buffers but not textures, so a dynamic texture could not be filled.
  if (desc.usage == Usage::dynamic) return false;
  // Immutable contents cannot be written later, so they must come now; for the same reason such a
  // texture cannot be a render target.
  if (desc.usage == Usage::immutable && (initial == nullptr || initial->data == nullptr)) return false;
  if (desc.usage == Usage::immutable && (desc.bind_flags & (bind_render_target | bind_depth_stencil)) != 0) {
    return false;
  }
  // The caller's rows may be padded but not short: 100 texels of 4 bytes need a pitch of at least
  // 400, and 512 is fine.
  if (initial != nullptr && initial->data != nullptr &&
      initial->row_pitch < desc.width * bytes_per_texel(desc.format)) {
    return false;
  }
  return true;
}

// The same kind of gate for buffers. It keeps the sizes consistent with how programs index them:
// whole 16-byte blocks for constants and whole elements for structured data.
bool valid_buffer(const BufferDesc& desc, const InitialData* initial) {
  if (desc.byte_width == 0) return false;
  if ((desc.bind_flags & (bind_render_target | bind_depth_stencil)) != 0) return false;
  const bool constant = (desc.bind_flags & bind_constant_buffer) != 0;
  // A constant buffer may have no other use, and its size must be a multiple of 16: 32 bytes pass,
  // 20 do not.
  if (constant && (desc.byte_width % 16 != 0 || desc.structured || desc.bind_flags != bind_constant_buffer)) {
    return false;
  }
  if (desc.structured) {
    // The stride must be 1 to 2048 and divide the size: with a stride of 12, 48 bytes hold four
    // elements and 50 are refused. Testing for zero first also keeps the remainder from dividing
    // by zero.
    if (desc.structure_stride == 0 || desc.structure_stride > 2048 || desc.byte_width % desc.structure_stride != 0) {
      return false;
    }
  }
  // Processor access and usage must agree: dynamic buffers need write access, others may ask for
  // none.
  if (desc.usage == Usage::dynamic && (desc.cpu_access & cpu_access_write) == 0) return false;
  if (desc.usage != Usage::dynamic && desc.cpu_access != cpu_access_none) return false;
  if (desc.usage == Usage::immutable && (initial == nullptr || initial->data == nullptr)) return false;
  return true;
}

// Zero means choose by machine: 16 processors give 8 threads, and a count of 0 still gives 1. A
// number asked for explicitly is taken as it is, also above 8.
unsigned draw_threads(unsigned asked) {
  if (asked != 0) return asked;
  return static_cast<unsigned>(std::clamp<size_t>(base::usable_processors(), 1, 8));
}

}  // namespace

// Ids start at 1 because 0 stands for no object in the call record. The counter is shared by the
// devices of the process. Relaxed order is enough, since the ids need to be unique but order no
// other memory.
uint64_t next_object_id() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Wide lanes are used when asked for and also available on this processor. The context is
// constructed from core_, so core_ must stay declared before context_ in the class.
SoftwareDevice::SoftwareDevice(FeatureLevel level, const AdapterDesc& adapter, DeviceOptions options)
    : level_(level),
      adapter_(adapter),
      core_(std::make_shared<DeviceCore>(std::move(options.programs), draw_threads(options.draw_threads),
                                         options.wide_lanes && wide_lanes_available())),
      context_(std::make_shared<SoftwareContext>(core_)) {}

SoftwareDevice::~SoftwareDevice() = default;

// Tells a query that failed from a feature that is absent: both leave supported false, but the
// first returns the adapter's failing status and the second returns ok.
Status SoftwareDevice::check_structured_buffers(bool& supported) const {
  supported = false;
  if (!succeeded(adapter_.feature_check_status)) return adapter_.feature_check_status;
  supported = adapter_.structured_buffers;
  return Status::ok;
}

// Runs before a creation does any work. Removal is tested first, so a removed device answers
// device_removed without asking for a fault. A fault can be a failing status or, through
// no_object, a success that delivers no object.
Status SoftwareDevice::precheck(Call call, bool& no_object) {
  no_object = false;
  if (core_->removed()) return Status::device_removed;
  if (auto fault = core_->control.take_fault(call)) {
    if (fault->no_object) {
      no_object = true;
      return Status::ok;
    }
    return fault->status;
  }
  return Status::ok;
}

// The frame shared by the create methods. A fault stops it before make runs and is recorded here
// with id 0. Otherwise make has to record its own success, as it alone knows the new id; a
// description it refuses gives a status but no record.
template <class T, class Make>
Created<T> SoftwareDevice::create(Call call, Make&& make) {
  bool no_object = false;
  Status status = precheck(call, no_object);
  Created<T> result;
  if (!succeeded(status) || no_object) {
    result.status = status;
    core_->record(call, 0, [&] { return fmt::format("fault 0x{:08X}", uint32_t(status)); });
    return result;
  }
  result = make();
  return result;
}

Created<Texture> SoftwareDevice::create_texture(const TextureDesc& desc, const InitialData* initial) {
  return create<Texture>(Call::create_texture, [&]() -> Created<Texture> {
    if (!valid_texture(desc, initial)) return {Status::invalid_arg, nullptr};
    // Widened to 64 bits before multiplying, so that the total size is not limited by 32-bit
    // arithmetic. This tight pitch is what whole-texture copies depend on.
    const uint64_t pitch = uint64_t{desc.width} * bytes_per_texel(desc.format);
    // Zeroed memory gives a texture without initial data defined contents.
    Memory memory = allocate_zeroed(pitch * desc.height);
    if (!memory) return {Status::out_of_memory, nullptr};
    if (initial != nullptr && initial->data != nullptr) {
      const auto* source = static_cast<const uint8_t*>(initial->data);
      for (uint32_t y = 0; y < desc.height; ++y) {
        // The source advances by the caller's pitch and the destination by the tight one, which
        // drops the padding. With 400-byte rows given 512 apart, row 2 is read at 1024 and stored
        // at 800.
        std::memcpy(memory.get() + y * pitch, source + uint64_t{y} * initial->row_pitch, pitch);
      }
    }
    auto texture = std::make_shared<SoftwareTexture>(next_object_id(), desc, std::move(memory));
    core_->record(Call::create_texture, texture->id(),
                  [&] { return fmt::format("{}x{} {}", desc.width, desc.height, format_name(desc.format)); });
    return {Status::ok, std::move(texture)};
  });
}

Created<Buffer> SoftwareDevice::create_buffer(const BufferDesc& desc, const InitialData* initial) {
  return create<Buffer>(Call::create_buffer, [&]() -> Created<Buffer> {
    if (!valid_buffer(desc, initial)) return {Status::invalid_arg, nullptr};
    Memory memory = allocate_zeroed(desc.byte_width);
    if (!memory) return {Status::out_of_memory, nullptr};
    // The initial data has no size of its own for a buffer: the caller must supply byte_width
    // bytes.
    if (initial != nullptr && initial->data != nullptr) std::memcpy(memory.get(), initial->data, desc.byte_width);
    auto buffer = std::make_shared<SoftwareBuffer>(next_object_id(), desc, std::move(memory));
    core_->record(Call::create_buffer, buffer->id(), [&] {
      return desc.structured ? fmt::format("{} bytes, stride {}", desc.byte_width, desc.structure_stride)
                             : fmt::format("{} bytes", desc.byte_width);
    });
    return {Status::ok, std::move(buffer)};
  });
}

// Sets the texture and leaves the buffer null; the context tells the two kinds of view apart by
// which one is set. The view shares ownership, so the texture lives as long as a view of it does.
Created<ShaderResourceView> SoftwareDevice::create_shader_resource_view(const std::shared_ptr<Texture>& texture) {
  return create<ShaderResourceView>(Call::create_shader_resource_view, [&]() -> Created<ShaderResourceView> {
    if (!texture || (texture->desc().bind_flags & bind_shader_resource) == 0) return {Status::invalid_arg, nullptr};
    auto view = std::make_shared<ShaderResourceView>(next_object_id(), texture, nullptr);
    core_->record(Call::create_shader_resource_view, view->id(),
                  [&] { return fmt::format("texture {}", texture->id()); });
    return {Status::ok, std::move(view)};
  });
}

Created<ShaderResourceView> SoftwareDevice::create_shader_resource_view(const std::shared_ptr<Buffer>& buffer) {
  return create<ShaderResourceView>(Call::create_shader_resource_view, [&]() -> Created<ShaderResourceView> {
    // Shaders read buffers by element, so a view needs a structured buffer; its stride was
    // validated when the buffer was created.
    if (!buffer || !buffer->desc().structured || (buffer->desc().bind_flags & bind_shader_resource) == 0) {
      return {Status::invalid_arg, nullptr};
    }
    auto view = std::make_shared<ShaderResourceView>(next_object_id(), nullptr, buffer);
    core_->record(Call::create_shader_resource_view, view->id(),
                  [&] { return fmt::format("buffer {}", buffer->id()); });
    return {Status::ok, std::move(view)};
  });
}

// A null texture and one created without the render target flag are refused alike, with
// invalid_arg.
Created<RenderTargetView> SoftwareDevice::create_render_target_view(const std::shared_ptr<Texture>& texture) {
  return create<RenderTargetView>(Call::create_render_target_view, [&]() -> Created<RenderTargetView> {
    if (!texture || (texture->desc().bind_flags & bind_render_target) == 0) return {Status::invalid_arg, nullptr};
    auto view = std::make_shared<RenderTargetView>(next_object_id(), texture);
    core_->record(Call::create_render_target_view, view->id(),
                  [&] { return fmt::format("texture {}", texture->id()); });
    return {Status::ok, std::move(view)};
  });
}

Created<DepthStencilView> SoftwareDevice::create_depth_stencil_view(const std::shared_ptr<Texture>& texture) {
  return create<DepthStencilView>(Call::create_depth_stencil_view, [&]() -> Created<DepthStencilView> {
    // For textures made by create_texture, this flag implies the d32_float format, so no separate
    // format check is needed.
    if (!texture || (texture->desc().bind_flags & bind_depth_stencil) == 0) return {Status::invalid_arg, nullptr};
    auto view = std::make_shared<DepthStencilView>(next_object_id(), texture);
    core_->record(Call::create_depth_stencil_view, view->id(),
                  [&] { return fmt::format("texture {}", texture->id()); });
    return {Status::ok, std::move(view)};
  });
}

// Any description is accepted, as for depth and rasterizer states; only removal or a fault can
// make this fail.
Created<SamplerState> SoftwareDevice::create_sampler_state(const SamplerDesc& desc) {
  return create<SamplerState>(Call::create_sampler_state, [&]() -> Created<SamplerState> {
    auto state = std::make_shared<SamplerState>(next_object_id(), desc);
    core_->record(Call::create_sampler_state, state->id());
    return {Status::ok, std::move(state)};
  });
}

Created<BlendState> SoftwareDevice::create_blend_state(const BlendDesc& desc) {
  return create<BlendState>(Call::create_blend_state, [&]() -> Created<BlendState> {
    // Refuses a mask with bits above the known colour channels.
    if (desc.write_mask > write_all) return {Status::invalid_arg, nullptr};
    auto state = std::make_shared<BlendState>(next_object_id(), desc);
    core_->record(Call::create_blend_state, state->id());
    return {Status::ok, std::move(state)};
  });
}

Created<DepthStencilState> SoftwareDevice::create_depth_stencil_state(const DepthStencilDesc& desc) {
  return create<DepthStencilState>(Call::create_depth_stencil_state, [&]() -> Created<DepthStencilState> {
    auto state = std::make_shared<DepthStencilState>(next_object_id(), desc);
    core_->record(Call::create_depth_stencil_state, state->id());
    return {Status::ok, std::move(state)};
  });
}

Created<RasterizerState> SoftwareDevice::create_rasterizer_state(const RasterizerDesc& desc) {
  return create<RasterizerState>(Call::create_rasterizer_state, [&]() -> Created<RasterizerState> {
    auto state = std::make_shared<RasterizerState>(next_object_id(), desc);
    core_->record(Call::create_rasterizer_state, state->id(),
                  [&] { return fmt::format("scissor {}", desc.scissor ? "on" : "off"); });
    return {Status::ok, std::move(state)};
  });
}

Created<VertexShader> SoftwareDevice::create_vertex_shader(ProgramId program) {
  return create<VertexShader>(Call::create_vertex_shader, [&]() -> Created<VertexShader> {
    // An unknown program id is refused here, so a draw can look it up again by id without handling
    // failure. With no program table at all, no shader can be created.
    if (!core_->programs || core_->programs->vertex(program) == nullptr) return {Status::invalid_arg, nullptr};
    auto shader = std::make_shared<VertexShader>(next_object_id(), program);
    core_->record(Call::create_vertex_shader, shader->id(), [&] { return fmt::format("program {}", program); });
    return {Status::ok, std::move(shader)};
  });
}

Created<PixelShader> SoftwareDevice::create_pixel_shader(ProgramId program) {
  return create<PixelShader>(Call::create_pixel_shader, [&]() -> Created<PixelShader> {
    // The same check against the pixel programs; the ids of the two kinds are looked up
    // separately.
    if (!core_->programs || core_->programs->pixel(program) == nullptr) return {Status::invalid_arg, nullptr};
    auto shader = std::make_shared<PixelShader>(next_object_id(), program);
    core_->record(Call::create_pixel_shader, shader->id(), [&] { return fmt::format("program {}", program); });
    return {Status::ok, std::move(shader)};
  });
}

Device::~Device() = default;

// Builds a device for a described adapter. On failure the status is set and the device and context
// are left as constructed.
CreatedDevice create_device(const AdapterDesc& adapter, std::span<const FeatureLevel> levels, DeviceOptions options) {
  CreatedDevice result;
  if (!succeeded(adapter.create_status)) {
    result.status = adapter.create_status;
    return result;
  }
  // Takes the first level in the caller's order that the adapter can reach, not the highest, so
  // callers should list the preferred level first. If the adapter's maximum equals the second
  // entry of a descending list, the first is passed over and the second chosen.
  auto level = std::find_if(levels.begin(), levels.end(),
                            [&](FeatureLevel l) { return uint32_t(l) <= uint32_t(adapter.max_feature_level); });
  if (level == levels.end()) {
    // An empty list is the caller's mistake; a list whose levels all exceed the adapter's maximum
    // is merely unsupported.
    result.status = levels.empty() ? Status::invalid_arg : Status::unsupported;
    return result;
  }
  auto device = std::make_shared<SoftwareDevice>(*level, adapter, std::move(options));
  result.status = Status::ok;
  // Fetched before the next line moves the device pointer away.
  result.context = device->immediate_context();
  result.device = std::move(device);
  result.feature_level = *level;
  return result;
}

}  // namespace host::gpu

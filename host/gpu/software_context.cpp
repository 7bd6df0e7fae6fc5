/*
 * Keeps the pipeline state a caller sets and turns it into queued draws and fills that write plain
 * memory later. Setters record the call and swap a shared pointer or a list; draw_instanced
 * gathers that state into a DrawSetup and hands it to the queue. Clears go through the same queue,
 * which keeps them in order with the draws. Since pixels are filled late, operations that touch
 * texture or buffer memory directly first call paint_queued_draws, or, for a map, ask the queue
 * whether it still reads that buffer. Calls are recorded even when the device is removed or the
 * arguments make them do nothing.
 */
#include "host/gpu/software_context.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "host/gpu/rasterizer.h"
#include "host/gpu/software_resources.h"
#include "host/gpu/texel_format.h"

namespace host::gpu {
namespace {

// Slots outside the given range keep their objects, and a null entry unbinds its slot. Objects
// beyond the last slot are dropped: with 16 slots, three objects from slot 14 fill 14 and 15 and
// the third is ignored.
template <class T, size_t N>
void bind(std::shared_ptr<T> (&slots)[N], uint32_t start, std::span<const std::shared_ptr<T>> objects) {
  for (size_t i = 0; i < objects.size() && start + i < N; ++i) slots[start + i] = objects[i];
}

// The part of `box` (or the whole texture) that lies inside the texture.
Box whole_or(const Texture& texture, const Box* box) {
  // Just the right and bottom edges are cut. A box wholly outside ends up with left >= right or
  // top >= bottom, for example 6..10 in a texture 4 wide becomes 6..4, so callers must test for
  // that before subtracting.
  Box b = box != nullptr ? *box : Box{0, 0, texture.desc().width, texture.desc().height};
  b.right = std::min(b.right, texture.desc().width);
  b.bottom = std::min(b.bottom, texture.desc().height);
  return b;
}

}  // namespace

Annotation::~Annotation() = default;
Context::~Context() = default;

SoftwareContext::SoftwareContext(std::shared_ptr<DeviceCore> core) : core_(std::move(core)), queue_(core_->pool, core_->wide_lanes) {}
// Textures can outlive the context, so what was drawn into them has to be filled in before the
// queue goes away.
SoftwareContext::~SoftwareContext() { paint_queued_draws(); }

void SoftwareContext::paint_queued_draws() {
  // Paint before releasing: the queue works on raw texture pointers, and the list may hold the
  // last reference to one of them.
  queue_.paint();
  queued_objects_.clear();
}

// Changing targets needs no painting. Draws already queued carry their own target pointers, and
// queued_objects_ keeps those targets alive after they are unbound here. The id is read for the
// record before the pointer is moved away.
void SoftwareContext::set_render_target(std::shared_ptr<RenderTargetView> target,
                                        std::shared_ptr<DepthStencilView> depth) {
  core_->record(Call::set_render_targets, target ? target->id() : 0);
  target_ = std::move(target);
  depth_ = std::move(depth);
}

// The sample mask is ignored. A null state is allowed and makes later draws use a default
// BlendDesc.
void SoftwareContext::set_blend_state(std::shared_ptr<BlendState> state, uint32_t) {
  core_->record(Call::set_blend_state, state ? state->id() : 0);
  blend_ = std::move(state);
}

// The stencil reference is ignored; a null state means a default DepthStencilDesc at the next
// draw.
void SoftwareContext::set_depth_stencil_state(std::shared_ptr<DepthStencilState> state, uint32_t) {
  core_->record(Call::set_depth_stencil_state, state ? state->id() : 0);
  depth_stencil_ = std::move(state);
}

void SoftwareContext::set_viewports(std::span<const Viewport> viewports) {
  core_->record(Call::set_viewports, 0, [&] {
    return viewports.empty() ? std::string("none")
                             : fmt::format("{}x{} depth {}..{}", viewports[0].width, viewports[0].height,
                                           viewports[0].min_depth, viewports[0].max_depth);
  });
  // The whole list is kept so that viewports() can return it, although a draw uses just the first
  // entry.
  viewports_.assign(viewports.begin(), viewports.end());
}

void SoftwareContext::set_rasterizer_state(std::shared_ptr<RasterizerState> state) {
  core_->record(Call::set_rasterizer_state, state ? state->id() : 0);
  rasterizer_ = std::move(state);
}

// As with viewports, the first rectangle is the one draws use. An empty list is not the same as
// scissoring being off, which the rasterizer state decides.
void SoftwareContext::set_scissor_rects(std::span<const Rect> rects) {
  core_->record(Call::set_scissor_rects, 0);
  scissors_.assign(rects.begin(), rects.end());
}

void SoftwareContext::vs_set_shader(std::shared_ptr<VertexShader> shader) {
  core_->record(Call::set_shaders, shader ? shader->id() : 0, [] { return "vertex"; });
  vertex_shader_ = std::move(shader);
}

void SoftwareContext::ps_set_shader(std::shared_ptr<PixelShader> shader) {
  core_->record(Call::set_shaders, shader ? shader->id() : 0, [] { return "pixel"; });
  pixel_shader_ = std::move(shader);
}

void SoftwareContext::vs_set_constant_buffers(uint32_t start, std::span<const std::shared_ptr<Buffer>> buffers) {
  // The record names the first buffer, or 0 when the list is empty or starts with null; the detail
  // text gives the slot it starts at.
  core_->record(Call::set_constant_buffers, buffers.empty() || !buffers[0] ? 0 : buffers[0]->id(),
                [&] { return fmt::format("vertex b{}", start); });
  bind(vertex_stage_.constants, start, buffers);
}

void SoftwareContext::ps_set_constant_buffers(uint32_t start, std::span<const std::shared_ptr<Buffer>> buffers) {
  core_->record(Call::set_constant_buffers, buffers.empty() || !buffers[0] ? 0 : buffers[0]->id(),
                [&] { return fmt::format("pixel b{}", start); });
  bind(pixel_stage_.constants, start, buffers);
}

// The views are shared, not copied: a draw looks up the memory behind them when it is issued, in
// resolve.
void SoftwareContext::vs_set_shader_resources(uint32_t start,
                                              std::span<const std::shared_ptr<ShaderResourceView>> views) {
  core_->record(Call::set_shader_resources, views.empty() || !views[0] ? 0 : views[0]->id(),
                [&] { return fmt::format("vertex t{}", start); });
  bind(vertex_stage_.resources, start, views);
}

void SoftwareContext::ps_set_shader_resources(uint32_t start,
                                              std::span<const std::shared_ptr<ShaderResourceView>> views) {
  core_->record(Call::set_shader_resources, views.empty() || !views[0] ? 0 : views[0]->id(),
                [&] { return fmt::format("pixel t{}", start); });
  bind(pixel_stage_.resources, start, views);
}

void SoftwareContext::ps_set_samplers(uint32_t start, std::span<const std::shared_ptr<SamplerState>> samplers) {
  core_->record(Call::set_samplers, samplers.empty() || !samplers[0] ? 0 : samplers[0]->id());
  bind(pixel_stage_.samplers, start, samplers);
}

// Gives the caller the buffer's own memory to write. No fresh memory is swapped in, so the old
// contents stay until overwritten. The checks run in order: a removed device, then an injected
// fault, then the usage, which must be dynamic. A fault that asks for a missing object has no
// meaning for a map and falls through to the usage check.
Mapped SoftwareContext::map_write_discard(Buffer& buffer) {
  Mapped mapped;
  if (core_->removed()) {
    mapped.status = Status::device_removed;
  } else if (auto fault = core_->control.take_fault(Call::map); fault && !fault->no_object) {
    mapped.status = fault->status;
  } else if (buffer.desc().usage != Usage::dynamic) {
    mapped.status = Status::invalid_arg;
  } else {
    // A queued draw that reads this buffer must be painted before the caller overwrites it. Other
    // queued work can stay queued, which keeps frequent maps cheap.
    if (queue_.reads(software(buffer).data())) paint_queued_draws();
    mapped.status = Status::ok;
    mapped.data = software(buffer).data();
  }
  // Recorded last, unlike in the other calls, because the text carries the resulting status.
  core_->record(Call::map, buffer.id(), [&] { return fmt::format("status 0x{:08X}", uint32_t(mapped.status)); });
  return mapped;
}

// Nothing to copy back: the pointer from map_write_discard is the buffer's memory itself.
void SoftwareContext::unmap(Buffer&) {}

void SoftwareContext::update_subresource(Texture& texture, const Box* box, const void* data, uint32_t row_pitch) {
  core_->record(Call::update_subresource, texture.id());
  // Queued draws may still sample this texture or write to it; painted after the copy, they would
  // see or overwrite the new texels. It happens before the argument checks, so a rejected update
  // also empties the queue.
  paint_queued_draws();
  // A refused update returns without reporting a status; its trace is the call recorded above.
  if (core_->removed() || data == nullptr || texture.desc().usage != Usage::default_usage) return;
  const Box b = whole_or(texture, box);
  if (b.left >= b.right || b.top >= b.bottom) return;
  const SoftwareTexture& dest = software(texture);
  const uint32_t bpt = bytes_per_texel(texture.desc().format);
  const auto* source = static_cast<const uint8_t*>(data);
  // The source starts at the box's corner, not the texture's. For a box with left 2, right 5 and
  // top 1 and 4-byte texels, source row 0 goes to texture row 1 at byte 8, and 12 bytes are copied
  // per row.
  for (uint32_t y = b.top; y < b.bottom; ++y) {
    std::memcpy(dest.row(y) + uint64_t{b.left} * bpt, source + uint64_t{y - b.top} * row_pitch,
                uint64_t{b.right - b.left} * bpt);
  }
}

void SoftwareContext::update_subresource(Buffer& buffer, const void* data) {
  core_->record(Call::update_subresource, buffer.id());
  paint_queued_draws();
  if (core_->removed() || data == nullptr || buffer.desc().usage != Usage::default_usage) return;
  // Replaces the whole buffer, so data must hold at least byte_width bytes.
  std::memcpy(software(buffer).data(), data, buffer.desc().byte_width);
}

void SoftwareContext::copy_resource(Texture& dest, const Texture& source) {
  core_->record(Call::copy_resource, dest.id(), [&] { return fmt::format("from {}", source.id()); });
  paint_queued_draws();
  if (core_->removed() || &dest == &source) return;
  const TextureDesc& a = dest.desc();
  const TextureDesc& b = source.desc();
  // Whole copies need equal size and format. A mismatch, or an immutable destination, leaves the
  // destination untouched without an error.
  if (a.width != b.width || a.height != b.height || a.format != b.format || a.usage == Usage::immutable) return;
  // A single copy covers all the rows because create_texture allocates them without padding, at
  // width times texel size.
  std::memcpy(software(dest).data(), software(source).data(),
              uint64_t{a.width} * a.height * bytes_per_texel(a.format));
}

void SoftwareContext::copy_subresource_region(Texture& dest, uint32_t x, uint32_t y, const Texture& source,
                                              const Box* box) {
  core_->record(Call::copy_subresource_region, dest.id(), [&] { return fmt::format("from {} to {},{}", source.id(), x, y); });
  paint_queued_draws();
  // The sizes may differ, since the region is cut to fit below, but texels are moved as raw bytes
  // and so the formats must match.
  if (core_->removed() || dest.desc().format != source.desc().format || dest.desc().usage == Usage::immutable) return;
  Box b = whole_or(source, box);
  if (b.left >= b.right || b.top >= b.bottom || x >= dest.desc().width || y >= dest.desc().height) return;
  // x and y were checked to lie inside the destination, so these differences cannot wrap below
  // zero. A box 8 wide copied to x = 6 of a texture 10 wide is cut to 4 texels.
  const uint32_t width = std::min(b.right - b.left, dest.desc().width - x);
  const uint32_t height = std::min(b.bottom - b.top, dest.desc().height - y);
  const uint32_t bpt = bytes_per_texel(dest.desc().format);
  const SoftwareTexture& to = software(dest);
  const SoftwareTexture& from = software(source);
  for (uint32_t row = 0; row < height; ++row) {
    // memmove: a copy within one texture may overlap.
    std::memmove(to.row(y + row) + uint64_t{x} * bpt, from.row(b.top + row) + uint64_t{b.left} * bpt,
                 uint64_t{width} * bpt);
  }
}

// Both the fills by colour and the depth clear end here. The queue gets a reference to the
// texture's memory, so the texture itself is added to queued_objects_ to outlive the caller's
// handles.
void SoftwareContext::fill_rect(const std::shared_ptr<Texture>& texture, const uint8_t* texel, const Rect& rect) {
  queue_.add_fill(software(*texture), rect, texel, bytes_per_texel(texture->desc().format));
  queued_objects_.push_back(texture);
}

void SoftwareContext::fill_rect(RenderTargetView& view, const float color[4], const Rect& rect) {
  // Sixteen bytes fit the widest format, four 32-bit floats.
  uint8_t texel[16];
  encode_texel(view.texture()->desc().format, Float4{color[0], color[1], color[2], color[3]}, texel);
  fill_rect(view.texture(), texel, rect);
}

void SoftwareContext::clear_render_target_view(RenderTargetView& view, const float color[4]) {
  core_->record(Call::clear_render_target_view, view.id(),
                [&] { return fmt::format("{} {} {} {}", color[0], color[1], color[2], color[3]); });
  if (core_->removed()) return;
  // The rectangle is larger than any texture and stands for all of it; the fill relies on being
  // cut to the texture's real size.
  fill_rect(view, color, Rect{0, 0, INT32_MAX, INT32_MAX});
}

void SoftwareContext::clear_depth_stencil_view(DepthStencilView& view, float depth) {
  core_->record(Call::clear_depth_stencil_view, view.id(), [&] { return fmt::format("{}", depth); });
  if (core_->removed()) return;
  uint8_t texel[4];
  // Depth textures are d32_float, so a texel is just the four bytes of the float, with no encoding
  // step. The value is not clamped.
  std::memcpy(texel, &depth, sizeof texel);
  fill_rect(view.texture(), texel, Rect{0, 0, INT32_MAX, INT32_MAX});
}

void SoftwareContext::clear_view(RenderTargetView& view, const float color[4], std::span<const Rect> rects) {
  core_->record(Call::clear_view, view.id(), [&] { return fmt::format("{} rects", rects.size()); });
  if (core_->removed()) return;
  // An empty list means the whole view rather than nothing.
  if (rects.empty()) {
    fill_rect(view, color, Rect{0, 0, INT32_MAX, INT32_MAX});
    return;
  }
  for (const Rect& rect : rects) fill_rect(view, color, rect);
}

// Discarding leaves the contents as they are, which is allowed since a caller may not rely on them
// afterwards; the call is just recorded.
void SoftwareContext::discard_view(DepthStencilView& view) { core_->record(Call::discard_view, view.id()); }
void SoftwareContext::discard_view(RenderTargetView& view) { core_->record(Call::discard_view, view.id()); }

// Turns the bound objects of one stage into raw pointers and sizes for the programs. Empty slots
// are skipped, not reset, so the output must start out zeroed, as draw_instanced passes it; a read
// from such a slot then finds nothing bound.
void SoftwareContext::resolve(const Stage& stage, StageResources& out) {
  for (int i = 0; i < constant_buffer_slots; ++i) {
    if (const auto& buffer = stage.constants[i]) {
      out.constants[i] = {software(*buffer).data(), buffer->desc().byte_width, 0};
    }
  }
  for (int i = 0; i < resource_slots; ++i) {
    const auto& view = stage.resources[i];
    if (!view) continue;
    // A view made by the device has either a buffer or a texture, so exactly one of the two tables
    // gets the entry for this slot.
    if (const auto& buffer = view->buffer()) {
      out.buffers[i] = {software(*buffer).data(), buffer->desc().byte_width, buffer->desc().structure_stride};
    } else if (const auto& texture = view->texture()) {
      const SoftwareTexture& t = software(*texture);
      out.textures[i] = {t.data(), t.desc().width, t.desc().height, t.row_pitch(), t.desc().format};
    }
  }
  for (int i = 0; i < sampler_slots; ++i) {
    if (stage.samplers[i]) out.samplers[i] = stage.samplers[i]->desc();
  }
}

void SoftwareContext::draw_instanced(uint32_t vertices_per_instance, uint32_t instance_count, uint32_t start_vertex,
                                     uint32_t start_instance) {
  core_->record(Call::draw_instanced, 0, [&] {
    return fmt::format("{} vertices, {} instances from {}", vertices_per_instance, instance_count, start_instance);
  });
  // Draws that cannot be carried out are dropped after being recorded: triangle strips are the one
  // topology handled, and a viewport, a vertex shader and at least one of colour and depth target
  // are needed.
  if (core_->removed() || topology_ != Topology::triangle_strip || viewports_.empty() || !vertex_shader_) return;
  if (!target_ && !depth_) return;
  DrawSetup setup;
  setup.vertex = core_->programs->vertex(vertex_shader_->program());
  // Without a pixel shader the setup's pixel program stays null, which is accepted here, for
  // instance to draw depth alone.
  setup.pixel = pixel_shader_ ? core_->programs->pixel(pixel_shader_->program()) : nullptr;
  StageResources vertex_resources{};
  StageResources pixel_resources{};
  resolve(vertex_stage_, vertex_resources);
  resolve(pixel_stage_, pixel_resources);
  // These tables live in this call's stack frame while pixels are filled later, so queue_.add must
  // take what it needs from them before it returns.
  setup.vertex_resources = &vertex_resources;
  setup.pixel_resources = &pixel_resources;
  setup.color = target_ ? &software(*target_->texture()) : nullptr;
  setup.depth = depth_ ? &software(*depth_->texture()) : nullptr;
  setup.viewport = viewports_[0];
  // States that were not set fall back to default-constructed descriptions, here and for blending
  // and depth.
  setup.rasterizer = rasterizer_ ? rasterizer_->desc() : RasterizerDesc{};
  // With scissoring on and no rectangle set, nothing passes.
  setup.scissor = scissors_.empty() ? Rect{} : scissors_[0];
  setup.blend = blend_ ? blend_->desc() : BlendDesc{};
  setup.depth_stencil = depth_stencil_ ? depth_stencil_->desc() : DepthStencilDesc{};
  queue_.add(setup, vertices_per_instance, instance_count, start_vertex, start_instance);
  // If nothing is waiting after the add, no later paint will need these objects, and holding them
  // would just delay their release.
  if (queue_.empty()) return;
  // Either of these may be null, which is harmless in the list. The pixel stage's views follow
  // because the pixels still to be filled may sample them.
  queued_objects_.push_back(target_);
  queued_objects_.push_back(depth_);
  for (const auto& resource : pixel_stage_.resources) {
    if (resource) queued_objects_.push_back(resource);
  }
}

// Resets the bindings but leaves the queue alone: draws issued earlier still paint with the state
// they were given. The topology returns to undefined, so draws are dropped until it is set again.
void SoftwareContext::clear_state() {
  core_->record(Call::clear_state, 0);
  target_.reset();
  depth_.reset();
  blend_.reset();
  depth_stencil_.reset();
  rasterizer_.reset();
  viewports_.clear();
  scissors_.clear();
  topology_ = Topology::undefined;
  vertex_shader_.reset();
  pixel_shader_.reset();
  vertex_stage_ = Stage{};
  pixel_stage_ = Stage{};
}

void SoftwareContext::flush() {
  core_->record(Call::flush, 0);
  paint_queued_draws();
}

// The extended interface is this same object; null tells the caller that the simulated system does
// not offer it.
Context* SoftwareContext::extended() { return core_->control.context1_available() ? this : nullptr; }

Annotation* SoftwareContext::annotation() { return core_->control.annotation_available() ? this : nullptr; }

// Returns a copy that includes the draws issued so far. Rows are row_pitch bytes apart, and the
// read is not recorded as a call.
std::vector<uint8_t> SoftwareContext::read_texture(const Texture& texture) {
  paint_queued_draws();
  const SoftwareTexture& t = software(texture);
  const uint8_t* data = t.data();
  return std::vector<uint8_t>(data, data + uint64_t{t.row_pitch()} * t.desc().height);
}

int32_t SoftwareContext::get_status() { return core_->control.annotation_status(); }

void SoftwareContext::begin_event(std::u16string_view name) {
  core_->record(Call::begin_event, 0, [&] {
    std::string text;
    // The record takes plain ASCII. Each other UTF-16 unit becomes a question mark, so a character
    // stored as a surrogate pair gives two.
    for (char16_t c : name) text.push_back(c < 0x80 ? char(c) : '?');
    return text;
  });
}

void SoftwareContext::end_event() { core_->record(Call::end_event, 0); }

}  // namespace host::gpu

#include "framework_windows/fast/dynamic_textures.h"

#include "base/log.h"
#include "host/gpu/context.h"
#include "host/gpu/device.h"

namespace brix_windows {
namespace {

std::unique_ptr<DynamicTextureRegistry>& process_registry() {
  static std::unique_ptr<DynamicTextureRegistry> registry;
  return registry;
}

std::mutex& install_mutex() {
  static std::mutex mutex;
  return mutex;
}

uint32_t key_of(uint32_t id) { return id - dynamic_texture_id_base; }

bool short_of(std::span<const uint8_t> bytes, int32_t width, int32_t height) {
  return bytes.size() < uint64_t(height) * uint64_t(width) * 4;
}

void upload(host::gpu::Context& context, host::gpu::Texture& texture, DynamicTextureRegion r,
            std::span<const uint8_t> bytes) {
  const host::gpu::Box box{uint32_t(r.x), uint32_t(r.y), uint32_t(r.x + r.width), uint32_t(r.y + r.height)};
  context.update_subresource(texture, &box, bytes.data(), uint32_t(r.width) * 4);
}

}  // namespace

DynamicTextureRegistry::DynamicTextureRegistry(std::shared_ptr<host::gpu::Device> device,
                                               std::shared_ptr<host::gpu::Context> context)
    : devices_{std::move(device), std::move(context)} {}

DynamicTextureRegistry::~DynamicTextureRegistry() = default;

void DynamicTextureRegistry::install(std::shared_ptr<host::gpu::Device> device,
                                     std::shared_ptr<host::gpu::Context> context) {
  std::lock_guard lock(install_mutex());
  if (!process_registry()) {
    process_registry() = std::make_unique<DynamicTextureRegistry>(std::move(device), std::move(context));
  }
}

DynamicTextureRegistry* DynamicTextureRegistry::installed() {
  std::lock_guard lock(install_mutex());
  return process_registry().get();
}

DynamicTextureRegistry::Devices DynamicTextureRegistry::devices() {
  std::shared_lock lock(devices_mutex_);
  return devices_;
}

base::Result<DynamicTextureRegistry::Entry> DynamicTextureRegistry::make_texture(host::gpu::Device& device,
                                                                                int32_t width, int32_t height) {
  if (width < 1 || height < 1) return base::Error("dynamic texture dimensions must be positive");
  const host::gpu::TextureDesc desc{uint32_t(width), uint32_t(height), host::gpu::Format::bgra8_unorm,
                                    host::gpu::Usage::default_usage, host::gpu::bind_shader_resource};
  host::gpu::Created<host::gpu::Texture> texture = device.create_texture(desc, nullptr);
  if (!host::gpu::succeeded(texture.status)) {
    return host::gpu::status_error(texture.status).context("creating a dynamic texture");
  }
  if (!texture.object) return base::Error("the device returned no dynamic texture");
  Entry entry;
  entry.texture = std::move(texture.object);
  entry.width = width;
  entry.height = height;
  return entry;
}

base::Result<void> DynamicTextureRegistry::create(uint32_t id, int32_t width, int32_t height,
                                                  std::span<const uint8_t> bytes) {
  const Devices d = devices();
  base::Result<Entry> made = make_texture(*d.device, width, height);
  if (!made.ok()) return std::move(made).error();
  Entry entry = std::move(made).value();
  if (short_of(bytes, width, height)) return base::Error("dynamic texture update is shorter than the region");
  upload(*d.context, *entry.texture, {0, 0, width, height}, bytes);
  host::gpu::Created<host::gpu::ShaderResourceView> view = d.device->create_shader_resource_view(entry.texture);
  if (!host::gpu::succeeded(view.status)) {
    return host::gpu::status_error(view.status).context("creating a dynamic texture view");
  }
  if (!view.object) return base::Error("the device returned no dynamic texture view");
  entry.view = std::move(view.object);
  std::lock_guard lock(entries_mutex_);
  entries_[key_of(id)] = std::move(entry);
  return {};
}

base::Result<void> DynamicTextureRegistry::update(uint32_t id, DynamicTextureRegion region,
                                                  std::span<const uint8_t> bytes) {
  const Devices d = devices();
  std::lock_guard lock(entries_mutex_);
  auto it = entries_.find(key_of(id));
  if (it == entries_.end()) return base::Error("dynamic texture was not created");
  Entry& entry = it->second;
  if (!entry.texture) {
    base::Result<Entry> made = make_texture(*d.device, entry.width, entry.height);
    if (!made.ok()) return std::move(made).error();
    host::gpu::Created<host::gpu::ShaderResourceView> view = d.device->create_shader_resource_view(made.value().texture);
    if (!host::gpu::succeeded(view.status)) {
      return host::gpu::status_error(view.status).context("creating a dynamic texture view");
    }
    if (!view.object) return base::Error("the device returned no dynamic texture view");
    entry.texture = std::move(made).value().texture;
    entry.view = std::move(view.object);
    LOG_WARN("brix_windows::fast::dynamic_textures",
             "recreated Size {{ {} × {} }} dynamic texture after a lost device; its contents are incomplete until "
             "the next full-frame upload",
             entry.width, entry.height);
  }
  const DynamicTextureRegion r = region;
  if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || int64_t(r.x) + r.width > entry.width ||
      int64_t(r.y) + r.height > entry.height) {
    return base::Error("dynamic texture update is outside the texture");
  }
  if (short_of(bytes, r.width, r.height)) return base::Error("dynamic texture update is shorter than the region");
  upload(*d.context, *entry.texture, r, bytes);
  return {};
}

void DynamicTextureRegistry::remove(uint32_t id) {
  std::lock_guard lock(entries_mutex_);
  entries_.erase(key_of(id));
}

std::shared_ptr<host::gpu::ShaderResourceView> DynamicTextureRegistry::lookup_view(brix::AtlasTextureId texture_id) {
  if (texture_id.kind != dynamic_texture_kind) return nullptr;
  std::lock_guard lock(entries_mutex_);
  auto it = entries_.find(texture_id.index);
  return it == entries_.end() ? nullptr : it->second.view;
}

void DynamicTextureRegistry::handle_device_lost(std::shared_ptr<host::gpu::Device> device,
                                                std::shared_ptr<host::gpu::Context> context) {
  std::unique_lock devices_lock(devices_mutex_);
  devices_ = {std::move(device), std::move(context)};
  std::lock_guard lock(entries_mutex_);
  for (auto& [key, entry] : entries_) {
    entry.view.reset();
    entry.texture.reset();
  }
}

}  // namespace brix_windows

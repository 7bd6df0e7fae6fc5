#include "framework_windows/directx_atlas.h"

#include <algorithm>

#include "base/fx_hash.h"
#include "base/log.h"
#include "framework_windows/atlas_allocator.h"
#include "framework_windows/fast/dynamic_textures.h"
#include "framework_windows/log_targets.h"
#include "host/gpu/context.h"
#include "host/gpu/device.h"

namespace brix_windows {
namespace {

host::gpu::Format texture_format(brix::AtlasTextureKind kind) {
  switch (kind) {
    case brix::AtlasTextureKind::Monochrome: return host::gpu::Format::r8_unorm;
    case brix::AtlasTextureKind::Polychrome: return host::gpu::Format::bgra8_unorm;
    case brix::AtlasTextureKind::Subpixel: return host::gpu::Format::rgba8_unorm;
  }
  return host::gpu::Format::unknown;
}

uint32_t bytes_per_pixel(brix::AtlasTextureKind kind) { return kind == brix::AtlasTextureKind::Monochrome ? 1 : 4; }

base::Error failed_to_allocate() { return base::Error("failed to allocate"); }

}  // namespace

size_t AtlasTileRefHash::operator()(const AtlasTileRef& ref) const {
  base::FxHasher hasher;
  hasher.add_word(uint64_t(ref.index) << 32 | ref.kind);
  hasher.add_word(ref.tile_id);
  return hasher.finish();
}

struct DirectXAtlas::AtlasTexture {
  AtlasTexture(int32_t width, int32_t height) : allocator(width, height) {}
  AtlasAllocator allocator;
  std::shared_ptr<host::gpu::Texture> texture;
  std::shared_ptr<host::gpu::ShaderResourceView> view;
  uint32_t index = 0;
  brix::AtlasTextureKind kind = brix::AtlasTextureKind::Monochrome;
  uint32_t bytes_per_pixel = 1;
  uint32_t live_tiles = 0;
};

DirectXAtlas::DirectXAtlas(std::shared_ptr<host::gpu::Device> device, std::shared_ptr<host::gpu::Context> context)
    : device_(std::move(device)), context_(std::move(context)) {}

DirectXAtlas::~DirectXAtlas() = default;

base::Result<std::optional<brix::AtlasTile>> DirectXAtlas::get_or_insert_with(const brix::AtlasKey& key,
                                                                              brix::AtlasBuild build) {
  std::lock_guard lock(mutex_);
  if (auto hit = tiles_.find(key); hit != tiles_.end()) return std::optional(hit->second);
  base::Result<std::optional<brix::AtlasImage>> built = build();
  if (!built.ok()) return std::move(built).error();
  std::optional<brix::AtlasImage> image = std::move(built).value();
  if (!image) return std::optional<brix::AtlasTile>();
  base::Result<brix::AtlasTile> tile =
      allocate_and_upload(key.texture_kind(), image->size.width, image->size.height, image->view());
  if (!tile.ok()) return std::move(tile).error();
  tiles_.emplace(key, tile.value());
  return std::optional(tile.value());
}

base::Result<brix::AtlasTile> DirectXAtlas::allocate_and_upload(brix::AtlasTextureKind kind, int32_t width,
                                                                int32_t height, std::span<const uint8_t> bytes) {
  KindTextures& list = textures_[uint32_t(kind)];
  std::optional<AtlasAllocator::Allocation> allocation;
  uint32_t index = 0;
  for (size_t i = list.slots.size(); i-- > 0 && !allocation;) {
    if (list.slots[i] == nullptr) continue;
    allocation = list.slots[i]->allocator.allocate(width, height);
    index = uint32_t(i);
  }
  if (!allocation) {
    // A tile no texture can hold is refused before a texture is made for it: a fresh
    // texture that stayed empty would be made again on every request.
    if (width < 1 || height < 1 || width > max_texture_size || height > max_texture_size) {
      return failed_to_allocate();
    }
    base::Result<uint32_t> created = create_texture(kind, width, height);
    if (!created.ok()) return std::move(created).error();
    index = created.value();
    allocation = list.slots[index]->allocator.allocate(width, height);
    if (!allocation) return failed_to_allocate();
  }
  if (index >= list.slots.size() || list.slots[index] == nullptr) {
    return base::Error("allocated tile refers to a missing texture");
  }
  AtlasTexture& texture = *list.slots[index];
  ++texture.live_tiles;

  const uint64_t needed = uint64_t(width) * texture.bytes_per_pixel * uint64_t(std::max(height, 0));
  if (bytes.size() < needed) {
    LOG_ERROR(kAtlasLog,
              "DirectXAtlasTexture::upload: source slice is {} bytes but the {}x{} region requires {} bytes; "
              "skipping upload to avoid a driver over-read",
              bytes.size(), width, height, needed);
  } else {
    const host::gpu::Box box{uint32_t(allocation->origin.x), uint32_t(allocation->origin.y),
                             uint32_t(allocation->origin.x + width), uint32_t(allocation->origin.y + height)};
    context_->update_subresource(*texture.texture, &box, bytes.data(), uint32_t(width) * texture.bytes_per_pixel);
  }
  const AtlasTileRef ref{index, uint32_t(kind), allocation->id};
  if (kind == brix::AtlasTextureKind::Polychrome && !overdraw_culling_disabled_) {
    bool opaque = true;
    for (size_t i = 3; i < bytes.size() && i < needed; i += 4) opaque &= bytes[i] == 255;
    if (opaque) {
      opaque_tiles_.insert(ref);
    } else {
      opaque_tiles_.erase(ref);
    }
  }
  if (changed_tiles_.size() >= changed_tiles_limit) {
    changed_tiles_.clear();
    all_changed_ = true;
  }
  changed_tiles_.insert(ref);
  brix::AtlasTile tile;
  tile.texture_id = {index, uint32_t(kind)};
  tile.tile_id = allocation->id;
  tile.bounds = {allocation->origin, {width, height}};
  return tile;
}

base::Result<uint32_t> DirectXAtlas::create_texture(brix::AtlasTextureKind kind, int32_t width, int32_t height) {
  const int32_t w = std::min(std::max(width, min_texture_size), max_texture_size);
  const int32_t h = std::min(std::max(height, min_texture_size), max_texture_size);
  host::gpu::TextureDesc desc{uint32_t(w), uint32_t(h), texture_format(kind), host::gpu::Usage::default_usage,
                              host::gpu::bind_shader_resource};
  host::gpu::Created<host::gpu::Texture> texture = device_->create_texture(desc, nullptr);
  if (!host::gpu::succeeded(texture.status) || !texture.object) return failed_to_allocate();
  host::gpu::Created<host::gpu::ShaderResourceView> view = device_->create_shader_resource_view(texture.object);
  if (!host::gpu::succeeded(view.status) || !view.object) return failed_to_allocate();

  KindTextures& list = textures_[uint32_t(kind)];
  uint32_t index;
  if (!list.free_indices.empty()) {
    index = list.free_indices.back();
    list.free_indices.pop_back();
    list.slots[index].reset();
  } else {
    index = uint32_t(list.slots.size());
    list.slots.emplace_back();
  }
  auto slot = std::make_unique<AtlasTexture>(w, h);
  slot->texture = std::move(texture.object);
  slot->view = std::move(view.object);
  slot->index = index;
  slot->kind = kind;
  slot->bytes_per_pixel = bytes_per_pixel(kind);
  list.slots[index] = std::move(slot);
  return index;
}

void DirectXAtlas::remove(const brix::AtlasKey& key) {
  std::lock_guard lock(mutex_);
  auto it = tiles_.find(key);
  if (it == tiles_.end()) return;
  const brix::AtlasTile tile = it->second;
  tiles_.erase(it);
  release_tile(tile);
}

void DirectXAtlas::release_tile(const brix::AtlasTile& tile) {
  opaque_tiles_.erase({tile.texture_id.index, tile.texture_id.kind, tile.tile_id});
  if (tile.texture_id.kind >= 3) return;
  KindTextures& list = textures_[tile.texture_id.kind];
  if (tile.texture_id.index >= list.slots.size() || list.slots[tile.texture_id.index] == nullptr) return;
  AtlasTexture& texture = *list.slots[tile.texture_id.index];
  texture.allocator.deallocate(tile.tile_id);
  if (--texture.live_tiles == 0) {
    list.free_indices.push_back(tile.texture_id.index);
    list.slots[tile.texture_id.index].reset();
  }
}

std::shared_ptr<host::gpu::ShaderResourceView> DirectXAtlas::texture_view(brix::AtlasTextureId id) {
  std::lock_guard lock(mutex_);
  if (id.kind >= 3) return nullptr;
  const KindTextures& list = textures_[id.kind];
  if (id.index >= list.slots.size() || list.slots[id.index] == nullptr) return nullptr;
  return list.slots[id.index]->view;
}

bool DirectXAtlas::is_opaque(const AtlasTileRef& tile) {
  std::lock_guard lock(mutex_);
  return opaque_tiles_.contains(tile);
}

void DirectXAtlas::set_overdraw_culling_disabled(bool disabled) {
  std::lock_guard lock(mutex_);
  overdraw_culling_disabled_ = disabled;
  if (disabled) opaque_tiles_.clear();
}

ChangedTiles DirectXAtlas::take_changed_tiles() {
  std::lock_guard lock(mutex_);
  AtlasTileSet taken = std::exchange(changed_tiles_, {});
  if (std::exchange(all_changed_, false)) return AllTilesChanged{};
  return taken;
}

void DirectXAtlas::handle_device_lost(std::shared_ptr<host::gpu::Device> device,
                                      std::shared_ptr<host::gpu::Context> context) {
  if (DynamicTextureRegistry* registry = DynamicTextureRegistry::installed()) {
    registry->handle_device_lost(device, context);
  }
  std::lock_guard lock(mutex_);
  tiles_.clear();
  device_ = std::move(device);
  context_ = std::move(context);
  for (KindTextures& list : textures_) list = {};
  opaque_tiles_.clear();
  changed_tiles_.clear();
  all_changed_ = true;
}

}  // namespace brix_windows

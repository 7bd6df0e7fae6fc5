#include "framework_windows/fast/layers/tile_cache.h"

#include <algorithm>
#include <cfloat>
#include <set>
#include <tuple>

#include "base/log.h"
#include "base/panic.h"
#include "framework_windows/directx_renderer/created_object.h"
#include "host/gpu/device.h"

namespace brix_windows {

size_t TileKeyHash::operator()(const TileKey& key) const {
  uint64_t h = key.layer;
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(key.x);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(key.y);
  return static_cast<size_t>(h * 0x9E3779B97F4A7C15ull);
}

LayerTileCache::LayerTileCache() = default;
LayerTileCache::~LayerTileCache() = default;
LayerTileCache::LayerTileCache(LayerTileCache&&) noexcept = default;
LayerTileCache& LayerTileCache::operator=(LayerTileCache&&) noexcept = default;

void LayerTileCache::clear() {
  tiles.clear();
  layers.clear();
  free_textures.clear();
  globals.clear();
  sampler.reset();
}

namespace {

constexpr uint64_t kStalePlans = 120;
constexpr size_t kFreeTextures = 8;

uint64_t tile_bytes(uint32_t side) { return uint64_t(side) * side * 4; }

// Moves a dropped tile's texture to the free list while it has room, else releases it.
void recycle(std::vector<FreeTileTexture>& free_textures, TileEntry& entry) {
  if (!entry.texture || free_textures.size() >= kFreeTextures) return;
  free_textures.push_back({std::move(entry.texture), std::move(entry.render_target_view),
                           std::move(entry.shader_resource_view), entry.texture_size});
}

base::Result<FreeTileTexture> create_tile_texture(host::gpu::Device& device, uint32_t size) {
  FreeTileTexture out;
  out.size = size;
  host::gpu::Created<host::gpu::Texture> texture = device.create_texture(
      {size, size, host::gpu::Format::bgra8_unorm, host::gpu::Usage::default_usage,
       host::gpu::bind_render_target | host::gpu::bind_shader_resource},
      nullptr);
  if (!host::gpu::succeeded(texture.status)) return host::gpu::status_error(texture.status);
  if (!texture.object) return base::Error("creating a layer tile texture");
  out.texture = std::move(texture.object);
  out.render_target_view = TRY(made(device.create_render_target_view(out.texture), "render target view"));
  out.shader_resource_view = TRY(made(device.create_shader_resource_view(out.texture), "shader resource view"));
  return out;
}

}  // namespace

std::vector<PlannedTile> LayerTileCache::plan(std::span<const brix::LayerTileRecord> records,
                                              std::span<const brix::LayerTileRef> references) {
  const uint64_t now = ++frame;
  for (const brix::LayerTileRecord& record : records) {
    auto [it, inserted] = layers.try_emplace(record.id, LayerState{record.generation - 2, now});
    LayerState& layer = it->second;
    layer.last_seen = now;
    if (layer.generation == record.generation) continue;
    const int64_t before = layer.generation;
    layer.generation = record.generation;
    const bool next = record.generation == before + 1;
    for (auto& [key, tile] : tiles) {
      if (key.layer != record.id) continue;
      const bool dirty = std::any_of(record.dirty_tiles.begin(), record.dirty_tiles.end(),
                                     [&](brix::TileCoord c) { return c.x == key.x && c.y == key.y; });
      if (next && tile.valid && tile.generation == before && tile.tile_size == record.tile_size && !dirty) {
        tile.generation = record.generation;
      } else {
        tile.valid = false;
      }
    }
  }

  std::unordered_map<uint32_t, size_t> record_of;
  for (size_t i = 0; i < records.size(); ++i) record_of[records[i].id] = i;
  std::set<std::tuple<size_t, int32_t, int32_t>> wanted;
  for (const brix::LayerTileRef& ref : references) {
    auto found = record_of.find(ref.layer_key);
    if (found == record_of.end()) continue;
    const brix::LayerTileRecord& record = records[found->second];
    auto tile = tiles.find({ref.layer_key, ref.column, ref.row});
    if (tile != tiles.end() && tile->second.valid && tile->second.generation == record.generation &&
        tile->second.tile_size == record.tile_size) {
      tile->second.last_used = now;
    } else {
      wanted.emplace(found->second, ref.column, ref.row);
    }
  }
  std::vector<PlannedTile> planned;
  planned.reserve(wanted.size());
  for (const auto& [index, x, y] : wanted) {
    planned.push_back({index, x, y});
    const brix::LayerTileRecord& record = records[index];
    TileEntry& entry = tiles[{record.id, x, y}];
    entry.generation = record.generation;
    entry.tile_size = record.tile_size;
    entry.valid = true;
    entry.last_used = now;
  }

  for (auto layer = layers.begin(); layer != layers.end();) {
    if (layer->second.last_seen + kStalePlans >= now) {
      ++layer;
      continue;
    }
    const uint32_t id = layer->first;
    for (auto tile = tiles.begin(); tile != tiles.end();) {
      if (tile->first.layer != id) {
        ++tile;
        continue;
      }
      recycle(free_textures, tile->second);
      tile = tiles.erase(tile);
    }
    layer = layers.erase(layer);
  }
  return planned;
}

std::shared_ptr<host::gpu::ShaderResourceView> LayerTileCache::composite_view(
    brix::AtlasTextureId texture, std::span<const brix::PolychromeSprite> run) const {
  if (run.empty()) return nullptr;
  const uint32_t layer = texture.index + 0x10000000u;
  if (layer >= 0x1000000u || texture.kind != brix::kLayerTileTextureKind) return nullptr;
  const uint32_t tile_id = run.front().tile.tile_id;
  const brix::TileCoord coord{int32_t(tile_id >> 16) - 2048, int32_t(tile_id & 0xFFFF) - 2048};
  auto tile = tiles.find({layer, coord.x, coord.y});
  if (tile != tiles.end() && tile->second.valid && tile->second.texture) return tile->second.shader_resource_view;
  LOG_DEBUG("brix_windows::fast::layers::composite", "layer {} tile TileCoord {{ x: {}, y: {} }} is composited but not rasterized",
            layer, coord.x, coord.y);
  return nullptr;
}

base::Result<void> LayerTileCache::prepare(host::gpu::Device& device, std::span<const brix::LayerTileRecord> records,
                                           const std::vector<PlannedTile>& plan,
                                           const std::function<GlobalParams(uint32_t tile_size)>& globals_for) {
  if (!sampler) {
    sampler = TRY(made(device.create_sampler_state(
                           {host::gpu::Filter::point, host::gpu::AddressMode::clamp, host::gpu::AddressMode::clamp}),
                       "sampler state"));
  }
  uint64_t total = 0;
  for (const auto& [key, tile] : tiles) {
    if (tile.valid || tile.texture) total += tile_bytes(tile.tile_size);
  }
  for (const FreeTileTexture& free : free_textures) total += tile_bytes(free.size);
  while (total > budget_bytes) {
    if (!free_textures.empty()) {
      total -= tile_bytes(free_textures.back().size);
      free_textures.pop_back();
      continue;
    }
    std::vector<std::pair<uint64_t, TileKey>> old;
    for (const auto& [key, tile] : tiles) {
      if (tile.last_used != frame) old.emplace_back(tile.last_used, key);
    }
    std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) {
      return std::tie(a.first, a.second.layer, a.second.x, a.second.y) <
             std::tie(b.first, b.second.layer, b.second.x, b.second.y);
    });
    for (const auto& [last_used, key] : old) {
      if (total <= budget_bytes) break;
      auto tile = tiles.find(key);
      total -= tile_bytes(tile->second.tile_size);
      tiles.erase(tile);
    }
    break;
  }
  if (plan.empty()) return {};

  for (const PlannedTile& planned : plan) {
    if (planned.record_index >= records.size()) base::fatal("a planned layer tile names no layer-tile record");
    const brix::LayerTileRecord& record = records[planned.record_index];
    auto found = tiles.find({record.id, planned.x, planned.y});
    if (found == tiles.end()) continue;
    TileEntry& entry = found->second;
    if (entry.texture && entry.texture_size == entry.tile_size) continue;
    auto reusable = std::find_if(free_textures.begin(), free_textures.end(),
                                 [&](const FreeTileTexture& f) { return f.size == entry.tile_size; });
    FreeTileTexture texture;
    if (reusable != free_textures.end()) {
      texture = std::move(*reusable);
      *reusable = std::move(free_textures.back());
      free_textures.pop_back();
    } else {
      texture = TRY(create_tile_texture(device, entry.tile_size));
    }
    entry.texture = std::move(texture.texture);
    entry.render_target_view = std::move(texture.render_target_view);
    entry.shader_resource_view = std::move(texture.shader_resource_view);
    entry.texture_size = entry.tile_size;
  }
  for (const PlannedTile& planned : plan) {
    const uint32_t size = records[planned.record_index].tile_size;
    if (globals.contains(size)) continue;
    const GlobalParams params = globals_for(size);
    const host::gpu::InitialData initial{&params, sizeof params};
    globals[size] = TRY(made(device.create_buffer({sizeof(GlobalParams), host::gpu::Usage::immutable,
                                                   host::gpu::bind_constant_buffer, host::gpu::cpu_access_none,
                                                   false, 0},
                                                  &initial),
                             "constant buffer"));
  }
  return {};
}

}  // namespace brix_windows

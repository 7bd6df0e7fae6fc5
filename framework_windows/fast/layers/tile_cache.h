#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <span>

#include "base/result.h"
#include "framework/scene/layer_tile_refs.h"
#include "framework/scene/layer_tiles.h"
#include "framework/scene/primitives.h"
#include "framework_windows/shaders/gpu_params.h"
#include "framework_windows/tile_cache.h"
#include "host/gpu/objects.h"

namespace host::gpu {
class Device;
}

// The GPU textures of retained layers, cut into square tiles, kept per window renderer.
namespace brix_windows {

struct TileKey {
  uint32_t layer = 0;
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const TileKey&, const TileKey&) = default;
};

struct TileKeyHash {
  size_t operator()(const TileKey& key) const;
};

struct TileEntry {
  int64_t generation = 0;
  uint64_t last_used = 0;
  std::shared_ptr<host::gpu::Texture> texture;
  std::shared_ptr<host::gpu::RenderTargetView> render_target_view;
  std::shared_ptr<host::gpu::ShaderResourceView> shader_resource_view;
  uint32_t texture_size = 0;
  uint32_t tile_size = 0;
  bool valid = false;
};

struct LayerState {
  int64_t generation = 0;
  uint64_t last_seen = 0;
};

struct FreeTileTexture {
  std::shared_ptr<host::gpu::Texture> texture;
  std::shared_ptr<host::gpu::RenderTargetView> render_target_view;
  std::shared_ptr<host::gpu::ShaderResourceView> shader_resource_view;
  uint32_t size = 0;
};

// A tile to rasterise this frame: the position of its layer's record in the scene's
// layer-tile records and its coordinate.
struct PlannedTile {
  size_t record_index = 0;
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const PlannedTile&, const PlannedTile&) = default;
};

class LayerTileCache final : public TileCache {
 public:
  static constexpr uint64_t default_budget_bytes = 64ull << 20;

  LayerTileCache();
  ~LayerTileCache() override;
  LayerTileCache(LayerTileCache&&) noexcept;
  LayerTileCache& operator=(LayerTileCache&&) noexcept;

  // Releases every texture, view, buffer and the sampler and empties every table; the plan
  // counter and the budget stay.
  void clear() override;
  bool empty() const { return tiles.empty() && layers.empty(); }

  // Decides which of the frame's tiles are missing or stale, marks them valid for the
  // rasterisation that follows, and forgets layers unseen for more than 120 plans.
  std::vector<PlannedTile> plan(std::span<const brix::LayerTileRecord> records,
                                std::span<const brix::LayerTileRef> references);
  // Keeps within the budget (never evicting this frame's tiles), gives every planned tile a
  // texture of its size and makes the per-size globals. `globals_for` gives a tile size's
  // parameters.
  // The view of the tile a run of layer-tile sprites shows, when it was rasterised.
  std::shared_ptr<host::gpu::ShaderResourceView> composite_view(brix::AtlasTextureId texture,
                                                                std::span<const brix::PolychromeSprite> run) const;
  base::Result<void> prepare(host::gpu::Device& device, std::span<const brix::LayerTileRecord> records,
                             const std::vector<PlannedTile>& plan,
                             const std::function<GlobalParams(uint32_t tile_size)>& globals_for);

  std::vector<FreeTileTexture> free_textures;
  std::unordered_map<TileKey, TileEntry, TileKeyHash> tiles;
  std::unordered_map<uint32_t, LayerState> layers;
  std::unordered_map<uint32_t, std::shared_ptr<host::gpu::Buffer>> globals;
  uint64_t frame = 0;
  uint64_t budget_bytes = default_budget_bytes;
  std::shared_ptr<host::gpu::SamplerState> sampler;
};

}  // namespace brix_windows

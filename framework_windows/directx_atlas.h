#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "framework/platform/platform_atlas.h"

namespace host::gpu {
class Context;
class Device;
class ShaderResourceView;
class Texture;
}  // namespace host::gpu

// The window renderer's texture atlas: glyphs, SVG icons and image frames packed into a few
// large textures per kind, each tile uploaded once and found again by its key.
namespace brix_windows {

class AtlasAllocator;

// A tile as the changed-tile and opaque-tile sets name it.
struct AtlasTileRef {
  uint32_t index = 0;
  uint32_t kind = 0;
  uint32_t tile_id = 0;
  friend bool operator==(const AtlasTileRef&, const AtlasTileRef&) = default;
};

struct AtlasTileRefHash {
  size_t operator()(const AtlasTileRef& ref) const;
};

using AtlasTileSet = std::unordered_set<AtlasTileRef, AtlasTileRefHash>;

// What `take_changed_tiles` answers: every tile changed, or these tiles.
struct AllTilesChanged {};
using ChangedTiles = std::variant<AllTilesChanged, AtlasTileSet>;

class DirectXAtlas final : public brix::PlatformAtlas {
 public:
  // The largest texture side, and the side a texture has at least.
  static constexpr int32_t max_texture_size = 16384;
  static constexpr int32_t min_texture_size = 1024;
  // Beyond this many new tiles between two takes, the taker hears that all tiles changed.
  static constexpr size_t changed_tiles_limit = 4096;

  DirectXAtlas(std::shared_ptr<host::gpu::Device> device, std::shared_ptr<host::gpu::Context> context);
  ~DirectXAtlas() override;

  base::Result<std::optional<brix::AtlasTile>> get_or_insert_with(const brix::AtlasKey& key,
                                                                  brix::AtlasBuild build) override;
  void remove(const brix::AtlasKey& key) override;

  // The view of texture (index, kind), or none for an index past the list or a vacant slot.
  std::shared_ptr<host::gpu::ShaderResourceView> texture_view(brix::AtlasTextureId id);
  // Whether the polychrome tile's uploaded pixels were all opaque.
  bool is_opaque(const AtlasTileRef& tile);
  // The renderer's overdraw-culling switch: while culling is off no tile is marked opaque.
  void set_overdraw_culling_disabled(bool disabled);
  ChangedTiles take_changed_tiles();
  // Every texture and tile is dropped; the next request for each key builds it again.
  void handle_device_lost(std::shared_ptr<host::gpu::Device> device, std::shared_ptr<host::gpu::Context> context);

 private:
  struct AtlasTexture;
  struct KindTextures {
    std::vector<std::unique_ptr<AtlasTexture>> slots;  // null: vacant
    std::vector<uint32_t> free_indices;
  };

  base::Result<brix::AtlasTile> allocate_and_upload(brix::AtlasTextureKind kind, int32_t width, int32_t height,
                                                    std::span<const uint8_t> bytes);
  base::Result<uint32_t> create_texture(brix::AtlasTextureKind kind, int32_t width, int32_t height);
  void release_tile(const brix::AtlasTile& tile);

  std::mutex mutex_;
  std::shared_ptr<host::gpu::Device> device_;
  std::shared_ptr<host::gpu::Context> context_;
  KindTextures textures_[3];
  std::unordered_map<brix::AtlasKey, brix::AtlasTile, brix::AtlasKeyHash> tiles_;
  AtlasTileSet opaque_tiles_;
  bool overdraw_culling_disabled_ = false;
  AtlasTileSet changed_tiles_;
  bool all_changed_ = false;
};

}  // namespace brix_windows

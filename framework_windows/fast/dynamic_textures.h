#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <unordered_map>

#include "base/result.h"
#include "framework/scene/primitives.h"

namespace host::gpu {
class Context;
class Device;
class ShaderResourceView;
class Texture;
}  // namespace host::gpu

// Whole BGRA textures that the framework creates, updates in place and removes by id; never
// packed or evicted. One registry per process, on the device of the first renderer.
namespace brix_windows {

// Sprites that show a dynamic texture carry this texture kind, which no atlas texture has:
// a dynamic texture's key and an atlas texture's index are numbers of two separate
// namespaces, so a dynamic texture never stands in for atlas texture k.
inline constexpr uint32_t dynamic_texture_kind = 3;

// The framework's ids start here; the key of a texture is its id minus this (wrapping).
inline constexpr uint32_t dynamic_texture_id_base = 0x20000000;

struct DynamicTextureRegion {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class DynamicTextureRegistry {
 public:
  DynamicTextureRegistry(std::shared_ptr<host::gpu::Device> device, std::shared_ptr<host::gpu::Context> context);
  ~DynamicTextureRegistry();

  // Makes the process's registry on the first call; later calls do nothing.
  static void install(std::shared_ptr<host::gpu::Device> device, std::shared_ptr<host::gpu::Context> context);
  // The process's registry, or null before the first renderer.
  static DynamicTextureRegistry* installed();

  // Creates or replaces texture `id` and fills all of it (rows of width * 4 bytes).
  base::Result<void> create(uint32_t id, int32_t width, int32_t height, std::span<const uint8_t> bytes);
  // Overwrites a region; a texture lost with its device is made again first.
  base::Result<void> update(uint32_t id, DynamicTextureRegion region, std::span<const uint8_t> bytes);
  void remove(uint32_t id);
  // The view a sprite with this texture id draws from: none unless the id is of the
  // dynamic-texture kind and names a texture that exists.
  std::shared_ptr<host::gpu::ShaderResourceView> lookup_view(brix::AtlasTextureId texture_id);
  // Points the registry at a new device; every texture is dropped, ids and sizes stay.
  void handle_device_lost(std::shared_ptr<host::gpu::Device> device, std::shared_ptr<host::gpu::Context> context);

 private:
  struct Entry {
    std::shared_ptr<host::gpu::Texture> texture;
    std::shared_ptr<host::gpu::ShaderResourceView> view;
    int32_t width = 0;
    int32_t height = 0;
  };
  struct Devices {
    std::shared_ptr<host::gpu::Device> device;
    std::shared_ptr<host::gpu::Context> context;
  };

  Devices devices();
  static base::Result<Entry> make_texture(host::gpu::Device& device, int32_t width, int32_t height);

  std::shared_mutex devices_mutex_;
  Devices devices_;
  std::mutex entries_mutex_;
  std::unordered_map<uint32_t, Entry> entries_;
};

}  // namespace brix_windows

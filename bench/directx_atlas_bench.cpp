#include <benchmark/benchmark.h>

#include <vector>

#include "framework_windows/directx_atlas.h"
#include "host/gpu/device.h"

// 5,000 glyph-sized tiles uploaded into a fresh atlas and looked up again (goal: under 5 ms
// for both together).
namespace {

constexpr uint32_t tile_count = 5000;

brix::AtlasKey glyph(uint32_t id) {
  brix::AtlasGlyphKey key;
  key.font_id = 3;
  key.glyph_id = id;
  key.font_size = 14;
  key.scale_factor = 1.5f;
  key.subpixel_variant_x = uint8_t(id % 4);
  return {key};
}

void BM_AtlasUploadAndLookUpGlyphs(benchmark::State& state) {
  const host::gpu::FeatureLevel levels[] = {host::gpu::FeatureLevel::level_11_1};
  host::gpu::CreatedDevice created = host::gpu::create_device(host::gpu::software_adapter(), levels, {nullptr, 1});
  std::vector<uint8_t> coverage(24 * 28, 180);
  for (auto _ : state) {
    brix_windows::DirectXAtlas atlas(created.device, created.context);
    for (uint32_t i = 0; i < tile_count; ++i) {
      const int32_t width = 6 + int32_t(i % 13), height = 10 + int32_t(i % 17);
      auto tile = atlas.get_or_insert_with(glyph(i), [&]() -> base::Result<std::optional<brix::AtlasImage>> {
        return std::optional(brix::AtlasImage{{width, height}, std::span<const uint8_t>(coverage)});
      });
      benchmark::DoNotOptimize(tile);
    }
    for (uint32_t i = 0; i < tile_count; ++i) {
      auto tile = atlas.get_or_insert_with(glyph(i), []() -> base::Result<std::optional<brix::AtlasImage>> {
        return std::optional<brix::AtlasImage>();
      });
      benchmark::DoNotOptimize(tile);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * tile_count * 2);
}
BENCHMARK(BM_AtlasUploadAndLookUpGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

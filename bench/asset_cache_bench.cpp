// 200 thumbnails (640x360 JPEG) decoded through the App's asset cache on four background
// workers, beside the same bytes decoded by libvips directly on four threads. Run pinned to four
// cores, e.g. taskset -c 2-5.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/app/app.h"
#include "framework/asset_cache/image_assets.h"
#include "framework/asset_cache/image_decoding.h"
#include "framework/testing/test_app.h"
#include "framework/testing/worker_pool_dispatcher.h"
#include "host/shell/image_decoder.h"
#include "host/shell/image_library.h"

namespace {

using namespace brix;
using Bytes = std::vector<uint8_t>;

constexpr int kThumbnails = 200;
constexpr int kWorkers = 4;

// Thumbnails that differ from one another, as a feed's do.
const std::vector<Bytes>& thumbnails() {
  static const std::vector<Bytes> all = [] {
    if (!host::shell::start_image_library().ok()) throw std::runtime_error("libvips did not start");
    std::vector<Bytes> made;
    for (int i = 0; i < kThumbnails; ++i) {
      VipsImage* xyz = nullptr;
      VipsImage* scene = nullptr;
      vips_xyz(&xyz, 640, 360, nullptr);
      vips_math2_const1(xyz, &scene, VIPS_OPERATION_MATH2_POW, 1.0 + i / 100.0, nullptr);
      VipsImage* bytes = nullptr;
      vips_cast_uchar(scene, &bytes, nullptr);
      VipsImage* rgb = nullptr;
      VipsImage* bands[3] = {bytes, bytes, bytes};
      vips_bandjoin(bands, &rgb, 3, nullptr);
      vips_copy(rgb, &scene, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
      void* buffer = nullptr;
      size_t size = 0;
      if (vips_image_write_to_buffer(scene, ".jpg[Q=85]", &buffer, &size, nullptr) != 0)
        throw std::runtime_error(vips_error_buffer());
      made.emplace_back(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
      g_free(buffer);
      for (VipsImage* image : {xyz, scene, bytes, rgb}) g_object_unref(image);
    }
    return made;
  }();
  return all;
}

struct Loaded {
  int count = 0;
};

void BM_AssetCacheDecodesThumbnails(benchmark::State& state) {
  const std::vector<Bytes>& files = thumbnails();
  for (auto _ : state) {
    state.PauseTiming();
    auto platform = std::make_shared<TestPlatform>();
    auto workers = std::make_shared<testing::WorkerPoolDispatcher>(platform->dispatcher(), kWorkers);
    platform->set_dispatcher(workers);
    std::shared_ptr<AppCell> cell = App::create(platform);
    std::vector<ImageSource> sources;
    for (const Bytes& bytes : files) sources.emplace_back(EncodedImage::make(ImageFormat::Jpeg, bytes));
    Entity<Loaded> view = [&] {
      AppMut app = cell->borrow_mut();
      return app->new_entity<Loaded>([](Context<Loaded>&) { return Loaded{}; });
    }();
    Subscription counting = cell->borrow_mut()->observe(view, [](Entity<Loaded> loaded, App& app) {
      app.update_entity(loaded, [](Loaded& counts, Context<Loaded>&) { ++counts.count; });
    });
    WindowId window = testing::open_test_window(*cell->borrow_mut()).id;
    state.ResumeTiming();

    {
      AppMut app = cell->borrow_mut();
      (void)app->update_window(window, [&](AnyView, Window& w, App& a) {
        w.push_view(view.entity_id());
        for (const ImageSource& source : sources)
          benchmark::DoNotOptimize(img_load_through_asset_cache(source, std::nullopt, w, a));
        w.pop_view();
      });
    }
    for (;;) {
      const size_t seen = workers->main_thread_dispatches();
      platform->dispatcher()->run_until_parked();
      if (cell->borrow_mut()->read_entity(view).count == kThumbnails) break;
      workers->wait_for_main_thread_work(seen);
    }
  }
  state.SetItemsProcessed(state.iterations() * kThumbnails);
}

void BM_LibvipsDecodesThumbnails(benchmark::State& state) {
  const std::vector<Bytes>& files = thumbnails();
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int worker = 0; worker < kWorkers; ++worker) {
      threads.emplace_back([&files, worker] {
        for (size_t i = worker; i < files.size(); i += kWorkers) {
          VipsImage* image = vips_image_new_from_buffer(files[i].data(), files[i].size(), "", "access",
                                                        VIPS_ACCESS_SEQUENTIAL, nullptr);
          size_t size = 0;
          void* pixels = image ? vips_image_write_to_memory(image, &size) : nullptr;
          benchmark::DoNotOptimize(pixels);
          g_free(pixels);
          if (image) g_object_unref(image);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  state.SetItemsProcessed(state.iterations() * kThumbnails);
}

// The decoding alone, without the cache, on four threads.
void BM_DecodeRasterImageDecodesThumbnails(benchmark::State& state) {
  const std::vector<Bytes>& files = thumbnails();
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int worker = 0; worker < kWorkers; ++worker) {
      threads.emplace_back([&files, worker] {
        for (size_t i = worker; i < files.size(); i += kWorkers)
          benchmark::DoNotOptimize(decode_raster_image(files[i], host::shell::ImageCodec::jpeg));
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  state.SetItemsProcessed(state.iterations() * kThumbnails);
}

BENCHMARK(BM_DecodeRasterImageDecodesThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssetCacheDecodesThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibvipsDecodesThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// An Img of a 4K JPEG (3840 x 2160) in a window whose frames keep coming while the image loads:
// the decoding runs on a background worker, so no frame waits for it. Reported: the worst and
// the median frame while the load runs, the frame that first shows the image, and beside them
// the decoding alone on the benchmark's thread, the time a frame would have taken had it
// decoded in place. Run pinned, e.g. taskset -c 2-3.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/app.h"
#include "framework/asset_cache/image_decoding.h"
#include "framework/elements/img/img.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "framework/testing/worker_pool_dispatcher.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "host/shell/image_decoder.h"
#include "host/shell/image_library.h"

namespace {

using namespace brix;
using Clock = std::chrono::steady_clock;

// A 4K photo-like JPEG, written once to a file of its own.
const std::string& jpeg_4k() {
  static const std::string path = [] {
    if (!host::shell::start_image_library().ok()) throw std::runtime_error("libvips did not start");
    VipsImage* xyz = nullptr;
    VipsImage* scene = nullptr;
    VipsImage* bytes = nullptr;
    VipsImage* rgb = nullptr;
    vips_xyz(&xyz, 3840, 2160, nullptr);
    vips_math2_const1(xyz, &scene, VIPS_OPERATION_MATH2_POW, 0.9, nullptr);
    vips_cast_uchar(scene, &bytes, nullptr);
    VipsImage* bands[3] = {bytes, bytes, bytes};
    vips_bandjoin(bands, &rgb, 3, nullptr);
    const std::string file = (std::filesystem::temp_directory_path() / "kivora_img_bench_4k.jpg").string();
    if (vips_image_write_to_file(rgb, (file + "[Q=90]").c_str(), nullptr) != 0)
      throw std::runtime_error(vips_error_buffer());
    for (VipsImage* image : {xyz, scene, bytes, rgb}) g_object_unref(image);
    return file;
  }();
  return path;
}

// A header of boxes over the image, as a window showing a picture has.
struct PictureView {
  std::string path;
  Div render(Window&, Context<PictureView>&) {
    Div root = div();
    root.style().size = {Length::pixels(1280), Length::pixels(720)};
    for (int row = 0; row < 20; ++row) {
      Div line = div();
      line.style().size = {Length::fraction(1), Length::pixels(8)};
      root.children().emplace_back(std::move(line));
    }
    Img picture = img(image_file(SharedString(path))).id("picture").object_fit(ObjectFit::Cover);
    picture.style().size = {Length::pixels(1280), Length::pixels(560)};
    root.children().emplace_back(std::move(picture));
    return root;
  }
};

double milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

void BM_FramesWhileA4kJpegLoads(benchmark::State& state) {
  const std::string& path = jpeg_4k();
  double worst = 0, median_sum = 0, shown_sum = 0, frames_sum = 0;
  for (auto _ : state) {
    auto platform = std::make_shared<TestPlatform>();
    auto workers = std::make_shared<testing::WorkerPoolDispatcher>(platform->dispatcher(), 1);
    platform->set_dispatcher(workers);
    platform->set_window_sprite_atlas(std::make_shared<testing::RecordingAtlas>());
    std::shared_ptr<AppCell> cell = App::create(platform);
    WindowId window = cell->borrow_mut()
                          ->open_window<PictureView>({},
                                                     [&](Window&, App& app) {
                                                       return app.new_entity<PictureView>(
                                                           [&](Context<PictureView>&) { return PictureView{path}; });
                                                     })
                          .value()
                          .id;
    std::vector<double> loading_frames;
    double shown = 0;
    for (bool loaded = false; !loaded;) {
      platform->dispatcher()->run_until_parked();
      AppMut app = cell->borrow_mut();
      (void)app->update_window(window, [&](AnyView, Window& w, App& a) {
        const Clock::time_point start = Clock::now();
        w.draw(a).clear(a.element_arena());
        const double took = milliseconds(Clock::now() - start);
        loaded = !w.rendered_frame().scene.polychrome_sprites.empty();
        (loaded ? shown : loading_frames.emplace_back()) = took;
      });
    }
    std::sort(loading_frames.begin(), loading_frames.end());
    worst = std::max(worst, loading_frames.empty() ? 0 : loading_frames.back());
    median_sum += loading_frames.empty() ? 0 : loading_frames[loading_frames.size() / 2];
    shown_sum += shown;
    frames_sum += static_cast<double>(loading_frames.size());
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["worst_loading_frame_ms"] = worst;
  state.counters["median_loading_frame_ms"] = median_sum / runs;
  state.counters["frame_showing_it_ms"] = shown_sum / runs;
  state.counters["loading_frames"] = frames_sum / runs;
}

// The reference: the same JPEG decoded on this thread, as a frame would if it decoded in place.
void BM_DecodingThe4kJpegInPlace(benchmark::State& state) {
  std::ifstream file(jpeg_4k(), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (auto _ : state) benchmark::DoNotOptimize(decode_raster_image(bytes, host::shell::ImageCodec::jpeg));
}

BENCHMARK(BM_DecodingThe4kJpegInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramesWhileA4kJpegLoads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

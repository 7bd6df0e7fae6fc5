// Presents into an X window (run under scripts/test-env.sh, which gives Xvfb): a whole
// 1920x1080 frame, and one 64x64 dirty rectangle of it, through shared memory (MIT-SHM) and
// through image requests, and a whole frame through the window's composition. Each present
// waits until the server has taken the pixels.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "host/gpu/composition.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"
#include "host/gpu/x_window_target.h"

namespace gpu = host::gpu;

namespace {

constexpr uint16_t width = 1920;
constexpr uint16_t height = 1080;

struct Window {
  Window() {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    id = xcb_generate_id(c);
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, id);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  ~Window() { xcb_disconnect(c); }
  xcb_connection_t* c = nullptr;
  xcb_window_t id = 0;
};

// One window and one connection for the whole program: an X server without clients resets
// itself and refuses connections while it does.
Window& window() {
  static Window window;
  return window;
}

const base::Result<std::shared_ptr<gpu::XPresentConnection>>& connection() {
  static auto connection = gpu::connect_x_present();
  return connection;
}

void present(benchmark::State& state, bool shared_memory, bool dirty_rect) {
  const auto& connection = ::connection();
  const Window& window = ::window();
  if (!connection.ok() || !window.id) {
    state.SkipWithError(connection.ok() ? "no window" : connection.error().to_string().c_str());
    return;
  }
  auto target = gpu::create_x_window_target(*connection, window.id, {.shared_memory = shared_memory});
  if (!target.ok() || (*target)->uses_shared_memory() != shared_memory) {
    state.SkipWithError("no such present path on this server");
    return;
  }
  const gpu::FeatureLevel levels[] = {gpu::FeatureLevel::level_11_1};
  auto device = gpu::create_device(gpu::software_adapter(), levels, {std::make_shared<gpu::ProgramLibrary>(), 1});
  gpu::SwapChainDesc desc{width, height};
  desc.swap_effect = gpu::SwapEffect::flip_sequential;
  auto chain = gpu::create_factory()->create_swap_chain_for_window(device.device, *target, desc).object;
  auto buffer = chain->get_buffer(0).object;
  std::vector<uint8_t> picture(size_t{width} * height * 4);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 7 + i / 4096);
  device.context->update_subresource(*buffer, nullptr, picture.data(), width * 4);
  const gpu::Rect rect{900, 500, 964, 564};
  for (auto _ : state) {
    gpu::Status status = dirty_rect ? chain->present1(0, 0, {&rect, 1}) : chain->present(0, 0);
    if (status != gpu::Status::ok) state.SkipWithError("present failed");
  }
  const int64_t bytes = dirty_rect ? 64 * 64 * 4 : int64_t{width} * height * 4;
  state.SetBytesProcessed(state.iterations() * bytes);
}

// The default path of a window: its swap chain is the content of the root visual of the
// window's composition, and each present composes the window again.
void present_through_composition(benchmark::State& state, bool dirty_rect) {
  const auto& connection = ::connection();
  const Window& window = ::window();
  if (!connection.ok() || !window.id) {
    state.SkipWithError("no X display; run under scripts/test-env.sh");
    return;
  }
  auto target = gpu::create_x_window_target(*connection, window.id);
  const gpu::FeatureLevel levels[] = {gpu::FeatureLevel::level_11_1};
  auto device = gpu::create_device(gpu::software_adapter(), levels, {std::make_shared<gpu::ProgramLibrary>(), 1});
  auto composition = gpu::create_composition_device(device.device).object;
  auto window_target = composition->create_target_for_window(*target).object;
  auto chain = gpu::create_factory()->create_swap_chain_for_composition(device.device, {width, height}).object;
  auto root = composition->create_visual().object;
  root->set_content(chain);
  window_target->set_root(root);
  composition->commit();
  const gpu::Rect rect{900, 500, 964, 564};
  for (auto _ : state) {
    gpu::Status status = dirty_rect ? chain->present1(0, 0, {&rect, 1}) : chain->present(0, 0);
    if (status != gpu::Status::ok) state.SkipWithError("present failed");
  }
  state.SetBytesProcessed(state.iterations() * (dirty_rect ? 64 * 64 * 4 : int64_t{width} * height * 4));
}

void BM_FullFrameThroughComposition(benchmark::State& state) { present_through_composition(state, false); }
void BM_DirtyRect64ThroughComposition(benchmark::State& state) { present_through_composition(state, true); }

void BM_FullFrameSharedMemory(benchmark::State& state) { present(state, true, false); }
void BM_FullFrameImageRequests(benchmark::State& state) { present(state, false, false); }
void BM_DirtyRect64SharedMemory(benchmark::State& state) { present(state, true, true); }
void BM_DirtyRect64ImageRequests(benchmark::State& state) { present(state, false, true); }

BENCHMARK(BM_FullFrameSharedMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrameThroughComposition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrameImageRequests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirtyRect64SharedMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirtyRect64ImageRequests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirtyRect64ThroughComposition)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

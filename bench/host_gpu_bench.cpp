// The software graphics device against cairo on the renderer's common picture: 2,000
// translucent rounded rectangles of mixed sizes on a 1280x800 BGRA8 target. The device draws
// them through a rounded-rectangle program shaped like the renderer's quad program, on the
// calling thread and in row bands over 8 threads, each on four lanes and (where the processor
// has AVX2) on eight; cairo fills the same shapes into an ARGB32 image surface. CPU times are
// the whole process's, every drawing thread counted: on a busy machine the wall time of eight
// threads mostly measures the wait for free cores, while their CPU time still shows the work.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "bench/control_shapes.h"
#include "host/gpu/device.h"
#include "bench/rounded_rect_program.h"

namespace gpu = host::gpu;

namespace {

constexpr uint32_t width = bench::picture_width;
constexpr uint32_t height = bench::picture_height;
using bench::Shape;
using bench::shape_count;

std::vector<Shape> shapes() { return bench::control_shapes(); }

class DeviceScene {
 public:
  DeviceScene(unsigned threads, bool wide_lanes) {
    auto library = std::make_shared<gpu::ProgramLibrary>();
    bench::narrow_lanes::add_rounded_rect_programs(*library);
    bench::wide_lanes::add_rounded_rect_programs(*library);
    const gpu::FeatureLevel levels[] = {gpu::FeatureLevel::level_11_1};
    auto created = gpu::create_device(gpu::software_adapter(), levels, {library, threads, wide_lanes});
    device_ = created.device;
    context_ = created.context;
    target_ = device_->create_texture({width, height, gpu::Format::bgra8_unorm, gpu::Usage::default_usage,
                                       gpu::bind_render_target}, nullptr).object;
    view_ = device_->create_render_target_view(target_).object;
    float size[4] = {float(width), float(height), 0, 0};
    gpu::InitialData size_data{size, 0};
    auto globals = device_->create_buffer({16, gpu::Usage::immutable, gpu::bind_constant_buffer}, &size_data).object;
    auto records = shapes();
    gpu::InitialData record_data{records.data(), 0};
    auto instances = device_->create_buffer({uint32_t(records.size() * sizeof(Shape)), gpu::Usage::immutable,
                                             gpu::bind_shader_resource, gpu::cpu_access_none, true, sizeof(Shape)},
                                            &record_data).object;
    auto instance_view = device_->create_shader_resource_view(instances).object;
    context_->set_render_target(view_, nullptr);
    gpu::Viewport viewport{0, 0, float(width), float(height), 0, 1};
    context_->set_viewports({&viewport, 1});
    context_->set_topology(gpu::Topology::triangle_strip);
    context_->set_rasterizer_state(device_->create_rasterizer_state({gpu::CullMode::none, true, false}).object);
    context_->set_blend_state(device_->create_blend_state({true, gpu::BlendFactor::src_alpha,
                                                           gpu::BlendFactor::inv_src_alpha, gpu::BlendOp::add,
                                                           gpu::BlendFactor::one, gpu::BlendFactor::inv_src_alpha,
                                                           gpu::BlendOp::add, gpu::write_all}).object);
    context_->vs_set_shader(device_->create_vertex_shader(bench::rounded_rect_vertices).object);
    context_->ps_set_shader(device_->create_pixel_shader(bench::rounded_rect_pixels).object);
    context_->vs_set_constant_buffers(0, {&globals, 1});
    context_->vs_set_shader_resources(1, {&instance_view, 1});
    context_->ps_set_shader_resources(1, {&instance_view, 1});
  }

  void draw() {
    const float white[4] = {1, 1, 1, 1};
    context_->clear_render_target_view(*view_, white);
    context_->draw_instanced(4, shape_count, 0, 0);
  }

 private:
  std::shared_ptr<gpu::Device> device_;
  std::shared_ptr<gpu::Context> context_;
  std::shared_ptr<gpu::Texture> target_;
  std::shared_ptr<gpu::RenderTargetView> view_;
};

// Pixels the shapes cover inside the target, overlaps counted once per shape.
double covered_pixels() {
  double total = 0;
  for (const Shape& s : shapes()) {
    double w = std::fmin(width, s.x + s.w) - std::fmax(0, s.x);
    double h = std::fmin(height, s.y + s.h) - std::fmax(0, s.y);
    if (w > 0 && h > 0) total += w * h;
  }
  return total;
}

void BM_DeviceRoundedRects(benchmark::State& state) {
  // Without AVX2 the device would quietly draw on four lanes: say so rather than measure them twice.
  if (state.range(1) == 8 && !gpu::wide_lanes_available()) state.SkipWithError("this processor has no AVX2");
  DeviceScene scene(unsigned(state.range(0)), state.range(1) == 8);
  for (auto _ : state) scene.draw();
  state.SetItemsProcessed(state.iterations() * shape_count);
  state.counters["pixels"] = covered_pixels();
}
BENCHMARK(BM_DeviceRoundedRects)
    ->ArgNames({"threads", "lanes"})
    ->ArgsProduct({{1, 8}, {4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_CairoRoundedRects(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  auto records = shapes();
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Shape& s : records) {
      const double r = s.radius;
      cairo_new_sub_path(cr);
      cairo_arc(cr, s.x + s.w - r, s.y + r, r, -M_PI / 2, 0);
      cairo_arc(cr, s.x + s.w - r, s.y + s.h - r, r, 0, M_PI / 2);
      cairo_arc(cr, s.x + r, s.y + s.h - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, s.x + r, s.y + r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      cairo_set_source_rgba(cr, s.r, s.g, s.b, s.a);
      cairo_fill(cr);
    }
    cairo_surface_flush(surface);
  }
  state.SetItemsProcessed(state.iterations() * shape_count);
  state.counters["pixels"] = covered_pixels();
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoRoundedRects)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

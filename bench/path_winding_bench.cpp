// Building a vector path into monotonic curves and cutting it into winding tiles.
#include <benchmark/benchmark.h>

#include <cmath>

#include "framework/path_winding/path_winding.h"
#include "framework/path_winding/vector_path_builder.h"

namespace {

constexpr int kSegments = 10000;

// A closed wavy ring of 10,000 segments, lines and quadratics in turn, about 600 px across.
brix::VectorPathBuilder ring(float phase) {
  brix::VectorPathBuilder builder;
  auto at = [phase](float i, float wobble) {
    float t = 2 * 3.14159265f * i / kSegments;
    float r = 280 + 12 * std::sin(37 * t) + wobble;
    return brix::Point<float>{300 + r * std::cos(t) + phase, 300 + r * std::sin(t)};
  };
  builder.move_to(at(0, 0));
  for (int i = 1; i <= kSegments; ++i) {
    if (i % 2 == 0) {
      builder.line_to(at(static_cast<float>(i), 0));
    } else {
      builder.quad_to(at(static_cast<float>(i) - 0.5f, 4), at(static_cast<float>(i), 0));
    }
  }
  builder.close();
  return builder;
}

// Every iteration builds anew: the phase moves the path so the built-path cache never hits.
void BM_BuildFill10000(benchmark::State& state) {
  float phase = 0;
  for (auto _ : state) {
    brix::VectorPathBuilder builder = ring(phase);
    phase += 0.001f;
    benchmark::DoNotOptimize(std::move(builder).build());
  }
}
BENCHMARK(BM_BuildFill10000)->Unit(benchmark::kMillisecond);

void BM_Winding10000(benchmark::State& state) {
  brix::VectorPath path = ring(0).build().value();
  for (auto _ : state) benchmark::DoNotOptimize(brix::compute_path_winding(path, 2.0f));
  state.counters["curves"] = static_cast<double>(path.curve_count());
}
BENCHMARK(BM_Winding10000)->Unit(benchmark::kMillisecond);

void BM_BuildStroke10000(benchmark::State& state) {
  float phase = 0;
  for (auto _ : state) {
    brix::VectorPathBuilder builder = ring(phase);
    builder.style = brix::StrokeStyle{3, 4, brix::StrokeJoin::Round, brix::StrokeCap::Round};
    phase += 0.001f;
    benchmark::DoNotOptimize(std::move(builder).build());
  }
}
BENCHMARK(BM_BuildStroke10000)->Unit(benchmark::kMillisecond);

void BM_WindingStroke10000(benchmark::State& state) {
  brix::VectorPathBuilder builder = ring(0);
  builder.style = brix::StrokeStyle{3, 4, brix::StrokeJoin::Round, brix::StrokeCap::Round};
  brix::VectorPath path = std::move(builder).build().value();
  for (auto _ : state) benchmark::DoNotOptimize(brix::compute_path_winding(path, 2.0f));
  state.counters["curves"] = static_cast<double>(path.curve_count());
}
BENCHMARK(BM_WindingStroke10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

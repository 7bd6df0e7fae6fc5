// Rasterising an icon at 64 px: the SVG renderer in process, beside the rsvg-convert tool on
// the same file (which also pays for starting a process and writing a PNG).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/assets/asset_source.h"
#include "framework/svg_renderer/svg_renderer.h"

extern char** environ;

namespace {

const std::string kIcon = std::string(KIVORA_BENCH_DATA) + "/icon.svg";

std::vector<uint8_t> read_icon() {
  std::ifstream file(kIcon, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void BM_SvgRendererMask64(benchmark::State& state) {
  brix::SvgRenderer renderer(std::make_shared<brix::NoAssetSource>());
  std::vector<uint8_t> bytes = read_icon();
  for (auto _ : state) benchmark::DoNotOptimize(renderer.render({64, 64}, bytes));
}
BENCHMARK(BM_SvgRendererMask64)->Unit(benchmark::kMicrosecond);

void BM_SvgRendererImage64(benchmark::State& state) {
  brix::SvgRenderer renderer(std::make_shared<brix::NoAssetSource>());
  std::vector<uint8_t> bytes = read_icon();
  // Images are drawn at twice the scale: 64 px from a 24 px icon is scale 64 / 48.
  for (auto _ : state) benchmark::DoNotOptimize(renderer.render_to_image(bytes, 64.0f / 48));
}
BENCHMARK(BM_SvgRendererImage64)->Unit(benchmark::kMicrosecond);

void BM_RsvgConvert64(benchmark::State& state) {
  std::string out = "/tmp/kivora_bench_icon64.png";
  std::vector<std::string> args = {"rsvg-convert", "-w", "64", "-h", "64", "-o", out, kIcon};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "rsvg-convert", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("rsvg-convert is not installed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_RsvgConvert64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The backdrop of a 3840 × 2160 JPEG wallpaper (goal: under 80 ms, peak memory under 60 MB),
// beside ImageMagick doing the same cover, cut and blur on the same file when it is installed.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/testing/temp_dir.h"
#include "host/shell/wallpaper_testing.h"
#include "src/desktop/wallpaper/backdrop.h"

extern char** environ;

namespace {

using host::shell::testing::Rgb;

std::filesystem::path g_picture;

// Soft gradients, a fine pattern and a little grain: a 1.6 MB JPEG at quality 90, about what a
// 4K photograph weighs.
Rgb photo_like(uint32_t x, uint32_t y) {
  uint32_t noise = (x * 2654435761u) ^ (y * 2246822519u);
  noise ^= noise >> 13;
  double wave = 40 * std::sin(x / 53.0) * std::cos(y / 37.0) + 12 * std::sin((x + 2.0 * y) / 5.0);
  auto channel = [&](double base, int shift) {
    return static_cast<uint8_t>(std::clamp(base + wave + double((noise >> shift) & 7) - 4, 0.0, 255.0));
  };
  return Rgb{channel(255.0 * x / 3839, 0), channel(255.0 * y / 2159, 5), channel(128, 10)};
}

// Made in a child process, so that the picture's buffer does not count in this one's peak.
void write_picture(const std::filesystem::path& path) {
  pid_t child = fork();
  if (child == 0) {
    host::shell::testing::save_picture(host::shell::testing::make_picture(3840, 2160, photo_like), path, "[Q=90]");
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_PrepareBackdrop4K(benchmark::State& state) {
  for (auto _ : state) {
    auto backdrop = kivora::app::make_backdrop(g_picture.string(), {3840, 2160});
    if (!backdrop.ok() || backdrop->image.width != 960 || backdrop->image.height != 540) {
      state.SkipWithError("backdrop failed");
      return;
    }
    benchmark::DoNotOptimize(backdrop->image.bytes.data());
  }
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_PrepareBackdrop4K)->Unit(benchmark::kMillisecond)->UseRealTime();

// ImageMagick's convert: the same triangle filter, cover, centre cut and blur, written as raw
// RGBA so that no encoder counts. GNU time starts it, so that its peak memory is its own and
// not this process's.
void BM_ImageMagickConvert4K(benchmark::State& state) {
  const char* time = "/usr/bin/time";
  const char* convert = "/usr/bin/convert";
  if (access(convert, X_OK) != 0 || access(time, X_OK) != 0) {
    state.SkipWithError("ImageMagick or GNU time is not installed");
    return;
  }
  const std::string input = g_picture.string();
  const std::string output = "RGBA:" + (g_picture.parent_path() / "out.rgba").string();
  const std::string peak_file = (g_picture.parent_path() / "peak.txt").string();
  const char* argv[] = {time,       "-f",          "%M",           "-o",       peak_file.c_str(),
                        convert,    input.c_str(), "-filter",      "Triangle", "-resize",
                        "960x540^", "-gravity",    "center",       "-extent",  "960x540",
                        "-blur",    "0x7",         output.c_str(), nullptr};
  double peak_mb = 0;
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, time, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("convert did not start");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("convert failed");
      return;
    }
    state.PauseTiming();
    double kilobytes = 0;
    if (std::ifstream(peak_file) >> kilobytes) peak_mb = std::max(peak_mb, kilobytes / 1024);
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = peak_mb;
}
BENCHMARK(BM_ImageMagickConvert4K)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  base::testing::TempDir dir;
  g_picture = dir / "wallpaper-3840x2160.jpg";
  write_picture(g_picture);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("peak memory before the first run: %.1f MB\n", peak_rss_mb());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

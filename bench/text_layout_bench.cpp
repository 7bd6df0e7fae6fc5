// Laying out and wrapping 10,000 paragraphs of mixed English, Chinese and Japanese text at
// three widths through a window's line layout cache: a cold frame (empty caches) against a
// warm one (the previous frame used the same paragraphs). Shaping is the headless text
// system's, so the figures are the caches' and the wrapping's own cost, not a font engine's.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/mixed_script_words.h"
#include "framework/text_system/platform_text_system.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"

namespace brix {
namespace {

constexpr size_t kParagraphs = 10000;
constexpr std::array<float, 3> kWidths = {180, 320, 560};
constexpr Pixels kFontSize(14);

std::vector<SharedString> make_paragraphs() {
  const auto& english = bench_words::kEnglish;
  const auto& chinese = bench_words::kChinese;
  const auto& japanese = bench_words::kJapanese;
  std::mt19937 rng(33);
  std::vector<SharedString> paragraphs;
  paragraphs.reserve(kParagraphs);
  for (size_t i = 0; i < kParagraphs; ++i) {
    std::string text;
    size_t words = 8 + rng() % 24;
    for (size_t w = 0; w < words; ++w) {
      switch (rng() % 3) {
        case 0:
          if (!text.empty()) text += ' ';
          text += english[rng() % english.size()];
          break;
        case 1:
          text += chinese[rng() % chinese.size()];
          break;
        default:
          text += japanese[rng() % japanese.size()];
          break;
      }
      if (rng() % 7 == 0) text += rng() % 2 ? "，" : "、";
    }
    text += std::to_string(i);  // every paragraph distinct
    paragraphs.emplace_back(text);
  }
  return paragraphs;
}

const std::vector<SharedString>& paragraphs() {
  static const std::vector<SharedString> made = make_paragraphs();
  return made;
}

// One frame: every paragraph at every width, then the cache turns over. Answers the visual
// lines laid out.
size_t lay_out_frame(WindowTextSystem& window) {
  size_t lines = 0;
  TextRun run;
  for (const SharedString& paragraph : paragraphs()) {
    run.len = paragraph.view().size();
    for (float width : kWidths) {
      for (const WrappedLine& line :
           window.shape_text(paragraph, kFontSize, std::span(&run, 1), Pixels(width), std::nullopt)) {
        lines += line.layout->wrap_boundaries.size() + 1;
      }
    }
  }
  window.line_layout_cache().finish_frame();
  return lines;
}

std::shared_ptr<TextSystem> headless_text_system() {
  return std::make_shared<TextSystem>(std::make_shared<HeadlessTextSystem>());
}

void BM_ColdFrame(benchmark::State& state) {
  std::shared_ptr<TextSystem> text_system = headless_text_system();
  paragraphs();
  size_t lines = 0;
  for (auto _ : state) {
    WindowTextSystem window(text_system);
    lines = lay_out_frame(window);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines_per_frame"] = static_cast<double>(lines);
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ColdFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarmFrame(benchmark::State& state) {
  std::shared_ptr<TextSystem> text_system = headless_text_system();
  WindowTextSystem window(text_system);
  lay_out_frame(window);
  size_t lines = 0;
  for (auto _ : state) {
    lines = lay_out_frame(window);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines_per_frame"] = static_cast<double>(lines);
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WarmFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();

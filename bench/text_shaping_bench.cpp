// 100,000 words of mixed English, Chinese and Japanese text with emoji, in 5,000 paragraphs,
// shaped and wrapped through a window's line layout cache on the platform's real text system
// (fontconfig, FreeType, HarfBuzz): a cold frame (empty layout caches; faces already open)
// against HarfBuzz alone shaping the same runs with the same faces, and a warm frame (the same
// texts again) against the cold one. Then 2,000 distinct glyphs rasterised into a fresh atlas.
// Goals: cold within 1.5x of bare HarfBuzz; warm under 5 % of cold; the glyphs under 20 ms.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/mixed_script_words.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/atlas_tiles.h"
#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/directx_atlas.h"
#include "host/gpu/device.h"
#include "host/text/face.h"

namespace brix {
namespace {

constexpr size_t kParagraphs = 5000;
constexpr size_t kWordsPerParagraph = 20;
constexpr Pixels kFontSize(14);
constexpr Pixels kWrapWidth(320);

struct Corpus {
  std::shared_ptr<brix_windows::DirectWriteTextSystem> platform = brix_windows::DirectWriteTextSystem::create().value();
  std::shared_ptr<TextSystem> text_system = std::make_shared<TextSystem>(platform);
  Font font{.family = SharedString("Segoe UI Variable Text")};
  std::vector<SharedString> paragraphs;
  // Every paragraph's runs as the platform split them: bytes, face.
  struct Run {
    size_t paragraph, start, end;
    hb_font_t* font;
  };
  std::vector<Run> runs;

  Corpus() {
    const auto& english = bench_words::kEnglish;
    const auto& chinese = bench_words::kChinese;
    const auto& japanese = bench_words::kJapanese;
    const std::array<std::string_view, 4> emoji = {"😀", "✨", "👍🏽", "🌄"};
    std::mt19937 rng(49);
    for (size_t p = 0; p < kParagraphs; ++p) {
      std::string text;
      for (size_t w = 0; w < kWordsPerParagraph; ++w) {
        if (!text.empty()) text += ' ';
        switch (rng() % 8) {
          case 0:
          case 1:
          case 2:
          case 3:
            text += english[rng() % english.size()];
            break;
          case 4:
          case 5:
            text += chinese[rng() % chinese.size()];
            break;
          case 6:
            text += japanese[rng() % japanese.size()];
            break;
          default:
            text += emoji[rng() % emoji.size()];
            break;
        }
      }
      text += std::to_string(p);  // every paragraph distinct
      paragraphs.emplace_back(text);
    }
    // The runs of each paragraph, from one shaping of it as one line.
    FontId id = text_system->resolve_font(font);
    for (size_t p = 0; p < paragraphs.size(); ++p) {
      std::string_view text = paragraphs[p].view();
      FontRun whole{text.size(), id};
      LineLayout layout = platform->layout_line(text, kFontSize, std::span(&whole, 1));
      for (size_t r = 0; r < layout.runs.size(); ++r) {
        const ShapedRun& run = layout.runs[r];
        size_t start = run.glyphs.front().index;
        size_t end = r + 1 < layout.runs.size() ? layout.runs[r + 1].glyphs.front().index : text.size();
        runs.push_back({p, start, end, platform->face(run.font_id)->shaping_font()});
      }
    }
  }
};

Corpus& corpus() {
  static Corpus* made = new Corpus();
  return *made;
}

size_t lay_out_frame(WindowTextSystem& window) {
  size_t lines = 0;
  TextRun run;
  run.font = corpus().font;
  for (const SharedString& paragraph : corpus().paragraphs) {
    run.len = paragraph.view().size();
    for (const WrappedLine& line :
         window.shape_text(paragraph, kFontSize, std::span(&run, 1), kWrapWidth, std::nullopt))
      lines += line.layout->wrap_boundaries.size() + 1;
  }
  window.line_layout_cache().finish_frame();
  return lines;
}

void BM_ColdFrame(benchmark::State& state) {
  Corpus& c = corpus();
  for (auto _ : state) {
    WindowTextSystem window(c.text_system);
    benchmark::DoNotOptimize(lay_out_frame(window));
  }
  state.counters["words"] = static_cast<double>(kParagraphs * kWordsPerParagraph);
}
BENCHMARK(BM_ColdFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HarfBuzzOnTheSameRuns(benchmark::State& state) {
  Corpus& c = corpus();
  hb_buffer_t* buffer = hb_buffer_create();
  for (auto _ : state) {
    unsigned glyphs = 0;
    for (const Corpus::Run& run : c.runs) {
      std::string_view text = c.paragraphs[run.paragraph].view();
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                         static_cast<int>(run.end - run.start));
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(run.font, buffer, nullptr, 0);
      glyphs += hb_buffer_get_length(buffer);
    }
    benchmark::DoNotOptimize(glyphs);
  }
  hb_buffer_destroy(buffer);
  state.counters["runs"] = static_cast<double>(c.runs.size());
}
BENCHMARK(BM_HarfBuzzOnTheSameRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarmFrame(benchmark::State& state) {
  Corpus& c = corpus();
  WindowTextSystem window(c.text_system);
  lay_out_frame(window);
  for (auto _ : state) benchmark::DoNotOptimize(lay_out_frame(window));
}
BENCHMARK(BM_WarmFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RasterizeGlyphsIntoTheAtlas(benchmark::State& state) {
  Corpus& c = corpus();
  // 2,000 distinct glyphs: CJK characters from U+4E00 on, with quarter-pixel variants.
  FontId cjk = c.text_system->resolve_font(Font{.family = SharedString("Noto Sans CJK SC")});
  std::vector<RenderGlyphParams> glyphs;
  for (char32_t ch = 0x4E00; glyphs.size() < 2000; ++ch) {
    GlyphId id = c.platform->glyph_for_char(cjk, ch).value_or(0);
    if (id != 0)
      glyphs.push_back({.font_id = cjk,
                        .glyph_id = id,
                        .font_size = kFontSize,
                        .scale_factor = 1,
                        .subpixel_variant = {static_cast<uint8_t>(ch % 4), 0}});
  }
  const host::gpu::FeatureLevel levels[] = {host::gpu::FeatureLevel::level_11_1};
  host::gpu::CreatedDevice created = host::gpu::create_device(host::gpu::software_adapter(), levels, {nullptr, 1});
  for (auto _ : state) {
    // A fresh text system each time, so that no raster bounds are known either.
    auto text_system = std::make_shared<TextSystem>(c.platform);
    brix_windows::DirectXAtlas atlas(created.device, created.context);
    for (const RenderGlyphParams& params : glyphs) {
      auto tile = atlas.get_or_insert_with(AtlasKey{glyph_atlas_key(params)},
                                           [&]() { return glyph_tile(*text_system, params); });
      benchmark::DoNotOptimize(tile);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * glyphs.size()));
}
BENCHMARK(BM_RasterizeGlyphsIntoTheAtlas)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();

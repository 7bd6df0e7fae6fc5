#include "framework/text_system/line_layout_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"
#include "framework/testing/font_list_text_system.h"

namespace brix {
namespace {

using testing::FontListTextSystem;

constexpr Pixels kSize(10);  // headless glyphs are 6 px wide at this size

struct LineLayoutCacheFixture {
  std::shared_ptr<FontListTextSystem> platform = std::make_shared<FontListTextSystem>();
  std::shared_ptr<std::atomic<uint64_t>> generation = std::make_shared<std::atomic<uint64_t>>(0);
  LineLayoutCache cache{platform, generation};

  std::shared_ptr<const LineLayout> line(std::string_view text, Pixels size = kSize) {
    FontRun run{text.size(), FontId{0}};
    return cache.layout_line(text, size, std::span(&run, 1));
  }
  std::shared_ptr<const WrappedLineLayout> wrapped(std::string_view text, std::optional<float> width,
                                                   std::optional<size_t> max_lines = std::nullopt) {
    FontRun run{text.size(), FontId{0}};
    std::optional<Pixels> wrap_width;
    if (width) wrap_width = Pixels(*width);
    return cache.layout_wrapped_line(SharedString(text), kSize, std::span(&run, 1), wrap_width, max_lines);
  }
};

TEST(LineLayoutCacheTest, ARepeatedRequestInOneFrameSharesTheLayoutAndRecordsItOnce) {
  LineLayoutCacheFixture f;
  auto first = f.line("hello");
  auto second = f.line("hello");
  EXPECT_EQ(first, second);
  EXPECT_EQ(f.platform->layout_calls, 1);
  EXPECT_EQ(f.cache.layout_index().lines, 1u);
}

TEST(LineLayoutCacheTest, ALayoutLivesIntoTheNextFrameOnlyWhileSomethingUsesIt) {
  LineLayoutCacheFixture f;
  auto used = f.line("kept");
  std::weak_ptr<const LineLayout> dropped = f.line("dropped");
  f.cache.finish_frame();  // frame N ends

  // Frame N+1: the kept line moves over without shaping.
  int shaped = f.platform->layout_calls;
  EXPECT_EQ(f.line("kept"), used);
  EXPECT_EQ(f.platform->layout_calls, shaped);
  used.reset();
  EXPECT_FALSE(dropped.expired());  // frame N's layouts last into N+1
  f.cache.finish_frame();  // "dropped" was not asked for in N+1 and nobody holds it

  // Freed, not merely unlisted. (A new layout's address proves nothing: the allocator may
  // hand it the freed block.)
  EXPECT_TRUE(dropped.expired());
  EXPECT_EQ(f.cache.counts().previous_lines, 1u);  // "kept", used in N+1
}

TEST(LineLayoutCacheTest, ALayoutHeldOutsideTheCacheSurvivesFramesThatDoNotUseIt) {
  LineLayoutCacheFixture f;
  auto held = f.line("held");
  f.cache.finish_frame();
  f.cache.finish_frame();
  f.cache.finish_frame();
  EXPECT_EQ(f.line("held"), held);
}

TEST(LineLayoutCacheTest, FontSizesCompareAsFloats) {
  LineLayoutCacheFixture f;
  EXPECT_EQ(f.line("a", Pixels(0.0f)), f.line("a", Pixels(-0.0f)));
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(f.line("a", Pixels(nan)), f.line("a", Pixels(nan)));
}

TEST(LineLayoutCacheTest, ACellGridMovesGlyphsMoreThanAPixelOffTheirCell) {
  LineLayoutCacheFixture f;
  f.platform->shaper = [](std::string_view text, Pixels size, std::span<const FontRun>) {
    LineLayout layout = LineLayout::empty(size);
    layout.len = text.size();
    ShapedRun& run = layout.runs.emplace_back();
    size_t index = 0;
    for (float x : {0.0f, 9.6f, 20.4f, 31.5f, 32.0f, 41.0f}) {
      run.glyphs.push_back({{Pixels(x), Pixels(0)}, index++, 1, false});
    }
    return layout;
  };
  FontRun run{6, FontId{0}};
  auto layout = f.cache.layout_line(std::string_view("abcdef"), kSize, std::span(&run, 1), Pixels(10));
  std::vector<float> xs;
  for (const ShapedGlyph& glyph : layout->runs[0].glyphs) xs.push_back(glyph.position.x.value);
  // The fourth glyph moves to its cell, the mark keeps its offset from it, and a glyph exactly
  // one pixel off (41 for 40) stays.
  EXPECT_EQ(xs, (std::vector<float>{0, 9.6f, 20.4f, 30, 30.5f, 41}));
}

// Boundaries as the byte indices of the glyphs that begin the new lines.
std::vector<size_t> boundary_bytes(const WrappedLineLayout& layout) {
  std::vector<size_t> bytes;
  for (const WrapBoundary& b : layout.wrap_boundaries) {
    bytes.push_back(layout.unwrapped_layout->runs[b.run_ix].glyphs[b.glyph_ix].index);
  }
  return bytes;
}

TEST(LineLayoutCacheTest, WrappedLinesBreakAtSegmentsOrWhereAClusterOverflows) {
  struct Case {
    std::string_view text;
    std::optional<float> width;
    std::optional<size_t> max_lines;
    std::vector<size_t> boundaries;
  };
  for (const Case& c : {
           Case{"ab cd", std::nullopt, std::nullopt, {}},
           Case{"ab cd", 20, std::nullopt, {3}},      // "c" passes the width: the space stays above
           Case{"ab c", 15, std::nullopt, {2}},       // only the space passes: it begins the line
           Case{"abcdef", 15, std::nullopt, {2, 4}},  // a word wider than the line breaks where it overflows
           Case{"ab\ncd", 13, std::nullopt, {3}},     // the line feed neither breaks nor counts
           Case{"aa bb cc dd", 20, std::nullopt, {3, 6, 9}},
           Case{"aa bb cc dd", 20, 2, {3}},
           Case{"aa bb cc dd", 20, 1, {}},
           Case{"aa bb cc dd", 20, 0, {}},
           // Chinese and Japanese break between ideographs; strict rules keep the long
           // vowel mark with the kana before it.
           Case{"\u4f60\u597d\u4e16\u754c", 13, std::nullopt, {6}},
           Case{"\u30a2\u30a2\u30fc", 13, std::nullopt, {3}},
       }) {
    LineLayoutCacheFixture f;
    auto layout = f.wrapped(c.text, c.width, c.max_lines);
    EXPECT_EQ(boundary_bytes(*layout), c.boundaries) << c.text << " at " << c.width.value_or(-1);
  }
}

TEST(LineLayoutCacheTest, ReplayedRangesCarryTheirLayoutsAcrossFrames) {
  LineLayoutCacheFixture f;
  f.line("other");
  LineLayoutIndex start = f.cache.layout_index();
  auto a = f.line("retained a");
  auto b = f.wrapped("retained b", 30.0f);
  LineLayoutIndex end = f.cache.layout_index();
  const LineLayout* a_ptr = a.get();
  const WrappedLineLayout* b_ptr = b.get();
  a.reset();
  b.reset();
  for (int frame = 0; frame < 2; ++frame) {
    f.cache.finish_frame();
    // The next frame lays out other content first, then replays the range.
    f.line("new content");
    f.line("more new content");
    LineLayoutIndex replay_start = f.cache.layout_index();
    f.cache.reuse_layouts(start, end);
    LineLayoutIndex replay_end = f.cache.layout_index();
    EXPECT_EQ(replay_end.lines - replay_start.lines, end.lines - start.lines);
    EXPECT_EQ(replay_end.wrapped_lines - replay_start.wrapped_lines, 1u);
    start = replay_start;
    end = replay_end;
  }
  int shaped = f.platform->layout_calls;
  EXPECT_EQ(f.line("retained a").get(), a_ptr);
  EXPECT_EQ(f.wrapped("retained b", 30.0f).get(), b_ptr);
  EXPECT_EQ(f.platform->layout_calls, shaped);
}

// The frame rules over plain maps and lists of texts, to check the cache against.
struct FrameRulesModel {
  std::map<std::string, const LineLayout*> previous;
  std::map<std::string, const LineLayout*> current;
  std::vector<std::string> previous_recorded;
  std::vector<std::string> current_recorded;

  // The layout the cache must answer with, or null when it must shape anew.
  const LineLayout* request(const std::string& text) {
    if (auto it = current.find(text); it != current.end()) return it->second;
    const LineLayout* known = nullptr;
    if (auto it = previous.find(text); it != previous.end()) {
      known = it->second;
      current[text] = known;
      previous.erase(it);
    }
    current_recorded.push_back(text);
    return known;
  }
  void reuse(size_t start, size_t end) {
    for (size_t i = start; i < end; ++i) {
      const std::string& text = previous_recorded[i];
      if (auto it = previous.find(text); it != previous.end()) {
        current[text] = it->second;
        previous.erase(it);
      }
      current_recorded.push_back(text);
    }
  }
  void finish(const std::map<std::string, std::shared_ptr<const LineLayout>>& held) {
    std::erase_if(previous, [&](const auto& entry) {
      auto it = held.find(entry.first);
      return it == held.end() || it->second.get() != entry.second;
    });
    for (const auto& [text, layout] : current) previous[text] = layout;
    current.clear();
    previous_recorded = std::exchange(current_recorded, {});
  }
};

// Frames that ask for mostly what the previous frame asked for, in mostly the same order,
// with lines left out, added, asked for twice, swapped and replayed, and some layouts held
// outside the cache: every answer and every record is what the frame rules give.
TEST(LineLayoutCacheTest, FramesThatLooselyRepeatThePreviousOneGetWhatTheFrameRulesGive) {
  LineLayoutCacheFixture f;
  FrameRulesModel model;
  std::map<std::string, std::shared_ptr<const LineLayout>> held;
  std::mt19937 rng(33);
  std::vector<std::string> order;
  for (int i = 0; i < 80; ++i) order.push_back("line " + std::to_string(i));
  auto check_records = [&] {
    LineLayoutCache::Counts counts = f.cache.counts();
    ASSERT_EQ(counts.previous_lines, model.previous.size());
    ASSERT_EQ(counts.current_lines, model.current.size());
    ASSERT_EQ(f.cache.layout_index().lines, model.current_recorded.size());
  };
  for (int frame = 0; frame < 60; ++frame) {
    if (frame > 0 && rng() % 3 == 0) {
      size_t end = rng() % (model.previous_recorded.size() + 1);
      size_t start = rng() % (end + 1);
      f.cache.reuse_layouts({0, start, 0}, {0, end, 0});
      model.reuse(start, end);
      check_records();
    }
    std::vector<std::string> requests;
    for (const std::string& text : order) {
      switch (rng() % 12) {
        case 0: break;  // left out this frame
        case 1:             // after a line the previous frame may not have had
          requests.push_back("new " + std::to_string(rng() % 200));
          requests.push_back(text);
          break;
        case 2:  // twice
          requests.push_back(text);
          requests.push_back(text);
          break;
        default: requests.push_back(text);
      }
    }
    if (rng() % 2 == 0) std::swap(requests[rng() % requests.size()], requests[rng() % requests.size()]);
    if (rng() % 5 == 0) std::shuffle(order.begin(), order.end(), rng);
    for (const std::string& text : requests) {
      const LineLayout* expected = model.request(text);
      std::shared_ptr<const LineLayout> layout = f.line(text);
      if (expected) {
        ASSERT_EQ(layout.get(), expected) << text << " in frame " << frame;
      }
      if (!expected) model.current[text] = layout.get();
      if (rng() % 10 == 0) held[text] = layout;
      check_records();
    }
    for (auto it = held.begin(); it != held.end();) it = rng() % 3 == 0 ? held.erase(it) : std::next(it);
    f.cache.finish_frame();
    model.finish(held);
    check_records();
  }
}

TEST(LineLayoutCacheTest, TruncatingForgetsTheRecordsAfterTheIndexButKeepsTheLayouts) {
  LineLayoutCacheFixture f;
  f.line("a");
  LineLayoutIndex before = f.cache.layout_index();
  auto measured = f.line("measured only");
  f.wrapped("measured too", 20.0f);
  f.cache.truncate_layouts(before);
  EXPECT_EQ(f.cache.layout_index(), before);
  // A later request in the same frame hits the current map and records nothing.
  EXPECT_EQ(f.line("measured only"), measured);
  EXPECT_EQ(f.cache.layout_index(), before);
  // An index longer than the records changes nothing.
  f.cache.truncate_layouts({before.font_generation, 10, 10});
  EXPECT_EQ(f.cache.layout_index(), before);
}

TEST(LineLayoutCacheTest, ANewFontGenerationEmptiesTheCacheAndRefusesOlderIndices) {
  LineLayoutCacheFixture f;
  LineLayoutIndex start = f.cache.layout_index();
  auto old = f.line("a");
  LineLayoutIndex end = f.cache.layout_index();
  f.cache.finish_frame();
  f.generation->store(1);
  EXPECT_NE(f.line("a"), old);
  LineLayoutIndex now = f.cache.layout_index();
  EXPECT_EQ(now.font_generation, 1u);
  f.cache.reuse_layouts(start, end);
  f.cache.truncate_layouts(start);
  EXPECT_EQ(f.cache.layout_index(), now);
}

TEST(LineLayoutCacheDeathTest, ARangeBeyondThePreviousFrameEndsTheProgram) {
  LineLayoutCacheFixture f;
  LineLayoutIndex start = f.cache.layout_index();
  f.line("a");
  f.cache.finish_frame();
  LineLayoutIndex end{start.font_generation, 5, 0};
  EXPECT_DEATH(f.cache.reuse_layouts(start, end),
               testing::literally("range end index 5 out of range for slice of length 1"));
  EXPECT_DEATH(f.cache.reuse_layouts(LineLayoutIndex{0, 1, 0}, start),
               testing::literally("slice index starts at 1 but ends at 0"));
}

TEST(ShapeCacheTest, EmptiesItselfBeforeStoringPastItsGlyphLimit) {
  HeadlessTextSystem platform;
  ShapeCache cache;
  std::string text(1024, 'x');
  for (int i = 0; i < 16; ++i) {
    text[0] = static_cast<char>('a' + i);
    FontRun run{text.size(), FontId{0}};
    cache.layout_line_uncached(platform, 0, text, kSize, std::span(&run, 1));
  }
  EXPECT_EQ(cache.size(), 16u);
  EXPECT_EQ(cache.glyph_total(), ShapeCache::kGlyphLimit);
  FontRun run{3, FontId{0}};
  cache.layout_line_uncached(platform, 0, "new", kSize, std::span(&run, 1));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.glyph_total(), 3u);
  // A repeated request is answered from the cache; a new generation empties it.
  cache.layout_line_uncached(platform, 0, "new", kSize, std::span(&run, 1));
  EXPECT_EQ(cache.size(), 1u);
  cache.layout_line_uncached(platform, 1, "new", kSize, std::span(&run, 1));
  EXPECT_EQ(cache.glyph_total(), 3u);
}

}  // namespace
}  // namespace brix

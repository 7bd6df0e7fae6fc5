#include "framework/fast/layers/work_history.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace brix {
namespace {

struct Sample {
  uint64_t frame;
  float cost;
};

LayerWorkHistory history_of(const std::vector<Sample>& samples) {
  LayerWorkHistory history;
  for (const Sample& sample : samples) history.record(sample.frame, sample.cost);
  return history;
}

TEST(LayerWorkHistoryTest, RecordsOneSlotPerFrame) {
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    uint64_t count;
    float sum;
  };
  const Case cases[] = {
      {"the first cost only starts the history", {{1, 5}}, 0, 0},
      {"a frame that cost nothing still counts a quarter", {{1, 5}, {2, 0}}, 1, 0.25f},
      {"costs of one frame add up in its slot", {{1, 5}, {2, 1}, {2, 2}}, 1, 3.25f},
      {"a cost is clamped to 64", {{1, 5}, {2, 100}}, 1, 64.25f},
      {"a negative cost counts as none", {{1, 5}, {2, -3}}, 1, 0.25f},
      {"same-frame costs before any slot are dropped", {{1, 5}, {1, 9}}, 0, 0},
  };
  for (const Case& c : cases) {
    LayerWorkHistory history = history_of(c.samples);
    EXPECT_EQ(history.count, c.count) << c.name;
    EXPECT_FLOAT_EQ(history.sum, c.sum) << c.name;
  }
}

TEST(LayerWorkHistoryTest, TheRingKeepsTheLast32Frames) {
  LayerWorkHistory history;
  history.record(0, 0);
  for (uint64_t frame = 1; frame <= 40; ++frame) history.record(frame, frame <= 8 ? 10.0f : 0.0f);
  EXPECT_EQ(history.count, 32u);
  EXPECT_FLOAT_EQ(history.sum, 32 * 0.25f);
}

TEST(LayerWorkHistoryTest, BusyWhenTheWorkOutweighsTheReuse) {
  struct Case {
    const char* name;
    std::vector<float> costs;  // one per frame
    std::optional<uint64_t> previous_expensive;
    std::optional<uint64_t> expensive;
    bool busy;
  };
  const std::vector<float> ring_of_ones(32, 0.75f);
  const std::vector<float> ring_below_one(32, 0.7f);
  const Case cases[] = {
      {"expensive repaints 120 frames apart", {}, 100, 220, true},
      {"expensive repaints 121 frames apart", {}, 100, 221, false},
      {"one expensive repaint", {}, std::nullopt, 220, false},
      {"a full ring that sums to 32", ring_of_ones, std::nullopt, std::nullopt, true},
      {"a full ring that sums to less", ring_below_one, std::nullopt, std::nullopt, false},
      {"three of the last six above one, above six in all", {2, 2, 2, 0, 0, 0}, std::nullopt, std::nullopt, true},
      {"two of the last six above one", {3, 3, 0, 0, 0, 0}, std::nullopt, std::nullopt, false},
      {"three above one but six in all", {1, 1, 1, 0, 0, 0}, std::nullopt, std::nullopt, false},
      {"fewer than six frames", {9, 9, 9, 9, 9}, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    LayerWorkHistory history;
    history.record(0, 0);
    uint64_t frame = 1;
    for (float cost : c.costs) history.record(frame++, cost);
    history.previous_expensive = c.previous_expensive;
    history.expensive_frame = c.expensive;
    EXPECT_EQ(history.is_busy(), c.busy) << c.name;
  }
}

TEST(LayerWorkHistoryTest, AnExpensiveRepaintIsNotedOncePerFrame) {
  LayerWorkHistory history;
  history.note_expensive_frame(10);
  history.note_expensive_frame(10);
  EXPECT_EQ(history.expensive_frame, 10u);
  EXPECT_FALSE(history.previous_expensive);
  history.note_expensive_frame(130);
  EXPECT_EQ(history.previous_expensive, 10u);
  EXPECT_TRUE(history.is_busy());
}

}  // namespace
}  // namespace brix

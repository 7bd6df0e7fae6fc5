// Layout of a 10,000-node tree of nested flex rows and columns whose leaves measure like text:
// from scratch, and again after one leaf's text changes.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "lib/flexbox/tree.h"

namespace {

using namespace flexbox;

// Words of fixed widths on lines of one height, wrapped greedily at the width given.
struct Text : MeasureContext {
  std::vector<float> words;
  float line = 14;
};

Size<float> measure_text(const MeasureRequest& request) {
  const auto& text = static_cast<const Text&>(request.context);
  float widest = 0, total = 0;
  for (float w : text.words) {
    widest = std::max(widest, w);
    total += w + 4;
  }
  float width;
  if (request.known.width) {
    width = *request.known.width;
  } else if (request.available.width.kind == AvailableSpace::Kind::MinContent) {
    width = widest;
  } else if (request.available.width.kind == AvailableSpace::Kind::MaxContent) {
    width = total;
  } else {
    width = std::min(std::max(request.available.width.value, widest), total);
  }
  int lines = 1;
  float used = 0;
  for (float w : text.words) {
    if (used > 0 && used + w > width) {
      ++lines;
      used = 0;
    }
    used += w + 4;
  }
  return {width, request.known.height.value_or(static_cast<float>(lines) * text.line)};
}

std::unique_ptr<Text> make_text(int seed) {
  auto text = std::make_unique<Text>();
  for (int i = 0; i < 3 + seed % 5; ++i) text->words.push_back(static_cast<float>(20 + (seed * 7 + i * 13) % 50));
  return text;
}

struct Scene {
  Tree tree{16};
  NodeId root;
  std::vector<NodeId> leaves;
};

// A column of 100 rows, each holding 10 cells, each a column of 9 text leaves: 10,101 nodes.
std::unique_ptr<Scene> build_scene() {
  auto scene = std::make_unique<Scene>();
  Tree& tree = scene->tree;
  Style column;
  column.display = Display::Flex;
  column.flex_direction = FlexDirection::Column;
  column.gap = {Dimension::length(4), Dimension::length(4)};
  column.padding = {Dimension::length(4), Dimension::length(4), Dimension::length(4), Dimension::length(4)};
  Style row;
  row.display = Display::Flex;
  row.gap = {Dimension::length(8), Dimension::length(8)};
  row.align_items = AlignItems::FlexStart;
  Style cell = column;
  cell.flex_grow = 1;
  cell.flex_basis = Dimension::length(0);
  Style leaf;
  leaf.padding = {Dimension::length(2), Dimension::length(4), Dimension::length(2), Dimension::length(4)};

  int seed = 0;
  std::vector<NodeId> rows;
  for (int r = 0; r < 100; ++r) {
    std::vector<NodeId> cells;
    for (int c = 0; c < 10; ++c) {
      std::vector<NodeId> texts;
      for (int t = 0; t < 9; ++t) {
        NodeId id = tree.new_leaf_with_context(leaf, make_text(seed++));
        texts.push_back(id);
        scene->leaves.push_back(id);
      }
      NodeId cell_id = tree.new_leaf(cell);
      (void)tree.set_children(cell_id, texts);
      cells.push_back(cell_id);
    }
    NodeId row_id = tree.new_leaf(row);
    (void)tree.set_children(row_id, cells);
    rows.push_back(row_id);
  }
  scene->root = tree.new_leaf(column);
  (void)tree.set_children(scene->root, rows);
  return scene;
}

const AvailableSize kWindow{AvailableSpace::definite(1600), AvailableSpace::definite(1000)};

void BM_FullLayout(benchmark::State& state) {
  MeasureFunction measure = measure_text;
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = build_scene();
    state.ResumeTiming();
    (void)scene->tree.compute_layout(scene->root, kWindow, measure);
    benchmark::DoNotOptimize(scene->tree.layout(scene->root));
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["nodes"] = 10101;
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);

void BM_LayoutAfterOneLeafChanges(benchmark::State& state) {
  MeasureFunction measure = measure_text;
  auto scene = build_scene();
  (void)scene->tree.compute_layout(scene->root, kWindow, measure);
  int seed = 100000;
  size_t next = 0;
  for (auto _ : state) {
    NodeId leaf = scene->leaves[next];
    next = (next + 977) % scene->leaves.size();
    (void)scene->tree.set_context(leaf, make_text(seed++));
    (void)scene->tree.mark_dirty(leaf);
    (void)scene->tree.compute_layout(scene->root, kWindow, measure);
    benchmark::DoNotOptimize(scene->tree.layout(leaf));
  }
}
BENCHMARK(BM_LayoutAfterOneLeafChanges)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

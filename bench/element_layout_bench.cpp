// A 10,000-node element-like tree through the framework's layout glue (styles → node styles
// → layout → rounded absolute bounds), from scratch and frame after frame while one leaf's
// measured size changes, beside lib/flexbox alone on the same tree.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "framework/layout/layout_engine.h"
#include "lib/flexbox/tree.h"

namespace {

using brix::AvailableSpace;
using brix::Bounds;
using brix::LayoutEngine;
using brix::LayoutId;
using brix::Length;
using brix::Style;

// Words of fixed widths on lines of one height, wrapped greedily at the width given.
struct Words {
  std::vector<float> widths;
  float line = 14;

  brix::Size<float> measure(const brix::Size<std::optional<float>>& known,
                            const brix::Size<AvailableSpace>& available) const {
    float widest = 0, total = 0;
    for (float w : widths) {
      widest = std::max(widest, w);
      total += w + 4;
    }
    float width;
    if (known.width) {
      width = *known.width;
    } else if (available.width.kind == AvailableSpace::Kind::MinContent) {
      width = widest;
    } else if (available.width.kind == AvailableSpace::Kind::MaxContent) {
      width = total;
    } else {
      width = std::min(std::max(available.width.value, widest), total);
    }
    int lines = 1;
    float used = 0;
    for (float w : widths) {
      if (used > 0 && used + w > width) {
        ++lines;
        used = 0;
      }
      used += w + 4;
    }
    return {width, known.height.value_or(static_cast<float>(lines) * line)};
  }
};

Words make_words(int seed) {
  Words words;
  for (int i = 0; i < 3 + seed % 5; ++i) words.widths.push_back(static_cast<float>(20 + (seed * 7 + i * 13) % 50));
  return words;
}

// The tree's shape: a column of 100 rows of 10 cells, each a column of 9 text leaves (10,101
// nodes), keyed by their place as elements are.
constexpr int kRows = 100;
constexpr int kCellsPerRow = 10;
constexpr int kLeavesPerCell = 9;
constexpr int kCells = kRows * kCellsPerRow;
constexpr int kLeaves = kCells * kLeavesPerCell;

// The texts of the tree's leaves, made once: a frame hands each leaf a new measure function over
// its text, as text elements do, without counting the making of the texts.
const std::vector<Words>& leaf_texts() {
  static const std::vector<Words> texts = [] {
    std::vector<Words> made;
    for (int seed = 0; seed < kLeaves; ++seed) made.push_back(make_words(seed));
    return made;
  }();
  return texts;
}

brix::MeasureFn measure_words(const Words* words) {
  return [words](const brix::MeasureInput& input) { return words->measure(input.known, input.available); };
}

struct Styles {
  Style column;
  Style row;
  Style cell;
  Style leaf;
};

Styles make_styles() {
  Styles s;
  s.column.display = brix::Display::Flex;
  s.column.flex_direction = brix::FlexDirection::Column;
  s.column.gap = {brix::DefiniteLength::pixels(4), brix::DefiniteLength::pixels(4)};
  s.column.padding = brix::Edges<brix::DefiniteLength>::all(brix::DefiniteLength::pixels(4));
  s.row.display = brix::Display::Flex;
  s.row.gap = {brix::DefiniteLength::pixels(8), brix::DefiniteLength::pixels(8)};
  s.row.align_items = brix::AlignItems::FlexStart;
  s.cell = s.column;
  s.cell.flex_grow = 1;
  s.cell.flex_basis = Length::pixels(0);
  s.leaf.padding = {brix::DefiniteLength::pixels(2), brix::DefiniteLength::pixels(4), brix::DefiniteLength::pixels(2),
                    brix::DefiniteLength::pixels(4)};
  // Paint fields, as elements carry them: they never reach layout.
  s.leaf.background = brix::Background{};
  s.cell.border_color = brix::Hsla{0, 0, 0.5f, 1};
  return s;
}

constexpr float kRem = 16;
constexpr float kScale = 1;
const brix::Size<AvailableSpace> kWindow{AvailableSpace::definite(1600), AvailableSpace::definite(1000)};

uint64_t cell_key(int cell) {
  int row = cell / kCellsPerRow;
  return static_cast<uint64_t>(row * (kCellsPerRow * (kLeavesPerCell + 1) + 1) +
                               (cell % kCellsPerRow) * (kLeavesPerCell + 1)) +
         1;
}
uint64_t row_key(int row) { return cell_key((row + 1) * kCellsPerRow - 1) + kLeavesPerCell + 1; }
constexpr uint64_t kRootKey = static_cast<uint64_t>(kRows * (kCellsPerRow * (kLeavesPerCell + 1) + 1)) + 1;

// Each leaf's text, by seed: the texts made once.
std::vector<const Words*> made_texts() {
  std::vector<const Words*> texts;
  for (const Words& text : leaf_texts()) texts.push_back(&text);
  return texts;
}

// One cell's element: a column of its nine text leaves, which show `texts` (by seed). The
// leaves' ids are added to `all_texts`.
LayoutId request_cell(LayoutEngine& engine, const Styles& styles, int cell, const std::vector<const Words*>& texts,
                      std::vector<LayoutId>* all_texts) {
  std::array<LayoutId, kLeavesPerCell> leaves;
  uint64_t key = cell_key(cell);
  for (int t = 0; t < kLeavesPerCell; ++t) {
    const Words* words = texts[static_cast<size_t>(cell * kLeavesPerCell + t)];
    leaves[static_cast<size_t>(t)] =
        engine.request_measured_layout(key++, styles.leaf, kRem, kScale, measure_words(words), true);
  }
  if (all_texts) all_texts->insert(all_texts->end(), leaves.begin(), leaves.end());
  return engine.request_layout(key, styles.cell, kRem, kScale, leaves);
}

// The keys each cell's view claimed when the tree was built, and the keys of the root view's
// own nodes (the rows and the column), as retained views record them.
struct RecordedViews {
  std::vector<std::vector<uint64_t>> cells;
  std::vector<uint64_t> root_own;
};

// One frame of the element tree, every element asking for its node. Leaf `changed` measures
// text of seed `changed_seed`. With `views`, each cell is built as a view of its own whose
// keys are recorded.
LayoutId request_tree(LayoutEngine& engine, const Styles& styles, int changed, int changed_seed,
                      std::vector<LayoutId>* all, RecordedViews* views = nullptr) {
  static Words changed_text;
  static std::vector<const Words*> texts = made_texts();
  if (changed >= 0) {
    changed_text = make_words(changed_seed);
    texts[static_cast<size_t>(changed)] = &changed_text;
  }
  std::vector<LayoutId> rows, cells;
  for (int r = 0; r < kRows; ++r) {
    cells.clear();
    for (int c = 0; c < kCellsPerRow; ++c) {
      int cell = r * kCellsPerRow + c;
      size_t mark = views ? engine.begin_recording() : 0;
      cells.push_back(request_cell(engine, styles, cell, texts, all));
      if (views) views->cells.push_back(engine.nodes_since(mark));
    }
    rows.push_back(engine.request_layout(row_key(r), styles.row, kRem, kScale, cells));
    if (all) all->insert(all->end(), cells.begin(), cells.end());
  }
  LayoutId root = engine.request_layout(kRootKey, styles.column, kRem, kScale, rows);
  if (all) {
    all->insert(all->end(), rows.begin(), rows.end());
    all->push_back(root);
  }
  if (changed >= 0) texts[static_cast<size_t>(changed)] = &leaf_texts()[static_cast<size_t>(changed)];
  if (views) {
    for (int r = 0; r < kRows; ++r) views->root_own.push_back(row_key(r));
    views->root_own.push_back(kRootKey);
  }
  return root;
}

float read_all_bounds(LayoutEngine& engine, const std::vector<LayoutId>& nodes) {
  float sum = 0;
  for (LayoutId node : nodes) sum += engine.layout_bounds(node, kScale).size.width.value;
  return sum;
}

// What the engine did per timed frame since `before` (its counters after the first frame).
void count_per_frame(benchmark::State& state, const LayoutEngine& engine, const brix::LayoutCounters& before) {
  const brix::LayoutCounters& after = engine.counters();
  auto frames = static_cast<double>(state.iterations());
  state.counters["measure_calls_per_frame"] = static_cast<double>(after.measure_calls - before.measure_calls) / frames;
  state.counters["mutations_per_frame"] = static_cast<double>(after.mutation_count - before.mutation_count) / frames;
}

void BM_GlueFullLayout(benchmark::State& state) {
  Styles styles = make_styles();
  std::vector<LayoutId> nodes;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<LayoutEngine>();
    nodes.clear();
    state.ResumeTiming();
    LayoutId root = request_tree(*engine, styles, -1, 0, &nodes);
    engine->compute_layout(root, kWindow, kScale);
    benchmark::DoNotOptimize(read_all_bounds(*engine, nodes));
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["nodes"] = kCells + kLeaves + kRows + 1;
}
BENCHMARK(BM_GlueFullLayout)->Unit(benchmark::kMillisecond);

// Frames in which every element asks for its node again and the window is `width_of(frame)`
// wide.
template <class WidthOf>
void run_frames_at_widths(benchmark::State& state, WidthOf width_of) {
  Styles styles = make_styles();
  LayoutEngine engine;
  std::vector<LayoutId> nodes;
  LayoutId root = request_tree(engine, styles, -1, 0, &nodes);
  engine.compute_layout(root, kWindow, kScale);
  engine.end_frame();
  brix::LayoutCounters before = engine.counters();
  int frame = 0;
  for (auto _ : state) {
    request_tree(engine, styles, -1, 0, nullptr);
    engine.compute_layout(root, {AvailableSpace::definite(width_of(frame++)), kWindow.height}, kScale);
    benchmark::DoNotOptimize(read_all_bounds(engine, nodes));
    engine.end_frame();
  }
  count_per_frame(state, engine, before);
}

// A whole frame after the window's width changed between two widths: every box is placed
// again, from the layouts its cache holds for both.
void BM_GlueFrameAfterResize(benchmark::State& state) {
  run_frames_at_widths(state, [](int frame) { return frame % 2 == 0 ? 1599.0f : 1600.0f; });
}
BENCHMARK(BM_GlueFrameAfterResize)->Unit(benchmark::kMillisecond);

// A frame of a window being resized: the width is new every frame, so no box finds its layout
// for it in its cache, and the leaves' carried measurements go once they hold 16 sizes.
void BM_GlueFrameAtANewWidth(benchmark::State& state) {
  run_frames_at_widths(state, [](int frame) { return 1599.0f - static_cast<float>(frame % 399); });
}
BENCHMARK(BM_GlueFrameAtANewWidth)->Unit(benchmark::kMillisecond);

// A whole frame: every element asks for its node again, one leaf's text changed.
void BM_GlueFrameAfterOneLeafChanges(benchmark::State& state) {
  Styles styles = make_styles();
  LayoutEngine engine;
  std::vector<LayoutId> nodes;
  LayoutId root = request_tree(engine, styles, -1, 0, &nodes);
  engine.compute_layout(root, kWindow, kScale);
  engine.end_frame();
  int seed = 100000;
  int changed = 0;
  for (auto _ : state) {
    changed = (changed + 977) % kLeaves;
    request_tree(engine, styles, changed, seed++, nullptr);
    engine.compute_layout(root, kWindow, kScale);
    benchmark::DoNotOptimize(read_all_bounds(engine, nodes));
    engine.end_frame();
  }
}
BENCHMARK(BM_GlueFrameAfterOneLeafChanges)->Unit(benchmark::kMicrosecond);

// The layout share of such a frame: the pass and the bounds, after the requests.
void BM_GlueLayoutAfterOneLeafChanges(benchmark::State& state) {
  Styles styles = make_styles();
  LayoutEngine engine;
  std::vector<LayoutId> nodes;
  LayoutId root = request_tree(engine, styles, -1, 0, &nodes);
  engine.compute_layout(root, kWindow, kScale);
  engine.end_frame();
  brix::LayoutCounters before = engine.counters();
  int seed = 100000;
  int changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    changed = (changed + 977) % kLeaves;
    request_tree(engine, styles, changed, seed++, nullptr);
    state.ResumeTiming();
    engine.compute_layout(root, kWindow, kScale);
    benchmark::DoNotOptimize(read_all_bounds(engine, nodes));
    state.PauseTiming();
    engine.end_frame();
    state.ResumeTiming();
  }
  count_per_frame(state, engine, before);
}
BENCHMARK(BM_GlueLayoutAfterOneLeafChanges)->Unit(benchmark::kMicrosecond);

// The leaf's text with its widest word a pixel wider: the leaf's min- and max-content widths
// grow by a pixel.
Words widened(const Words& words) {
  Words text = words;
  *std::max_element(text.widths.begin(), text.widths.end()) += 1;
  return text;
}

// A frame of retained views in which one leaf's text changes: the view of its cell renders
// again and asks for its nodes; the root view is kept, and claims its own nodes and every other
// cell's view whole; the redrawn view's nodes get their bounds for its prepaint. Only leaves
// whose new text wraps to the lines of the old one take part, so no other view's box moves (a
// view whose box moved would be rendered again).
void BM_GlueRetainedFrameAfterOneLeafChanges(benchmark::State& state) {
  Styles styles = make_styles();
  LayoutEngine engine;
  RecordedViews views;
  LayoutId root = request_tree(engine, styles, -1, 0, nullptr, &views);
  engine.compute_layout(root, kWindow, kScale);
  Bounds<brix::Pixels> root_bounds = engine.layout_bounds(root, kScale);

  std::vector<Words> variants;
  std::vector<int> changeable;
  for (int seed = 0; seed < kLeaves; ++seed) {
    const Words& text = leaf_texts()[static_cast<size_t>(seed)];
    variants.push_back(widened(text));
    uint64_t key = cell_key(seed / kLeavesPerCell) + static_cast<uint64_t>(seed % kLeavesPerCell);
    float width = engine.layout_bounds(engine.claim(key)->node, kScale).size.width.value - 8;  // less padding
    brix::Size<std::optional<float>> known{width, std::nullopt};
    brix::Size<AvailableSpace> room{AvailableSpace::definite(width), AvailableSpace::max_content()};
    if (variants.back().measure(known, room).height == text.measure(known, room).height) changeable.push_back(seed);
  }
  engine.end_frame();
  brix::LayoutCounters before = engine.counters();

  std::vector<const Words*> texts = made_texts();
  std::vector<uint64_t> kept;
  std::vector<LayoutId> redrawn;
  size_t step = 0;
  for (auto _ : state) {
    step = (step + 977) % changeable.size();
    int seed = changeable[step];
    int cell = seed / kLeavesPerCell;
    const Words*& text = texts[static_cast<size_t>(seed)];
    text = text == &variants[static_cast<size_t>(seed)] ? &leaf_texts()[static_cast<size_t>(seed)]
                                                        : &variants[static_cast<size_t>(seed)];
    kept.assign(views.root_own.begin(), views.root_own.end());
    for (int c = 0; c < kCells; ++c) {
      const std::vector<uint64_t>& keys = views.cells[static_cast<size_t>(c)];
      if (c != cell) kept.insert(kept.end(), keys.begin(), keys.end());
    }
    if (!engine.nodes_present(kept)) {
      state.SkipWithError("a kept view lost its nodes");
      break;
    }
    redrawn.clear();
    LayoutId cell_node = request_cell(engine, styles, cell, texts, &redrawn);
    redrawn.push_back(cell_node);
    engine.compute_layout(root, kWindow, kScale);
    benchmark::DoNotOptimize(read_all_bounds(engine, redrawn));
    engine.end_frame();
  }
  if (engine.layout_bounds(root, kScale) != root_bounds) state.SkipWithError("a box moved");
  count_per_frame(state, engine, before);
  state.counters["changeable_leaves"] = static_cast<double>(changeable.size());
}
BENCHMARK(BM_GlueRetainedFrameAfterOneLeafChanges)->Unit(benchmark::kMicrosecond);

// lib/flexbox alone on the same tree, with the node styles the glue produces.
struct WordsContext : flexbox::MeasureContext {
  Words words;
};

void BM_FlexboxAloneFullLayout(benchmark::State& state) {
  Styles styles = make_styles();
  flexbox::Style column = styles.column.to_node_style(kRem, kScale);
  flexbox::Style row = styles.row.to_node_style(kRem, kScale);
  flexbox::Style cell = styles.cell.to_node_style(kRem, kScale);
  flexbox::Style leaf = styles.leaf.to_node_style(kRem, kScale);
  flexbox::MeasureFunction measure = [](const flexbox::MeasureRequest& request) {
    const auto& words = static_cast<const WordsContext&>(request.context).words;
    brix::Size<float> size =
        words.measure({request.known.width, request.known.height}, {request.available.width, request.available.height});
    return flexbox::Size<float>{size.width, size.height};
  };
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<flexbox::Tree>(16);
    int seed = 0;
    std::vector<flexbox::NodeId> rows, cells, texts;
    for (int r = 0; r < 100; ++r) {
      cells.clear();
      for (int c = 0; c < 10; ++c) {
        texts.clear();
        for (int t = 0; t < 9; ++t) {
          auto context = std::make_unique<WordsContext>();
          context->words = make_words(seed++);
          texts.push_back(tree->new_leaf_with_context(leaf, std::move(context)));
        }
        flexbox::NodeId id = tree->new_leaf(cell);
        (void)tree->set_children(id, texts);
        cells.push_back(id);
      }
      flexbox::NodeId id = tree->new_leaf(row);
      (void)tree->set_children(id, cells);
      rows.push_back(id);
    }
    flexbox::NodeId root = tree->new_leaf(column);
    (void)tree->set_children(root, rows);
    state.ResumeTiming();
    (void)tree->compute_layout(root, {kWindow.width, kWindow.height}, measure);
    benchmark::DoNotOptimize(tree->layout(root));
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FlexboxAloneFullLayout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#include "framework/text_system/line_layout_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_set>

#include <fmt/format.h>

#include "base/fx_hash.h"
#include "base/panic.h"
#include "framework/platform/platform_text_system.h"
#include "framework/text_system/line_breaks.h"
#include "framework/linear_probe_map.h"

namespace brix {

struct LineLayoutCache::KeyView {
  std::string_view text;
  Pixels font_size;
  std::span<const FontRun> runs;
  std::optional<Pixels> wrap_width;
  std::optional<size_t> max_lines;
  std::optional<Pixels> cell_width;

  static KeyView of(const LineLayoutKey& key) {
    return {key.text.view(), key.font_size,  {key.runs.data(), key.runs.size()},
            key.wrap_width,  key.max_lines,  key.cell_width};
  }
};

namespace {

// −0 hashes as +0, since the two compare equal.
uint64_t float_hash_bits(float v) { return std::bit_cast<uint32_t>(v == 0 ? 0.0f : v); }

bool same_option(const std::optional<Pixels>& a, const std::optional<Pixels>& b) {
  return a.has_value() == b.has_value() && (!a || a->value == b->value);
}

SmallVector<FontRun, 1> owned_runs(std::span<const FontRun> runs) {
  return {runs.data(), runs.data() + runs.size()};
}

}  // namespace

namespace {

using KeyView = LineLayoutCache::KeyView;
using Key = std::shared_ptr<const LineLayoutKey>;

struct KeyHash {
  size_t operator()(const KeyView& key) const {
    base::FxHasher hasher;
    hasher.add_bytes(key.text);
    hasher.add_word(0xff);
    hasher.add_word(float_hash_bits(key.font_size.value));
    hasher.add_word(key.runs.size());
    for (const FontRun& run : key.runs) {
      hasher.add_word(run.len);
      hasher.add_word(run.font_id.value);
    }
    auto option = [&](const auto& value, auto bits) {
      hasher.add_word(value.has_value());
      if (value) hasher.add_word(bits(*value));
    };
    option(key.wrap_width, [](Pixels p) { return float_hash_bits(p.value); });
    option(key.max_lines, [](size_t n) { return static_cast<uint64_t>(n); });
    option(key.cell_width, [](Pixels p) { return float_hash_bits(p.value); });
    return hasher.finish();
  }
  size_t operator()(const Key& key) const { return (*this)(KeyView::of(*key)); }
};

struct KeyEqual {
  bool operator()(const KeyView& a, const KeyView& b) const {
    // A text shared with the stored key needs no byte comparison.
    bool same_text = a.text.data() == b.text.data() ? a.text.size() == b.text.size() : a.text == b.text;
    return same_text && a.font_size.value == b.font_size.value &&
           std::equal(a.runs.begin(), a.runs.end(), b.runs.begin(), b.runs.end()) &&
           same_option(a.wrap_width, b.wrap_width) && a.max_lines == b.max_lines &&
           same_option(a.cell_width, b.cell_width);
  }
  bool operator()(const Key& a, const Key& b) const { return (*this)(KeyView::of(*a), KeyView::of(*b)); }
  bool operator()(const Key& a, const KeyView& b) const { return (*this)(KeyView::of(*a), b); }
  bool operator()(const KeyView& a, const Key& b) const { return (*this)(a, KeyView::of(*b)); }
};

}  // namespace

// Storage that wrapping a line reuses from one miss to the next.
struct LineLayoutCache::WrapScratch {
  struct Cluster {
    size_t run_ix;
    size_t glyph_ix;
    size_t byte_ix;
    float x;
  };
  std::vector<size_t> breaks;
  std::unordered_set<size_t> glyph_starts;
  std::vector<size_t> opportunities;
  std::vector<Cluster> clusters;
};

using LayoutKey = std::shared_ptr<const LineLayoutKey>;
template <class Layout>
using LayoutMap = LinearProbeMap<LayoutKey, std::shared_ptr<const Layout>, KeyHash, KeyEqual>;

// What one frame used: keys in the order the frame first obtained them, and the layouts.
struct FrameLayouts {
  std::vector<LayoutKey> lines;
  std::vector<LayoutKey> wrapped_lines;
  LayoutMap<LineLayout> line_map;
  LayoutMap<WrappedLineLayout> wrapped_line_map;

  void clear() {
    lines.clear();
    wrapped_lines.clear();
    line_map.clear();
    wrapped_line_map.clear();
  }
};

struct LineLayoutFrames {
  // What the previous frame used, and older entries still held elsewhere.
  FrameLayouts previous;
  FrameLayouts current;
};

namespace {

// The layout the current frame already has for the key, or the previous frame's, moved into
// the current frame and recorded there; none when neither has it. `Layouts` names one kind
// of record (single or wrapped lines) of a frame.
template <class Layout, class Layouts>
std::shared_ptr<const Layout> find_in_frames(base::BorrowCell<LineLayoutFrames>& frames, const KeyView& key_view,
                                             Layouts layouts) {
  size_t hash = KeyHash()(key_view);
  {
    auto read = frames.borrow();
    // A request the previous frame made is the common case: both probes load at once.
    std::get<0>(layouts(read->previous)).prefetch(hash);
    const auto& map = std::get<0>(layouts(read->current));
    if (size_t slot = map.find(key_view, hash); slot != map.npos) return map.at(slot).value;
    std::get<0>(layouts(read->previous)).prefetch_entry(hash);
  }
  auto write = frames.borrow_mut();
  auto& previous = std::get<0>(layouts(write->previous));
  size_t slot = previous.find(key_view, hash);
  if (slot == previous.npos) return nullptr;
  auto entry = previous.take(slot);
  std::shared_ptr<const Layout> layout = entry.value;
  auto [current_map, current_keys] = layouts(write->current);
  current_keys.push_back(entry.key);
  current_map.insert(std::move(entry), hash);
  return layout;
}

auto single_lines = [](auto& frame) { return std::tie(frame.line_map, frame.lines); };
auto wrapped_lines = [](auto& frame) { return std::tie(frame.wrapped_line_map, frame.wrapped_lines); };

}  // namespace

LineLayoutCache::LineLayoutCache(std::shared_ptr<PlatformTextSystem> platform,
                                 std::shared_ptr<const std::atomic<uint64_t>> font_generation)
    : platform_(std::move(platform)),
      font_generation_(std::move(font_generation)),
      frames_(std::make_unique<base::BorrowCell<LineLayoutFrames>>()),
      wrap_scratch_(std::make_unique<base::BorrowCell<WrapScratch>>()),
      generation_(font_generation_->load(std::memory_order_relaxed)) {}

LineLayoutCache::~LineLayoutCache() = default;

uint64_t LineLayoutCache::sync_generation() {
  uint64_t generation = font_generation_->load(std::memory_order_relaxed);
  if (generation == generation_) return generation;
  auto frames = frames_->borrow_mut();
  frames->previous.clear();
  frames->current.clear();
  generation_ = generation;
  return generation;
}

std::shared_ptr<const LineLayout> LineLayoutCache::layout_line(std::string_view text, Pixels font_size,
                                                               std::span<const FontRun> runs,
                                                               std::optional<Pixels> cell_width) {
  return layout_line_keyed({text, font_size, runs, std::nullopt, std::nullopt, cell_width}, nullptr);
}

std::shared_ptr<const LineLayout> LineLayoutCache::layout_line(SharedString text, Pixels font_size,
                                                               std::span<const FontRun> runs,
                                                               std::optional<Pixels> cell_width) {
  return layout_line_keyed({text.view(), font_size, runs, std::nullopt, std::nullopt, cell_width}, &text);
}

namespace {

// Lays glyphs on a grid of cells of width w: a glyph more than half a cell past the previous
// cell's first glyph begins a new cell and moves onto it when it is more than a pixel off;
// the others (combining marks) keep their offset from their cell's first glyph.
void lay_on_cell_grid(LineLayout& layout, float w) {
  size_t cell = 0;
  float shaped_previous = -std::numeric_limits<float>::infinity();
  float placed_previous = 0;
  for (ShapedRun& run : layout.runs) {
    for (ShapedGlyph& glyph : run.glyphs) {
      float x = glyph.position.x.value;
      if (x > shaped_previous + w / 2) {
        float target = static_cast<float>(cell) * w;
        float off = std::fabs(x - target);
        if (off > 1 || std::isnan(off)) {
          glyph.position.x = Pixels(target);
          placed_previous = target;
        } else {
          placed_previous = x;
        }
        ++cell;
        shaped_previous = x;
      } else {
        glyph.position.x = Pixels(x - shaped_previous + placed_previous);
      }
    }
  }
}

}  // namespace

std::shared_ptr<const LineLayout> LineLayoutCache::layout_line_keyed(const KeyView& view, SharedString* owned_text) {
  uint64_t generation = sync_generation();
  if (auto found = find_in_frames<LineLayout>(*frames_, view, single_lines)) return found;
  auto frames = frames_->borrow_mut();
  LineLayout shaped =
      shape_cache_.layout_line_uncached(*platform_, generation, view.text, view.font_size, view.runs);
  if (view.cell_width) lay_on_cell_grid(shaped, view.cell_width->value);
  auto key = std::make_shared<const LineLayoutKey>(LineLayoutKey{
      owned_text ? std::move(*owned_text) : SharedString(view.text), view.font_size,
      owned_runs(view.runs), std::nullopt, std::nullopt, view.cell_width});
  auto layout = std::make_shared<const LineLayout>(std::move(shaped));
  frames->current.line_map.insert({key, layout});
  frames->current.lines.push_back(std::move(key));
  return layout;
}

std::shared_ptr<const WrappedLineLayout> LineLayoutCache::layout_wrapped_line(const SharedString& text,
                                                                              Pixels font_size,
                                                                              std::span<const FontRun> runs,
                                                                              std::optional<Pixels> wrap_width,
                                                                              std::optional<size_t> max_lines) {
  sync_generation();
  KeyView view{text.view(), font_size, runs, wrap_width, max_lines, std::nullopt};
  if (auto found = find_in_frames<WrappedLineLayout>(*frames_, view, wrapped_lines)) return found;
  std::shared_ptr<const LineLayout> unwrapped = layout_line(text, font_size, runs);
  std::vector<WrapBoundary> boundaries;
  if (wrap_width) boundaries = wrap_boundaries(text.view(), *unwrapped, *wrap_width, max_lines);
  auto layout = std::make_shared<const WrappedLineLayout>(
      WrappedLineLayout{wrap_width, std::move(unwrapped), std::move(boundaries)});
  auto key = std::make_shared<const LineLayoutKey>(
      LineLayoutKey{text, font_size, owned_runs(runs), wrap_width, max_lines, std::nullopt});
  auto frames = frames_->borrow_mut();
  frames->current.wrapped_line_map.insert({key, layout});
  frames->current.wrapped_lines.push_back(std::move(key));
  return layout;
}

std::vector<WrapBoundary> LineLayoutCache::wrap_boundaries(std::string_view text, const LineLayout& layout,
                                                           Pixels wrap_width, std::optional<size_t> max_lines) {
  auto scratch = wrap_scratch_->borrow_mut();
  // Break opportunities that fall on the start of a glyph.
  scratch->glyph_starts.clear();
  for (const ShapedRun& run : layout.runs) {
    for (const ShapedGlyph& glyph : run.glyphs) scratch->glyph_starts.insert(glyph.index);
  }
  find_line_break_opportunities(text, scratch->breaks);
  scratch->opportunities.clear();
  for (size_t offset : scratch->breaks) {
    if (scratch->glyph_starts.contains(offset)) scratch->opportunities.push_back(offset);
  }
  // Clusters: runs of consecutive glyphs with one byte index, by their first glyph.
  scratch->clusters.clear();
  for (size_t r = 0; r < layout.runs.size(); ++r) {
    const auto& glyphs = layout.runs[r].glyphs;
    for (size_t g = 0; g < glyphs.size(); ++g) {
      if (!scratch->clusters.empty() && scratch->clusters.back().byte_ix == glyphs[g].index) continue;
      scratch->clusters.push_back({r, g, glyphs[g].index, glyphs[g].position.x.value});
    }
  }

  const std::vector<size_t>& opportunities = scratch->opportunities;
  std::vector<WrapBoundary> boundaries;
  size_t limit = max_lines ? (*max_lines == 0 ? 0 : *max_lines - 1) : std::numeric_limits<size_t>::max();
  float line_start_x = 0;
  WrapBoundary last{0, 0};
  std::optional<std::pair<size_t, size_t>> segment;
  std::optional<WrapScratch::Cluster> candidate;
  const auto& clusters = scratch->clusters;
  for (size_t i = 0; i < clusters.size(); ++i) {
    const WrapScratch::Cluster& cluster = clusters[i];
    char byte = cluster.byte_ix < text.size() ? text[cluster.byte_ix] : '\0';
    if (byte == '\n') continue;
    if (byte != ' ' && (!segment || cluster.byte_ix < segment->first || cluster.byte_ix >= segment->second)) {
      auto after = std::upper_bound(opportunities.begin(), opportunities.end(), cluster.byte_ix);
      size_t start = after == opportunities.begin() ? 0 : *(after - 1);
      size_t end = after == opportunities.end() ? text.size() : *after;
      if (segment) candidate = cluster;
      segment = {start, end};
    }
    float right = (i + 1 < clusters.size() ? clusters[i + 1].x : layout.width.value) - line_start_x;
    bool after_last = std::pair(cluster.run_ix, cluster.glyph_ix) > std::pair(last.run_ix, last.glyph_ix);
    if (right > wrap_width.value && after_last) {
      if (boundaries.size() >= limit) break;
      const WrapScratch::Cluster& start = candidate ? *candidate : cluster;
      last = {start.run_ix, start.glyph_ix};
      line_start_x = start.x;
      boundaries.push_back(last);
      candidate.reset();
    }
  }
  return boundaries;
}

LineLayoutIndex LineLayoutCache::layout_index() {
  uint64_t generation = sync_generation();
  auto frames = frames_->borrow();
  return {generation, frames->current.lines.size(), frames->current.wrapped_lines.size()};
}

namespace {

// Moves the previous record's entries of keys[start, end) into the current record.
template <class Key, class Map>
void carry_range(const std::vector<Key>& keys, size_t start, size_t end, Map& previous, Map& current,
                 std::vector<Key>& current_keys) {
  if (start > end) base::fatal(fmt::format("slice index starts at {} but ends at {}", start, end));
  if (end > keys.size()) {
    base::fatal(fmt::format("range end index {} out of range for slice of length {}", end, keys.size()));
  }
  for (size_t i = start; i < end; ++i) {
    const Key& key = keys[i];
    size_t hash = KeyHash()(key);
    if (size_t slot = previous.find(key, hash); slot != previous.npos) current.insert(previous.take(slot), hash);
    current_keys.push_back(key);
  }
}

// Drops the entries only the map holds, then merges `current` into `previous` (the larger
// table keeps its storage; current's entries win).
template <class Map>
void turn_over(Map& previous, Map& current) {
  previous.erase_if([](const auto& entry) { return entry.value.use_count() <= 1; });
  previous.merge_from(current);
}

}  // namespace

void LineLayoutCache::reuse_layouts(const LineLayoutIndex& start, const LineLayoutIndex& end) {
  uint64_t generation = sync_generation();
  if (start.font_generation != generation || end.font_generation != generation) return;
  auto frames = frames_->borrow_mut();
  FrameLayouts& previous = frames->previous;
  FrameLayouts& current = frames->current;
  carry_range(previous.lines, start.lines, end.lines, previous.line_map, current.line_map, current.lines);
  carry_range(previous.wrapped_lines, start.wrapped_lines, end.wrapped_lines, previous.wrapped_line_map,
              current.wrapped_line_map, current.wrapped_lines);
}

void LineLayoutCache::truncate_layouts(const LineLayoutIndex& index) {
  if (index.font_generation != sync_generation()) return;
  auto frames = frames_->borrow_mut();
  if (frames->current.lines.size() > index.lines) frames->current.lines.resize(index.lines);
  if (frames->current.wrapped_lines.size() > index.wrapped_lines) {
    frames->current.wrapped_lines.resize(index.wrapped_lines);
  }
}

void LineLayoutCache::finish_frame() {
  auto frames = frames_->borrow_mut();
  FrameLayouts& previous = frames->previous;
  FrameLayouts& current = frames->current;
  // Wrapped lines first: they hold their unwrapped lines.
  turn_over(previous.wrapped_line_map, current.wrapped_line_map);
  turn_over(previous.line_map, current.line_map);
  std::swap(previous.lines, current.lines);
  std::swap(previous.wrapped_lines, current.wrapped_lines);
  current.lines.clear();
  current.wrapped_lines.clear();
}

LineLayoutCache::Counts LineLayoutCache::counts() const {
  auto frames = frames_->borrow();
  return {frames->previous.line_map.size(), frames->previous.wrapped_line_map.size(),
          frames->current.line_map.size(), frames->current.wrapped_line_map.size()};
}

}  // namespace brix

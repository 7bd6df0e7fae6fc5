#include "framework/text_system/line_layout_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "base/panic.h"
#include "framework/text_system/frame_table.h"
#include "framework/text_system/line_breaks.h"
#include "framework/text_system/line_layout_key.h"
#include "framework/text_system/platform_text_system.h"

namespace brix {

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

using KeyView = LineLayoutKeyView;

// Outside the anonymous namespace, as the frame tables below are: the cache's own frames, which
// the header names, hold them.
struct SameKey {
  bool operator()(const LineLayoutKey& key, const KeyView& view) const { return key == view; }
};

// A key a frame recorded, with the table slot its entry had then.
struct RecordedKey {
  const LineLayoutKey* key;
  size_t slot;
};

// The layouts of one kind (single or wrapped lines): every entry the cache holds, marked with
// the frame that last used it, and the keys the previous and the current frame recorded, in
// the order each first obtained them. Every recorded key is one the table holds, so the
// records need not own them: an entry leaves the table only when a frame ends without using
// it (when that frame's end also drops the keys the frame before it recorded) or when the
// whole cache empties.
template <class Layout>
struct FrameLayouts {
  FrameTable<LineLayoutKey, std::shared_ptr<const Layout>, SameKey> table;
  std::vector<RecordedKey> previous_keys;
  std::vector<RecordedKey> current_keys;
  // A frame mostly asks for what the previous one did, in the same order: the position in
  // `previous_keys` of the request expected next, or past the end when the frame has stopped
  // following the previous one.
  size_t expected = 0;

  void clear() {
    table.clear();
    previous_keys.clear();
    current_keys.clear();
    expected = 0;
  }

  // The slot of the entry with this key, or npos. The request the previous frame made next
  // is checked first, without hashing or probing; while requests follow the previous frame,
  // the entries of the next ones are loaded ahead. `hash_key` gives the key's hash.
  template <class HashKey>
  size_t find(const KeyView& key_view, HashKey&& hash_key) {
    if (expected < previous_keys.size()) {
      const RecordedKey& guess = previous_keys[expected];
      if (table.holds(guess.slot, guess.key) && *guess.key == key_view) {
        expect(expected + 1);
        return guess.slot;
      }
    }
    size_t slot = table.find(key_view, hash_key());
    if (slot != table.npos && !table.is_current(slot)) follow_after(&table.key(slot));
    return slot;
  }

 private:
  // How far ahead a request that skipped some of the previous frame's may have moved.
  static constexpr size_t kSkipWindow = 4;

  // The previous frame's request at `next` is expected next: its entry starts loading, and
  // the slot and key of the one after it.
  void expect(size_t next) {
    expected = next;
    if (next + 1 < previous_keys.size()) {
      table.prefetch_slot(previous_keys[next + 1].slot);
      table.prefetch_key(previous_keys[next + 1].key);
    }
    if (next < previous_keys.size()) table.prefetch_value(previous_keys[next].slot, previous_keys[next].key);
  }

  // A request found an entry the previous frame used, not where expected (or in a slot it has
  // moved from since): when it is there or a little further on, the frame continues after it;
  // else it no longer follows.
  void follow_after(const LineLayoutKey* key) {
    if (expected >= previous_keys.size()) return;
    size_t end = std::min(previous_keys.size(), expected + 1 + kSkipWindow);
    for (size_t i = expected; i < end; ++i) {
      if (previous_keys[i].key == key) return expect(i + 1);
    }
    expected = SIZE_MAX;
  }
};

struct LineLayoutFrames {
  FrameLayouts<LineLayout> lines;
  FrameLayouts<WrappedLineLayout> wrapped_lines;
};

namespace {

// The layout the current frame already has for the key, or the one an earlier frame used,
// taken into the current frame and recorded there; none when the cache has none.
template <class Layout, class HashKey>
std::shared_ptr<const Layout> find_in_frames(base::BorrowCell<LineLayoutFrames>& frames, const KeyView& key_view,
                                             HashKey&& hash_key, FrameLayouts<Layout> LineLayoutFrames::*kind) {
  auto write = frames.borrow_mut();
  FrameLayouts<Layout>& layouts = (*write).*kind;
  size_t slot = layouts.find(key_view, hash_key);
  if (slot == layouts.table.npos) return nullptr;
  if (!layouts.table.is_current(slot)) {
    layouts.table.mark_current(slot);
    layouts.current_keys.push_back({&layouts.table.key(slot), slot});
  }
  return layouts.table.value(slot);
}

// Stores a new layout as one the current frame used and records its key.
template <class Layout>
void store_current(FrameLayouts<Layout>& layouts, SharedString text, const KeyView& key_view, uint64_t hash,
                   std::shared_ptr<const Layout> layout) {
  size_t slot =
      layouts.table.insert(std::make_unique<LineLayoutKey>(std::move(text), key_view), std::move(layout), hash);
  layouts.current_keys.push_back({&layouts.table.key(slot), slot});
}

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
  frames->lines.clear();
  frames->wrapped_lines.clear();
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

uint64_t LineLayoutCache::text_hash(const SharedString& text) {
  std::string_view bytes = text.view();
  // Short texts are in place, without an address of their own, and quick to hash.
  if (bytes.size() <= SharedString::kInlineCapacity) return KeyView::hash_text(bytes);
  std::string_view last = hashed_text_.view();
  if (bytes.data() != last.data() || bytes.size() != last.size()) {
    hashed_text_ = text;
    hashed_text_hash_ = KeyView::hash_text(bytes);
  }
  return hashed_text_hash_;
}

std::shared_ptr<const LineLayout> LineLayoutCache::layout_line_keyed(const KeyView& view, SharedString* owned_text) {
  uint64_t generation = sync_generation();
  auto hash_key = [&] { return view.hash(owned_text ? text_hash(*owned_text) : KeyView::hash_text(view.text)); };
  if (auto found = find_in_frames(*frames_, view, hash_key, &LineLayoutFrames::lines)) return found;
  auto frames = frames_->borrow_mut();
  LineLayout shaped = shape_cache_.layout_line_uncached(*platform_, generation, view.text, view.font_size, view.runs);
  if (view.cell_width) lay_on_cell_grid(shaped, view.cell_width->value);
  auto layout = std::make_shared<const LineLayout>(std::move(shaped));
  uint64_t hash = hash_key();
  store_current(frames->lines, owned_text ? std::move(*owned_text) : SharedString(view.text), view, hash, layout);
  return layout;
}

std::shared_ptr<const WrappedLineLayout> LineLayoutCache::layout_wrapped_line(const SharedString& text,
                                                                              Pixels font_size,
                                                                              std::span<const FontRun> runs,
                                                                              std::optional<Pixels> wrap_width,
                                                                              std::optional<size_t> max_lines) {
  sync_generation();
  KeyView view{text.view(), font_size, runs, wrap_width, max_lines, std::nullopt};
  auto hash_key = [&] { return view.hash(text_hash(text)); };
  if (auto found = find_in_frames(*frames_, view, hash_key, &LineLayoutFrames::wrapped_lines)) return found;
  std::shared_ptr<const LineLayout> unwrapped = layout_line(text, font_size, runs);
  std::vector<WrapBoundary> boundaries;
  if (wrap_width) boundaries = wrap_boundaries(text.view(), *unwrapped, *wrap_width, max_lines);
  auto layout = std::make_shared<const WrappedLineLayout>(
      WrappedLineLayout{wrap_width, std::move(unwrapped), std::move(boundaries)});
  auto frames = frames_->borrow_mut();
  store_current(frames->wrapped_lines, text, view, hash_key(), layout);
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
  return {generation, frames->lines.current_keys.size(), frames->wrapped_lines.current_keys.size()};
}

namespace {

// Takes the entries of the previous frame's keys [start, end) into the current frame.
template <class Layout>
void carry_range(FrameLayouts<Layout>& layouts, size_t start, size_t end) {
  if (start > end) base::fatal(fmt::format("slice index starts at {} but ends at {}", start, end));
  if (end > layouts.previous_keys.size()) {
    base::fatal(
        fmt::format("range end index {} out of range for slice of length {}", end, layouts.previous_keys.size()));
  }
  for (size_t i = start; i < end; ++i) {
    RecordedKey recorded = layouts.previous_keys[i];
    if (!layouts.table.holds(recorded.slot, recorded.key)) {
      KeyView view = recorded.key->view();
      recorded.slot = layouts.table.find(view, view.hash());
    }
    if (recorded.slot != layouts.table.npos) layouts.table.mark_current(recorded.slot);
    layouts.current_keys.push_back(recorded);
  }
}

// Drops the entries no frame used since the last turn and only the cache holds, then makes
// this frame's entries and records the previous ones.
template <class Layout>
void turn_over(FrameLayouts<Layout>& layouts) {
  layouts.table.erase_previous_if([](const auto& layout) { return layout.use_count() <= 1; });
  layouts.table.next_frame();
  std::swap(layouts.previous_keys, layouts.current_keys);
  layouts.current_keys.clear();
  layouts.expected = 0;
}

void truncate(std::vector<RecordedKey>& keys, size_t length) {
  if (keys.size() > length) keys.resize(length);
}

}  // namespace

void LineLayoutCache::reuse_layouts(const LineLayoutIndex& start, const LineLayoutIndex& end) {
  uint64_t generation = sync_generation();
  if (start.font_generation != generation || end.font_generation != generation) return;
  auto frames = frames_->borrow_mut();
  carry_range(frames->lines, start.lines, end.lines);
  carry_range(frames->wrapped_lines, start.wrapped_lines, end.wrapped_lines);
}

void LineLayoutCache::truncate_layouts(const LineLayoutIndex& index) {
  if (index.font_generation != sync_generation()) return;
  auto frames = frames_->borrow_mut();
  truncate(frames->lines.current_keys, index.lines);
  truncate(frames->wrapped_lines.current_keys, index.wrapped_lines);
}

void LineLayoutCache::finish_frame() {
  auto frames = frames_->borrow_mut();
  // Wrapped lines first: they hold their unwrapped lines.
  turn_over(frames->wrapped_lines);
  turn_over(frames->lines);
}

LineLayoutCache::Counts LineLayoutCache::counts() const {
  auto frames = frames_->borrow();
  return {frames->lines.table.previous_size(), frames->wrapped_lines.table.previous_size(),
          frames->lines.table.current_size(), frames->wrapped_lines.table.current_size()};
}

}  // namespace brix
